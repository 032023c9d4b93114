// Reader of the intro film resource ("HGIN": header, frame table, JPEG frames). Portable.
#pragma once
#include <cstdint>

struct IntroFilm {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int frameCount = 0;
    int fps = 30;
};

// Checks a resource and fills `film`; false leaves `film` untouched (no intro).
bool acceptIntroResource(const uint8_t* data, uint32_t size, IntroFilm& film);
