// The install panel: the warning notice, then either the install button (hit 8) or, while
// an install runs, the progress ring, the striped bar, the status line and the cancel
// link (hit 9).
#include <d2d1.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/render_context_win32.h"
#include "render/strings.h"
#include "render/text_win32.h"
#include "screens/card_content.h"
#include "screens/main_screen_win32.h"

namespace {

const D2D1_RECT_F card = {1132, 740, 1872, 1040};
const D2D1_COLOR_F white = {1, 1, 1, 1};

D2D1_COLOR_F whiteAt(float alpha) { return D2D1::ColorF(1, 1, 1, alpha); }

// Returns the top of what follows the notice box.
float drawNotice() {
    std::wstring notice = uiText("notice"), notice2 = uiText("notice2");
    float h1 = measureTextHeight(notice, 16, 600, 580);
    float h2 = measureTextHeight(notice2, 14, 500, 580);
    const D2D1_RECT_F box = D2D1::RectF(1166, 824, 1838, 824 + h1 + h2 + 32);
    fillRect(box, 16, colorFromHex(0xFDF3DA));
    strokeRoundRect(box, 16, colorFromHex(0xF6DFA6), 1);
    float mid = (824 + box.bottom) / 2;
    if (iconWarning) {
        const D2D1_MATRIX_3X2_F before = renderContext.currentTransform;
        setTransform(D2D1::Matrix3x2F::Scale(1.5f, 1.5f) * D2D1::Matrix3x2F::Translation(1183, mid - 21.75f) * before);
        fillGeometry(iconWarning, colorFromHex(0xF2B632));
        setTransform(before);
    }
    drawText(L"!", D2D1::RectF(1190, mid - 8, 1218, mid + 17), 22, 900, white, 1, 1, false);
    drawText(notice, D2D1::RectF(1242, 837, 1822, 837 + h1 + 2), 16, 600, colorFromHex(0x7A5200), 0, 0, true);
    drawText(notice2, D2D1::RectF(1242, 841 + h1, 1822, 843 + h1 + h2), 14, 500, colorFromHex(0x8A6A2A), 0, 0, true);
    return box.bottom + 20;
}

void drawIdle(float y) {
    bool ready = canInstall(app);
    float top = std::max(922.0f, y);
    drawButton(8, D2D1::RectF(1166, top, 1838, top + 88), L"", Primary, 30, ready, 22);
    // The glyph and the label form one group centred on the button.
    std::wstring label = uiText(app.patchInstalled ? "reinstall" : "install");
    float lw = measureTextWidth(label, 30, 700);
    float x0 = 1502 - (lw + 44) / 2;
    float cy = top + 44 + (app.pressedId == 8 ? 1.0f : 0.0f);
    D2D1_COLOR_F ink = whiteAt(ready ? 1.0f : 0.6f);
    drawLine(x0 + 14, cy - 13, x0 + 14, cy + 6, ink, 3.2f);
    drawLine(x0 + 6, cy - 2, x0 + 14, cy + 7, ink, 3.2f);
    drawLine(x0 + 22, cy - 2, x0 + 14, cy + 7, ink, 3.2f);
    drawLine(x0 + 3, cy + 14, x0 + 25, cy + 14, ink, 3.2f);
    drawText(label, D2D1::RectF(x0 + 44, top, x0 + 54 + lw, top + 88), 30, 700, ink, 0, 1, false);
}

void drawRing(const RingGeometry& ring, float s, const InstallView& view) {
    ID2D1RenderTarget* target = renderContext.target;
    float r = ring.radius - 6;
    strokeCircle(ring.cx, ring.cy, r, colorFromHex(0xEEEEF3), 8);
    if (s > 0.001f) {
        const float pi = 3.14159f;
        float startDeg = -90, endDeg = std::min(s, 0.9999f) * 360 - 90;
        ID2D1PathGeometry* arc = makePathGeometry([&](ID2D1GeometrySink* sink) {
            auto at = [&](float deg) {
                float rad = deg * pi / 180;
                return D2D1::Point2F(ring.cx + r * std::cos(rad), ring.cy + r * std::sin(rad));
            };
            sink->BeginFigure(at(startDeg), D2D1_FIGURE_BEGIN_HOLLOW);
            // Clockwise from 12 o'clock in pieces of at most 90 degrees, each one cubic
            // Bezier (off the true circle by under 0.03% of the radius). Wine's Direct2D
            // draws nothing for arc segments, and this looks the same everywhere.
            int pieces = (int)std::ceil((endDeg - startDeg) / 90.0f);
            float step = (endDeg - startDeg) / pieces;
            float k = 4.0f / 3 * std::tan(step * pi / 180 / 4) * r;
            for (int i = 0; i < pieces; i++) {
                float a0 = (startDeg + step * i) * pi / 180, a1 = (startDeg + step * (i + 1)) * pi / 180;
                D2D1_POINT_2F p0 = at(startDeg + step * i), p1 = at(startDeg + step * (i + 1));
                sink->AddBezier(D2D1::BezierSegment(
                    D2D1::Point2F(p0.x - k * std::sin(a0), p0.y + k * std::cos(a0)),
                    D2D1::Point2F(p1.x + k * std::sin(a1), p1.y - k * std::cos(a1)), p1));
            }
            sink->EndFigure(D2D1_FIGURE_END_OPEN);
        });
        ID2D1StrokeStyle* round = nullptr;
        renderContext.d2dFactory->CreateStrokeStyle(
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                        D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_SOLID, 0),
            nullptr, 0, &round);
        const D2D1_GRADIENT_STOP stops[2] = {{0, colorFromHex(0xF47C8E)}, {1, colorFromHex(0xE85050)}};
        ID2D1LinearGradientBrush* brush =
            getGradientBrush("ring", D2D1::Point2F(ring.cx - ring.radius, ring.cy - ring.radius),
                             D2D1::Point2F(ring.cx + ring.radius, ring.cy + ring.radius), stops, 2);
        if (arc && brush) target->DrawGeometry(arc, brush, 8, round);
        if (round) round->Release();
        if (arc) arc->Release();
    }
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", view.percent);
    // The size that lets "100%" fit inside the ring, at most 36.
    float w100 = measureTextWidth(L"100%", 100, 800);
    float size = std::min(36.0f, ((ring.radius - 10) * 2 - 16) / std::max(0.01f, w100 / 100));
    drawText(text,
             D2D1::RectF(ring.cx - ring.radius, ring.cy - ring.radius, ring.cx + ring.radius, ring.cy + ring.radius),
             size, 800, colorFromHex(0xD43F3F), 1, 1, false);
}

