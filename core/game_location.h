#pragma once
#include <string>

enum LocationState : int { Detecting = 0, Found = 1, Picked = 2, Forced = 3, NotFound = 4, Invalid = 5 };

// Result of one detection run.
struct GameLocation {
    std::wstring path;   // empty when nothing was found
    std::wstring via;    // how it was found, for the log
    bool steamFound = false;
};
