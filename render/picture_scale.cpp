#include "render/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace {

struct Tap {
    int index;
    float weight;
};

// For each target index, the source indices it covers and how much of each: the covered
// lengths divided by the target pixel's length, so the weights of one target sum to 1.
std::vector<std::vector<Tap>> areaTaps(int from, int to) {
    std::vector<std::vector<Tap>> taps(to);
    const double ratio = (double)from / to;
    for (int d = 0; d < to; ++d) {
        const double start = d * ratio, end = (d + 1) * ratio;
        for (int s = (int)std::floor(start); s < from && s < end; ++s) {
            double covered = std::min(end, s + 1.0) - std::max(start, (double)s);
            if (covered > 0) taps[d].push_back({s, (float)(covered / ratio)});
        }
    }
    return taps;
}

}  // namespace

std::vector<uint8_t> shrinkPixels(const std::vector<uint8_t>& source, int sourceWidth, int sourceHeight, int width,
                                  int height) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 || width > sourceWidth ||
        height > sourceHeight || source.size() < (size_t)sourceWidth * sourceHeight * 4)
        return {};
    const auto columns = areaTaps(sourceWidth, width);
    const auto rows = areaTaps(sourceHeight, height);

    // Rows first: every source row shrunk to the target width.
    std::vector<float> narrow((size_t)width * sourceHeight * 4, 0.0f);
    for (int y = 0; y < sourceHeight; ++y) {
        const uint8_t* in = &source[(size_t)y * sourceWidth * 4];
        float* out = &narrow[(size_t)y * width * 4];
        for (int x = 0; x < width; ++x)
            for (const Tap& tap : columns[x])
                for (int c = 0; c < 4; ++c) out[x * 4 + c] += tap.weight * in[tap.index * 4 + c];
    }
    std::vector<uint8_t> result((size_t)width * height * 4);
    std::vector<float> sum((size_t)width * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Tap& tap : rows[y]) {
            const float* in = &narrow[(size_t)tap.index * width * 4];
            for (int i = 0; i < width * 4; ++i) sum[i] += tap.weight * in[i];
        }
        uint8_t* out = &result[(size_t)y * width * 4];
        for (int i = 0; i < width * 4; ++i) out[i] = (uint8_t)std::clamp(std::lround(sum[i]), 0L, 255L);
    }
    return result;
}
