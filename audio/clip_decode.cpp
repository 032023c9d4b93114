// The frame loop around minimp3: every frame to stereo, then one linear resampling pass
// when the stream is not at 44100 Hz.
#include "audio/audio_clip.h"

#include <climits>
#include <cstring>

// gcc's object-size analysis misreads the decoder's scale-factor tables (the fuzz target
// finds no such overflow under AddressSanitizer).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#define MINIMP3_IMPLEMENTATION
#include "minimp3.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Each output frame interpolates between its two neighbouring source frames; the last one
// leans toward the last source frame, never past it.
void resampleClip(AudioClip& clip, uint32_t rate) {
    const uint32_t frames = clip.frames;
    if (rate == 0 || frames == 0) return;
    double wanted = (double)frames * audioSampleRate / rate;
    if (wanted >= (double)UINT32_MAX / 2) wanted = (double)(UINT32_MAX / 2);  // keeps 2 × frames in range
    const uint32_t newFrames = (uint32_t)wanted;
    std::vector<int16_t> out((size_t)newFrames * 2);
    const int16_t* src = clip.samples.data();
    for (uint32_t i = 0; i < newFrames; ++i) {
        double p = (double)i * rate / audioSampleRate;
        uint32_t k = (uint32_t)p;
        if (k >= frames) k = frames - 1;
        double f = p - k;
        uint32_t k2 = k + 1 < frames ? k + 1 : k;
        for (int c = 0; c < 2; ++c)
            out[(size_t)i * 2 + c] = (int16_t)(src[(size_t)k2 * 2 + c] * f + src[(size_t)k * 2 + c] * (1 - f));
    }
    clip.samples.swap(out);
    clip.frames = newFrames;
}

bool decodeClip(const void* data, size_t size, AudioClip& clip) {
    clip.samples.clear();
    clip.channels = 2;
    clip.frames = 0;
    if (!data) size = 0;

    // 12 values per input byte covers any stereo stream from about 59 kbps up without
    // regrowing; the multiplication is checked so a huge size cannot wrap it.
    if (size <= clip.samples.max_size() / 12 && clip.samples.capacity() < size * 12) clip.samples.reserve(size * 12);

    mp3dec_t decoder;
    mp3dec_init(&decoder);
    static_assert(MINIMP3_MAX_SAMPLES_PER_FRAME == 1152 * 2, "one frame of stereo samples");
    int16_t pcm[MINIMP3_MAX_SAMPLES_PER_FRAME];
    const uint8_t* at = (const uint8_t*)data;
    size_t left = size;
    uint32_t rate = 0;
    while (left > 0) {
        mp3dec_frame_info_t info;
        std::memset(&info, 0, sizeof info);
        int n = mp3dec_decode_frame(&decoder, at, left > INT_MAX ? INT_MAX : (int)left, pcm, &info);
        if (info.frame_bytes <= 0) break;
        size_t used = (size_t)info.frame_bytes < left ? (size_t)info.frame_bytes : left;
        at += used;
        left -= used;
        if (n <= 0) continue;
        rate = (uint32_t)info.hz;
        size_t base = clip.samples.size();
        clip.samples.resize(base + (size_t)n * 2);
        int16_t* out = clip.samples.data() + base;
        if (info.channels >= 2) {
            std::memcpy(out, pcm, (size_t)n * 2 * sizeof(int16_t));
        } else {
            for (int i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = pcm[i];
        }
    }
    const uint64_t values = clip.samples.size();
    if (values / 2 > UINT32_MAX) clip.samples.resize((size_t)UINT32_MAX * 2);  // frame count is 32-bit
    clip.frames = (uint32_t)(clip.samples.size() / 2);

    // The rate of the last frame that played stands for the whole stream.
    if (rate != 0 && rate != audioSampleRate && clip.frames > 0) resampleClip(clip, rate);
    return clip.frames > 0;
}
