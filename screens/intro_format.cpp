#include "screens/intro_format.h"

#include <cstring>

static uint32_t readU32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool acceptIntroResource(const uint8_t* data, uint32_t size, IntroFilm& film) {
    if (!data || size <= 12 || std::memcmp(data, "HGIN", 4) != 0) return false;
    film.data = data;
    film.size = size;
    film.frameCount = (int)readU32(data + 4);
    film.fps = (int)readU32(data + 8);
    return true;
}