void drawBar(float bx0, float y, float s) {
    fillRect(D2D1::RectF(bx0, y + 40, 1838, y + 62), 11, colorFromHex(0xEEEEF3));
    float xr = bx0 + std::max(22.0f, (1838 - bx0) * s);
    const D2D1_RECT_F fill = D2D1::RectF(bx0, y + 40, xr, y + 62);
    // The gradient spans the whole track, so the fill gains colours as it grows.
    const D2D1_GRADIENT_STOP stops[4] = {{0, colorFromHex(0xE85050)},
                                         {0.45f, colorFromHex(0xF2B632)},
                                         {0.75f, colorFromHex(0x3A9AD6)},
                                         {1, colorFromHex(0x2BB3B1)}};
    if (ID2D1LinearGradientBrush* brush =
            getGradientBrush("bar", D2D1::Point2F(bx0, 0), D2D1::Point2F(1838, 0), stops, 4))
        fillRectWithBrush(fill, 11, brush);
    RoundedClip clip = pushRoundedClip(fill, 11);
    if (clip.active()) {
        // Stripes moving right at 60 units per second, then a gloss strip.
        float phase = (float)std::fmod(app.frameTime * 60, 28.0);
        for (float x = bx0 - 40 + phase; x < xr + 40; x += 28)
            drawLine(x, y + 64, x + 26, y + 38, whiteAt(0.28f), 9);
        fillRect(D2D1::RectF(bx0, y + 42, xr, y + 50), 4, whiteAt(0.25f));
        popRoundedClip(clip);
    }
    float pulse = ((float)std::sin(app.frameTime * 5) * 0.35f + 0.45f) * 0.6f;
    fillCircle(xr - 6, y + 51, 14, whiteAt(pulse));
}

void drawProgress(float y) {
    // Everything below shows the one progress the last poll decided on.
    const InstallView view = installView(app);
    float s = (float)view.shown;
    RingGeometry ring = ringGeometry(y);
    drawRing(ring, s, view);

    float bx0 = ring.cx + ring.radius + 26;
    drawText(uiText(view.titleKey), D2D1::RectF(bx0, y, 1838, y + 30), 20, 700, colorFromHex(view.titleColour), 0, 1,
             false);
    drawBar(bx0, y, s);
    drawText(view.status, D2D1::RectF(bx0, y + 70, 1838, y + 96), 15, 500, colorFromHex(0x5F5F6B), 0, 1, false);
    if (!view.cancelShown) return;
    std::wstring label = uiText("cancel");
    float cw = measureTextWidth(label, 15, 600);
    const D2D1_RECT_F link = D2D1::RectF(1838 - cw, y + 2, 1838, y + 28);
    drawText(label, link, 15, 600, colorFromHex(hoverOf(9) > 0.5f ? 0xD43F3F : 0x8A8A96), 0, 1, false);
    addHitRegion(9, link, true);
}

}  // namespace

void drawInstallPanel() {
    fillRect(D2D1::RectF(1142, 754, 1880, 1048), 28, colorFromHex(0xE85050));
    fillRect(card, 26, white);
    strokeRoundRect(card, 26, colorFromHex(0xEDEDF2), 1);
    RoundedClip clip = pushRoundedClip(card, 26);
    if (clip.active()) {
        for (int i = 1; i <= 6; i++) strokeCircle(1802, 800, 28.0f * i, colorFromHex(0xF4B6C3, 0.22f), 1.2f);
        popRoundedClip(clip);
    }
    bool installing = app.installPhase == 1;
    drawCardHeading(1166, 768, 3, 0x2BB3B1, uiText(installing ? "progress" : "install"));
    float y = drawNotice();
    if (installing)
        drawProgress(y);
    else
        drawIdle(y);
}
