// Writer of the intro film resource read by screens/intro_format.h: "HGIN", frame count,
// frame rate, a table of (offset, size) per frame, then the JPEG files back to back in
// table order. Portable; used by the hgin_pack tool and its tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Why a frame cannot go into a film; empty when it can. The player hands each frame to
// the system decoder as it stands, so only complete baseline JPEG files are taken.
std::string checkBaselineJpeg(const std::vector<uint8_t>& jpeg);

// Packs `frames` in the given order. False (with `error` set, `out` untouched) when there
// are no frames, fps is zero, a frame is not a complete baseline JPEG or the film would
// not fit 32-bit offsets.
bool packIntroFilm(const std::vector<std::vector<uint8_t>>& frames, uint32_t fps, std::vector<uint8_t>& out,
                   std::string& error);
