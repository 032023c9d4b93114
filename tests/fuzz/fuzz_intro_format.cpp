// Any byte sequence as the intro resource: accepted films must only hand out frames inside it.
#include <cstdint>
#include <cstdlib>

#include "screens/intro_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    IntroFilm film;
    if (!acceptIntroResource(data, (uint32_t)size, film)) return 0;
    unsigned sum = 0;
    for (int i = 0; i < film.frameCount; ++i) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!introFrameBytes(film, i, &bytes, &length)) abort();
        if (bytes < data || bytes + length > data + size) abort();
        for (uint32_t k = 0; k < length; ++k) sum += bytes[k];  // touches every byte under ASan
    }
    return (int)(sum & 0);
}
