#include "app/window_fit.h"

#include <algorithm>

namespace {
// No window or Direct2D target gets wider or taller than this; a bigger --size is taken as
// this, before any arithmetic could overflow on it.
constexpr int largestSide = 16384;

// The design is drawn on a 1920 x 1080 canvas scaled to the client area; at 100 % these are
// the window's pixels, and a monitor at a higher scale gets as many more as its scale says, so
// the window covers as much of the screen at every scale.
constexpr int designW = 1920, designH = 1080;
constexpr int baseDpi = 96;
// The highest scale the design still fits the largest window at; beyond it the scale is
// taken as this, so the design keeps its proportions and the arithmetic its range.
constexpr int largestDpi = largestSide * baseDpi / designW;

// Below this the layout crowds; the system keeps a sized window at least this large.
constexpr int leastW = 960, leastH = 580;

int scaled(int designSide, int dpi) { return (designSide * dpi + baseDpi / 2) / baseDpi; }
}  // namespace

WindowSize minimumWindowSize(int workWidth, int workHeight) {
    if (workWidth <= 0 || workHeight <= 0) return {leastW, leastH};
    return {std::min(leastW, workWidth), std::min(leastH, workHeight)};
}

WindowPlacementPlan fitWindow(int workLeft, int workTop, int workWidth, int workHeight, int frameW, int frameH,
                              int dpi, int optionWidth, int optionHeight) {
    WindowPlacementPlan p{};
    dpi = dpi > 0 ? std::min(dpi, largestDpi) : baseDpi;
    int w = optionWidth > 0 ? std::min(optionWidth, largestSide) : scaled(designW, dpi);
    int h = optionHeight > 0 ? std::min(optionHeight, largestSide) : scaled(designH, dpi);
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
    // The system would enlarge a smaller window to the minimum where it stands; centring it at
    // that size keeps it on the work area.
    WindowSize least = minimumWindowSize(workWidth, workHeight);
    p.outerW = std::max(w + frameW, least.w);
    p.outerH = std::max(h + frameH, least.h);
    p.clientW = p.outerW - frameW;
    p.clientH = p.outerH - frameH;
    p.x = workLeft + (workWidth - p.outerW) / 2;
    p.y = workTop + (workHeight - p.outerH) / 2;
    return p;
}

int initialShowCommand(int requested) {
    // ShowWindow's numbers, stable since the first Windows; checked against the headers on the
    // Win32 side.
    constexpr int show = 5, showMinimized = 2, showMaximized = 3, minimize = 6, showMinNoActive = 7,
                  forceMinimize = 11;
    switch (requested) {
        case showMinimized:
        case showMaximized:
        case minimize:
        case showMinNoActive:
            return requested;
        case forceMinimize:  // meant for a window whose thread hangs, not for a first showing
            return showMinNoActive;
        default:
            return show;
    }
}
