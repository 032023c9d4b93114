#include "render/frame_timing.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "render/render.h"

bool screenshotMode = false;

namespace {
float easeOutCubic(double t) {
    double u = 1 - std::clamp(t, 0.0, 1.0);
    return (float)(1 - u * u * u);
}
}  // namespace

float sheetOpenAlpha() {
    if (app.activeSheet == NoSheet) return 0;
    if (screenshotMode) return 1;
    return easeOutCubic((app.frameTime - app.sheetOpenTime) / 0.4);
}

bool sheetAnimating() {
    if (app.activeSheet != NoSheet && sheetOpenAlpha() < 0.999f) return true;
    if (app.sheetCloseStart >= 0) return true;
    return app.activeSheet == DoneSheet && app.frameTime - app.sheetOpenTime < 0.8;
}

float sheetCloseAlpha() { return 1 - easeOutCubic((app.frameTime - app.sheetCloseStart) / 0.3); }

bool sheetBakedNow() { return app.introFinished && app.activeSheet != NoSheet && !sheetAnimating(); }

void easeHover() {
    for (int id = firstHitId; id <= lastHitId; ++id) {
        float& amount = app.hoverAmount[id];  // a new entry starts at 0
        float goal = id == app.hoveredId ? 1.0f : 0.0f;
        amount += (goal - amount) * 0.25f;
    }
}

bool hoverSettled() {
    for (const auto& entry : app.hoverAmount) {
        float goal = entry.first == app.hoveredId ? 1.0f : 0.0f;
        if (std::fabs(entry.second - goal) > 0.01f) return false;
    }
    return true;
}

bool mainLayerNeedsRedraw(bool sheetBaked, bool lastSheetBaked) {
    if (layerDirty) return true;
    if (!screenshotMode && app.mainFadeInStart >= 0 && app.frameTime - app.mainFadeInStart <= 1.3) return true;
    if (app.locationState == Detecting) return true;
    if (app.installPhase == 1) return true;
    if (app.pressedId != 0) return true;
    if (!hoverSettled()) return true;
    return sheetBaked != lastSheetBaked;
}
