// The backdrop behind the main interface, the fish layers and the composer that maps the
// design canvas onto the window and lets the interface enter in three staggered groups.
#include <d2d1.h>

#include <algorithm>

#include "core/app_state.h"
#include "core/options.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render_context_win32.h"
#include "screens/main_layout.h"
#include "screens/main_screen_win32.h"
#include "screens/screens.h"

namespace {

const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();

D2D1_LAYER_PARAMETERS layerParameters(ID2D1Geometry* mask, float opacity) {
    // Content bounds are "everything": the layer only clips through its mask.
    const float big = 3.402823e38f;
    return D2D1::LayerParameters(D2D1::RectF(-big, -big, big, big), mask, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                 identity, opacity, nullptr, D2D1_LAYER_OPTIONS_NONE);
}

void fillBand(const D2D1_POINT_2F (&corners)[4], const D2D1_COLOR_F& colour) {
    ID2D1PathGeometry* band = makePolygon(corners, 4, true);
    if (!band) return;
    fillGeometry(band, colour);
    band->Release();
}

}  // namespace

int mainUiDrawCount = 0;

// --- Shared helpers --------------------------------------------------------------------

RoundedClip pushRoundedClip(const D2D1_RECT_F& rect, float radius, float opacity) {
    RoundedClip clip;
    ID2D1RenderTarget* target = renderContext.target;
    if (!target || !renderContext.d2dFactory) return clip;
    if (FAILED(renderContext.d2dFactory->CreateRoundedRectangleGeometry(D2D1::RoundedRect(rect, radius, radius),
                                                                        &clip.geometry)))
        return clip;
    if (FAILED(target->CreateLayer(nullptr, &clip.layer))) {
        clip.geometry->Release();
        clip.geometry = nullptr;
        return clip;
    }
    target->PushLayer(layerParameters(clip.geometry, opacity), clip.layer);
    // Wine's Direct2D ignores layers; the bounding clip keeps the content at least inside
    // the rectangle there. Under a working layer it changes nothing.
    target->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    return clip;
}

void popRoundedClip(RoundedClip& clip) {
    if (!clip.active()) return;
    renderContext.target->PopAxisAlignedClip();
    renderContext.target->PopLayer();
    clip.layer->Release();
    clip.geometry->Release();
    clip = RoundedClip{};
}

// Like every other painter, nothing is drawn while the shared brush is missing.
void fillCircle(float cx, float cy, float radius, const D2D1_COLOR_F& colour) {
    if (!renderContext.target || !renderContext.brush) return;
    renderContext.brush->SetColor(colour);
    renderContext.target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), radius, radius), renderContext.brush);
}

void strokeCircle(float cx, float cy, float radius, const D2D1_COLOR_F& colour, float width) {
    if (!renderContext.target || !renderContext.brush) return;
    renderContext.brush->SetColor(colour);
    renderContext.target->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), radius, radius), renderContext.brush,
                                      width);
}

void drawWithOpacity(float opacity, const std::function<void()>& draw, ID2D1Layer* layer) {
    if (opacity >= 0.999f) {
        draw();
        return;
    }
    if (opacity <= 0.001f) return;
    ID2D1RenderTarget* target = renderContext.target;
    ID2D1Layer* own = nullptr;
    if (!layer) {
        if (FAILED(target->CreateLayer(nullptr, &own))) return;
        layer = own;
    }
    target->PushLayer(layerParameters(nullptr, opacity), layer);
    draw();
    target->PopLayer();
    if (own) own->Release();
}

// --- Backdrop and fish -----------------------------------------------------------------

