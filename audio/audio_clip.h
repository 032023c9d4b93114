// Decoded sounds: interleaved stereo 16-bit PCM at 44100 Hz, made from MP3 bytes in memory.
// Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t audioSampleRate = 44100;

struct AudioClip {
    std::vector<int16_t> samples;  // left, right, left, right ...
    uint32_t channels = 2;         // always 2
    uint32_t frames = 0;           // left/right pairs
};

// Decodes a whole MP3 file (an ID3v2 tag in front is fine) into clip, replacing what it
// held. Damaged input yields the frames that decode. True when the clip has a frame.
bool decodeClip(const void* data, size_t size, AudioClip& clip);

// Linear-interpolation resampling of a decoded clip from rate to 44100 Hz; the duration is
// kept (frames × 44100 / rate, truncated).
void resampleClip(AudioClip& clip, uint32_t rate);
