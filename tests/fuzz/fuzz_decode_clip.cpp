// Any byte sequence as an MP3 resource: decoding must stay inside the input and yield a
// well-formed clip. Raw bytes rarely get past the frame search, so each input is also
// decoded as the bodies of a run of frames behind one valid header built from its first
// bytes, which takes the decoder through side information, Huffman data and the reservoir.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/audio_clip.h"

namespace {

void check(const std::vector<uint8_t>& bytes) {
    AudioClip clip;
    bool ok = decodeClip(bytes.data(), bytes.size(), clip);
    if (ok != (clip.frames > 0) || clip.samples.size() != (size_t)clip.frames * 2 || clip.channels != 2) abort();
    volatile int sum = 0;
    for (int16_t v : clip.samples) sum = sum + v;  // touches every sample under ASan
}

// Frame length in bytes of a valid MPEG audio header, padding included.
size_t frameBytes(const uint8_t* h) {
    static const uint16_t kbps[2][3][15] = {
        {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}},
        {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}}};
    static const unsigned hz[3] = {44100, 48000, 32000};
    bool mpeg1 = h[1] & 0x08, notMpeg25 = h[1] & 0x10;
    int layer = (h[1] >> 1) & 3;  // 3 = layer I, 2 = II, 1 = III
    unsigned rate = hz[(h[2] >> 2) & 3] >> !mpeg1 >> !notMpeg25;
    unsigned samples = layer == 3 ? 384 : (layer == 1 && !mpeg1) ? 576 : 1152;
    size_t bytes = samples * kbps[mpeg1][layer - 1][h[2] >> 4] * 125u / rate;
    if (layer == 3) bytes &= ~(size_t)3;
    if (h[2] & 2) bytes += layer == 3 ? 4 : 1;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(std::vector<uint8_t>(data, data + size));
    if (size < 3) return 0;

    static const uint8_t versions[3] = {0x18, 0x10, 0x00};  // MPEG-1, MPEG-2, MPEG-2.5
    uint8_t h[4];
    h[0] = 0xFF;
    h[1] = 0xE0 | versions[data[0] % 3] | (uint8_t)((1 + (data[0] >> 2) % 3) << 1) | ((data[0] >> 4) & 1);
    h[2] = (uint8_t)((1 + data[1] % 14) << 4) | (uint8_t)(((data[1] >> 4) % 3) << 2) | (data[1] & 0x02);
    h[3] = data[2];
    size_t body = frameBytes(h) - 4;
    std::vector<uint8_t> framed;
    for (size_t at = 3; at < size; at += body) {
        framed.insert(framed.end(), h, h + 4);
        for (size_t i = 0; i < body; ++i) framed.push_back(at + i < size ? data[at + i] : 0);
    }
    check(framed);
    return 0;
}