void drawBackdrop(float w, float h, float alpha) {
    if (!renderContext.target) return;
    setTransform(identity);
    fillRect(D2D1::RectF(0, 0, w, h), 0, colorFromHex(0xF5F5F8, alpha));
    // Two light bands hanging from the top edge; they share the edge (0.80w, 0)-(0.66w, 0.18h).
    const D2D1_POINT_2F bandA[4] = {{0.60f * w, 0}, {0.80f * w, 0}, {0.66f * w, 0.18f * h}, {0.46f * w, 0.18f * h}};
    const D2D1_POINT_2F bandB[4] = {{0.80f * w, 0}, {0.93f * w, 0}, {0.79f * w, 0.18f * h}, {0.66f * w, 0.18f * h}};
    fillBand(bandA, colorFromHex(0xFBE3E7, 0.6f * alpha));
    fillBand(bandB, colorFromHex(0xFCF0D2, 0.6f * alpha));
    drawDriftingFish(w, h, app.frameTime, 0.75f * alpha, 36, 0, 1);
    setTransform(identity);
}

void drawDriftingFish(float w, float h, double time, float alpha, int count, int seed, float scale) {
    ID2D1RenderTarget* target = renderContext.target;
    if (!target || !iconFish) return;
    for (int i = 0; i < count; i++) {
        FishPose f = fishPose(i, w, h, time, alpha, seed, scale);
        // Window units on purpose: the fish ignore the canvas transform and use the whole window.
        D2D1_MATRIX_3X2_F m = D2D1::Matrix3x2F::Scale((float)f.size, 0.8f * (float)f.size) *
                              D2D1::Matrix3x2F::Rotation((float)f.angleDeg, D2D1::Point2F(0, 0)) *
                              D2D1::Matrix3x2F::Translation((float)f.x, (float)f.y);
        target->SetTransform(m);
        fillGeometry(iconFish, colorFromHex(f.rgb, f.alpha));
    }
    target->SetTransform(renderContext.currentTransform);
}

// --- Composer --------------------------------------------------------------------------

void drawKeyArtCard(float w, float h, float alpha) {
    if (!renderContext.target) return;
    setTransform(identity);
    float s = std::min(h / 1080.0f, w / 1920.0f);
    float cw = 1500 * s, ch = cw * 9 / 16;
    D2D1_RECT_F card = D2D1::RectF((w - cw) / 2, (h - ch) / 2, (w + cw) / 2, (h + ch) / 2);
    drawShadow(card, 28 * s, 22 * s, 0.1f * alpha, 8 * s, 0x1E1E32);
    float g = 8 * s;
    fillRect(D2D1::RectF(card.left - g, card.top - g, card.right + g, card.bottom + g), 32 * s,
             colorFromHex(0xFFFFFF, alpha));
    if (!imgKeyArt) return;
    RoundedClip clip = pushRoundedClip(card, 26 * s, alpha);
    if (!clip.active()) return;
    drawBitmap(imgKeyArt, card, 1);
    popRoundedClip(clip);
}

void drawMainUi(float w, float h, float alpha) {
    ID2D1RenderTarget* target = renderContext.target;
    if (!target) return;
    if (app.mainFadeInStart < 0) {
        drawKeyArtCard(w, h, alpha);
        return;
    }
    mainUiDrawCount++;
    CanvasMapping map = canvasMapping(w, h);
    D2D1_MATRIX_3X2_F canvas = D2D1::Matrix3x2F::Scale(map.scale, map.scale) *
                               D2D1::Matrix3x2F::Translation(map.offsetX, map.offsetY);
    float progress[entranceGroupCount];
    entranceProgresses(app.frameTime - app.mainFadeInStart, !options.shot.empty(), progress);

    ID2D1Layer* layer = nullptr;
    target->CreateLayer(nullptr, &layer);  // null is fine: drawWithOpacity then makes its own
    for (int g = 0; g < entranceGroupCount; g++) {
        float p = progress[g];
        drawWithOpacity(
            p * alpha,
            [&] {
                // The slide is in design units, so it is applied before the canvas mapping.
                setTransform(D2D1::Matrix3x2F::Translation(0, (1 - p) * entranceSlides[g]) * canvas);
                if (g == 0) {
                    drawHeaderBar();
                } else if (g == 1) {
                    drawSummaryPanel(p);
                } else {
                    drawLocationCard();
                    drawInstallPanel();
                }
            },
            layer);
    }
    if (layer) layer->Release();
    setTransform(identity);
}
