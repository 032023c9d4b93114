// The named states of screenshot mode, set straight into AppState on a fixed clock so the
// same arguments always give the same picture. Portable.
#pragma once
#include <string>

#include "core/game_location.h"

// The clock every animation reads in screenshot mode.
constexpr double screenshotClock = 10.0;

// Location from --dir or the detection result, then the state named by `state` (compared
// whole and case-sensitive; an unknown name leaves the plain main screen). "error:KEY" and
// "error:KEY:ARGUMENT" open the error sheet with that key and argument.
void applyScreenshotState(const std::wstring& state, const GameLocation& detected);

// Drops the mock install job of "installing" and "complete", if there is one.
void releaseScreenshotJob();
