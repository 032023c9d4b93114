// One frame composed from the screens: the intro, or the backdrop with the main interface from
// its cached layer, the front fish and the open or closing sheet.
#include <windows.h>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/frame_timing.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "screens/screens.h"

namespace {

void drawMainUiUncached(float w, float h, float alpha) {
    app.hitRegions.clear();
    drawMainUi(w, h, alpha);
    layerHitRegions = app.hitRegions;
}

}  // namespace

HRESULT drawFrame(float w, float h) {
    ID2D1RenderTarget* target = renderContext.target;
    if (!target) return E_POINTER;
    app.hitRegions.clear();
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0.9607843f, 0.9607843f, 0.9725490f, 1));
    setTransform(D2D1::Matrix3x2F::Identity());
    if (app.introFinished) {
        drawMainLayer(w, h, 1.0f);
        if (app.activeSheet != NoSheet) {
            bool baked = !sheetAnimating() && layerTarget && !screenshotMode && layerCacheEnabled;
            if (!baked) drawSheet(w, h, app.activeSheet, sheetOpenAlpha());
        } else if (app.sheetCloseStart >= 0) {
            float a = sheetCloseAlpha();
            if (a > 0.01f) {
                // The closing sheet is only a picture: its regions never take clicks.
                std::vector<HitRegion> keep = app.hitRegions;
                drawSheet(w, h, app.closingSheet, a);
                app.hitRegions = std::move(keep);
            } else {
                app.sheetCloseStart = -1;
            }
        }
    } else {
        drawIntro(w, h);
    }
    setTransform(D2D1::Matrix3x2F::Identity());
    return endDraw(target);
}

void drawMainLayer(float w, float h, float alpha) {
    drawBackdrop(w, h, alpha);
    if (alpha >= 0.999f && !screenshotMode && layerCacheEnabled) {
        if (!ensureLayer(w, h)) {
            drawMainUiUncached(w, h, alpha);
            return;
        }
        bool sheetBaked = sheetBakedNow();
        if (mainLayerNeedsRedraw(sheetBaked, layerSheetBaked)) {
            ID2D1RenderTarget* remembered = renderContext.target;
            D2D1_MATRIX_3X2_F rememberedTransform = renderContext.currentTransform;
            renderContext.target = layerTarget;
            layerTarget->BeginDraw();
            layerTarget->Clear(D2D1::ColorF(0, 0, 0, 0));
            setTransform(D2D1::Matrix3x2F::Identity());
            app.hitRegions.clear();
            drawMainUi(w, h, alpha);
            if (sheetBaked) drawSheet(w, h, app.activeSheet, 1.0f);
            layerHitRegions = app.hitRegions;
            layerTarget->EndDraw();
            renderContext.target = remembered;
            renderContext.currentTransform = rememberedTransform;
            layerDirty = false;
            layerSheetBaked = sheetBaked;
        }
        ID2D1Bitmap* bitmap = nullptr;
        if (SUCCEEDED(layerTarget->GetBitmap(&bitmap)) && bitmap) {
            setTransform(D2D1::Matrix3x2F::Identity());
            renderContext.target->DrawBitmap(bitmap, D2D1::RectF(0, 0, w, h), 1.0f,
                                             D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
            bitmap->Release();
        }
        app.hitRegions = layerHitRegions;
    } else {
        drawMainUiUncached(w, h, alpha);
    }
    if (app.mainFadeInStart >= 0) drawDriftingFish(w, h, app.frameTime * 1.15, 0.42f * alpha, 10, 7, 0.75f);
    setTransform(D2D1::Matrix3x2F::Identity());
}
