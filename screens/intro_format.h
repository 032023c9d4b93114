// Reader of the intro film resource: "HGIN", frame count, frame rate (unsigned 32-bit
// little-endian), a table of (offset, size) per frame, then complete JPEG files. Portable.
#pragma once
#include <cstddef>
#include <cstdint>

struct IntroFilm {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int frameCount = 0;
    int fps = 30;
};

// Checks a resource and fills `film`; false leaves `film` untouched and means no intro.
// Beyond the magic and the 12-byte header, the table and every frame must lie inside the
// resource and count and rate must be non-zero, so a damaged build never reads past it.
bool acceptIntroResource(const uint8_t* data, uint32_t size, IntroFilm& film);

// The JPEG bytes of frame `index` of an accepted film; false for an index out of range.
bool introFrameBytes(const IntroFilm& film, int index, const uint8_t** bytes, uint32_t* length);
