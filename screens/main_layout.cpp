#include "screens/main_layout.h"

#include <algorithm>
#include <cmath>

CanvasMapping canvasMapping(float w, float h) {
    CanvasMapping m;
    m.scale = std::min(w / 1920.0f, h / 1080.0f);
    m.offsetX = (w - 1920.0f * m.scale) / 2;
    m.offsetY = (h - 1080.0f * m.scale) / 2;
    return m;
}

float entranceProgress(double sinceStart, float delay) {
    double k = std::clamp((sinceStart - delay) / 0.9, 0.0, 1.0);
    double rest = 1 - k;
    return (float)(1 - rest * rest * rest);
}

void entranceProgresses(double sinceStart, bool screenshot, float out[entranceGroupCount]) {
    // The last group ends at 1.18 s; the 1.3 s cut-off is the same limit the frame
    // pipeline uses to stop redrawing the cached layer, so both agree the entrance is over.
    bool settled = screenshot || sinceStart > 1.3;
    for (int g = 0; g < entranceGroupCount; g++)
        out[g] = settled ? 1.0f : entranceProgress(sinceStart, entranceDelays[g]);
}

FishPose fishPose(int i, float w, float h, double time, float alpha, int seed, float scale) {
    static const uint32_t colours[3] = {0xF7B9C8, 0xF4A7B9, 0xFAD0DA};
    double s = h / 1080.0 * scale;
    uint32_t k = (uint32_t)seed * 0xF3051C11u + (uint32_t)i * 0x9E3779B1u;
    double period = ((k >> 10) % 900) / 100.0 + 13;
    double phase = ((k >> 4) % 1000) / 1000.0;
    double fall = time / period + phase;
    double u = fall - std::floor(fall);
    FishPose f;
    f.x = (k % 1000) / 1000.0 * w + 60 * s * std::sin(i + 0.6 * time) + 140 * s * u;
    // The few front fish would bunch up if they all fell in step with their drift, so their
    // height is spread by the index while the drift keeps following u.
    double v = u;
    if (seed != 0) {
        double spread = i * 0.37 + u;
        v = spread - std::floor(spread);
    }
    f.y = v * (h + 80 * s) - 40 * s;
    f.size = (((k >> 8) % 100) / 100.0 * 0.8 + 0.7) * s;
    f.angleDeg = (25.0 + 7.0 * i) * time + 40.0 * i;
    f.rgb = colours[i % 3];
    f.alpha = (float)((((k >> 3) % 10) * 0.35 / 10 + 0.55) * alpha);
    return f;
}
