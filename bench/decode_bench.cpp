// Decodes one MP3 file with decodeClip several times and prints the best time in seconds
// and the clip's length in seconds: "decode <seconds> length <seconds>".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/audio_clip.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    double best = 1e9;
    uint32_t frames = 0;
    for (int r = 0; r < rounds; ++r) {
        AudioClip clip;  // a fresh clip each time, as at start-up
        auto t0 = std::chrono::steady_clock::now();
        decodeClip(bytes.data(), bytes.size(), clip);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
        frames = clip.frames;
    }
    std::printf("decode %.4f length %.3f\n", best, (double)frames / audioSampleRate);
    return frames > 0 ? 0 : 1;
}
