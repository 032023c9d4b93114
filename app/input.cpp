#include "app/input.h"

#include <cmath>

#include "app/actions.h"
#include "core/app_state.h"
#include "core/platform.h"

namespace {

// Inverse of a 3x2 affine matrix as Direct2D defines it (row vectors: p' = p * M); false when
// the matrix has no inverse, so such a region can never be hit.
bool invert(const Matrix3x2& m, Matrix3x2& r) {
    float det = m.m11 * m.m22 - m.m12 * m.m21;
    if (det == 0 || !std::isfinite(det)) return false;
    r.m11 = m.m22 / det;
    r.m12 = -m.m12 / det;
    r.m21 = -m.m21 / det;
    r.m22 = m.m11 / det;
    r.dx = (m.m21 * m.dy - m.m22 * m.dx) / det;
    r.dy = (m.m12 * m.dx - m.m11 * m.dy) / det;
    return true;
}

constexpr int introSurfaceId = 23;
constexpr int sheetPanelId = 22;
constexpr int sheetBackdropId = 21;

}  // namespace

int hitTest(float x, float y) {
    for (auto it = app.hitRegions.rbegin(); it != app.hitRegions.rend(); ++it) {
        Matrix3x2 inv;
        if (!invert(it->transform, inv)) continue;
        float lx = inv.m11 * x + inv.m21 * y + inv.dx;
        float ly = inv.m12 * x + inv.m22 * y + inv.dy;
        const RectF& r = it->rect;
        if (lx >= r.left && lx < r.right && ly >= r.top && ly < r.bottom) return it->enabled ? it->hitId : -1;
    }
    return 0;
}

bool clickCounts(int hitId) {
    if (app.activeSheet == NoSheet) return true;
    if (hitId >= 10 && hitId <= 22) return true;
    return hitId >= 1 && hitId <= 4 && app.activeSheet != LanguageSheet;
}

void handleKey(int key, bool alt) {
    if (!app.introFinished && app.introFadeOutStart < 0) {
        if (key == vkReturn || key == vkEscape || key == vkSpace) {
            finishIntro();
            return;
        }
    }
    if (key == vkF11 || (key == vkReturn && alt) || (key == vkEscape && app.fullscreen)) {
        toggleFullscreen();
        return;
    }
    if (app.activeSheet == LanguageSheet) {
        if (key == vkLeft) {
            app.langFocus = 0;
        } else if (key == vkRight) {
            app.langFocus = 1;
        } else if (key == vkTab) {
            app.langFocus = app.langFocus == 0 ? 1 : 0;
        } else if (key == vkReturn || key == vkSpace) {
            if (app.langFocus >= 0) chooseLanguage(app.langFocus == 1 ? Traditional : Simplified);
        }
        return;
    }
    if (app.activeSheet == DoneSheet && key == vkReturn) {
        layerDirty = true;
        closeSheet();
        launchGame();
        layerDirty = true;
    }
}

void pointerMove(float x, float y) {
    app.mouseX = x;
    app.mouseY = y;
    int h = hitTest(x, y);
    app.hoveredId = h > 0 ? h : 0;
}

void pointerDown(float x, float y) {
    int h = hitTest(x, y);
    app.pressedId = h > 0 ? h : 0;
    // The intro reacts to the press, not to the release.
    if (h == introSurfaceId) finishIntro();
}

void pointerUp(float x, float y) {
    int h = hitTest(x, y);
    int pressed = app.pressedId;
    app.pressedId = 0;
    if (h <= 0 || h != pressed || h == introSurfaceId) return;
    if (!clickCounts(h)) return;
    performAction(h);
}

bool wantsHandCursor() {
    int h = app.hoveredId;
    if (h <= 0 || h == sheetPanelId) return false;
    return !(h == sheetBackdropId && app.activeSheet == LanguageSheet);
}
