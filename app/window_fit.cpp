#include "app/window_fit.h"

#include <algorithm>

namespace {
// No window or Direct2D target gets wider or taller than this; a bigger --size is taken as
// this, before any arithmetic could overflow on it.
constexpr int largestSide = 16384;
}  // namespace

WindowPlacementPlan fitWindow(int workLeft, int workTop, int workWidth, int workHeight, int frameW, int frameH,
                              int optionWidth, int optionHeight) {
    WindowPlacementPlan p{};
    int w = optionWidth > 0 ? std::min(optionWidth, largestSide) : 1920;
    int h = optionHeight > 0 ? std::min(optionHeight, largestSide) : 1080;
    // Only the width decides whether --size was given; then the window may exceed the work area.
    if (optionWidth <= 0) {
        int availW = (int)(0.92 * workWidth) - frameW;
        int availH = (int)(0.92 * workHeight) - frameH;
        if (w > availW || h > availH) {
            double k = std::min((double)availH / h, (double)availW / w);
            w = (int)(k * w);
            h = (int)(k * h);
        }
    }
    p.clientW = w;
    p.clientH = h;
    p.outerW = w + frameW;
    p.outerH = h + frameH;
    p.x = workLeft + (workWidth - p.outerW) / 2;
    p.y = workTop + (workHeight - p.outerH) / 2;
    return p;
}
