#include "screens/intro_format.h"

#include <cstring>

namespace {

uint32_t readU32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

constexpr uint32_t headerSize = 12;
constexpr uint32_t entrySize = 8;
// Far beyond any film we ship; keeps the frame index inside an int.
constexpr uint32_t maxFrames = 1u << 20;
constexpr uint32_t maxFps = 1000;

}  // namespace

bool acceptIntroResource(const uint8_t* data, uint32_t size, IntroFilm& film) {
    if (!data || size <= headerSize || std::memcmp(data, "HGIN", 4) != 0) return false;
    uint32_t count = readU32(data + 4);
    uint32_t fps = readU32(data + 8);
    if (count == 0 || count > maxFrames || fps == 0 || fps > maxFps) return false;
    uint64_t tableEnd = headerSize + (uint64_t)entrySize * count;
    if (tableEnd > size) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + headerSize + (size_t)entrySize * i;
        uint64_t offset = readU32(entry);
        uint64_t length = readU32(entry + 4);
        if (length == 0 || offset + length > size) return false;
    }
    film.data = data;
    film.size = size;
    film.frameCount = (int)count;
    film.fps = (int)fps;
    return true;
}

bool introFrameBytes(const IntroFilm& film, int index, const uint8_t** bytes, uint32_t* length) {
    if (!film.data || index < 0 || index >= film.frameCount) return false;
    const uint8_t* entry = film.data + headerSize + (size_t)entrySize * index;
    *bytes = film.data + readU32(entry);
    *length = readU32(entry + 4);
    return true;
}
