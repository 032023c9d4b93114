// The header bar: logo tile, title and subtitle on the left; language switch, sound and
// full-screen buttons on the right (hit regions 1 to 4).
#include <d2d1.h>

#include "audio/audio.h"
#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render_context_win32.h"
#include "render/text_win32.h"
#include "screens/main_screen_win32.h"

namespace {

void drawSpeakerIcon(float cx, float cy, const D2D1_COLOR_F& c, bool muted) {
    const D2D1_POINT_2F body[6] = {{cx - 11, cy - 4}, {cx - 6, cy - 4}, {cx, cy - 10},
                                   {cx, cy + 10},     {cx - 6, cy + 4}, {cx - 11, cy + 4}};
    if (ID2D1PathGeometry* speaker = makePolygon(body, 6, true)) {
        fillGeometry(speaker, c);
        speaker->Release();
    }
    if (muted) {
        drawLine(cx + 4, cy - 5, cx + 12, cy + 5, c, 2.2f);
        drawLine(cx + 12, cy - 5, cx + 4, cy + 5, c, 2.2f);
        return;
    }
    auto wave = [&](D2D1_POINT_2F from, D2D1_POINT_2F c1, D2D1_POINT_2F c2, D2D1_POINT_2F to) {
        ID2D1PathGeometry* arc = makePathGeometry([&](ID2D1GeometrySink* sink) {
            sink->BeginFigure(from, D2D1_FIGURE_BEGIN_HOLLOW);
            sink->AddBezier(D2D1::BezierSegment(c1, c2, to));
            sink->EndFigure(D2D1_FIGURE_END_OPEN);
        });
        if (!arc) return;
        strokeGeometry(arc, c, 2);
        arc->Release();
    };
    wave({cx + 4, cy - 5}, {cx + 7, cy - 2}, {cx + 7, cy + 2}, {cx + 4, cy + 5});
    wave({cx + 7, cy - 9}, {cx + 13, cy - 4}, {cx + 13, cy + 4}, {cx + 7, cy + 9});
}

void drawFullscreenIcon(float cx, float cy, const D2D1_COLOR_F& c, bool fullscreen) {
    // Windowed: brackets 9 units out with arms pointing in (expand); full screen: 4 units
    // out with arms pointing out (collapse).
    float d = fullscreen ? -1.0f : 1.0f;
    float m = fullscreen ? 4.0f : 9.0f;
    for (int ex = -1; ex <= 1; ex += 2) {
        for (int ey = -1; ey <= 1; ey += 2) {
            float ox = 6.0f * ex, oy = 6.0f * ey;
            float px = cx + ex * m, py = cy + ey * m;
            drawLine(px, py, px - ox * d, py, c, 2);
            drawLine(px, py, px, py - oy * d, c, 2);
        }
    }
}

}  // namespace

void drawHeaderBar() {
    // Logo tile with the character picture, title and subtitle.
    const D2D1_RECT_F tile = D2D1::RectF(48, 30, 108, 90);
    drawShadow(tile, 16, 8, 0.1f, 3, 0xE85050);
    fillRect(tile, 16, colorFromHex(0xFFFFFF));
    drawMascotFit(false, D2D1::RectF(52, 34, 104, 86), 1);
    const wchar_t* title = app.uiLanguage == Traditional ? L"紙燈籠與白貓" : L"纸灯笼与白猫";
    drawText(title, D2D1::RectF(124, 30, 644, 64), 24, 700, colorFromHex(0x26262E), 0, 1, false);
    drawText(L"HALDEN GAMES  \u00B7  OFFICIAL PATCH INSTALLER", D2D1::RectF(125, 64, 725, 88), 13.5f, 600,
             colorFromHex(0x8A8A96), 0, 1, false);

    // Language switch.
    const D2D1_RECT_F chip = D2D1::RectF(1536, 32, 1732, 88);
    drawShadow(chip, 18, 6, 0.05f, 2, 0x1E1E32);
    fillRect(chip, 18, colorFromHex(0xFFFFFF));
    strokeRoundRect(chip, 18, colorFromHex(0xEADFE4), 1.4f);
    const D2D1_RECT_F left = D2D1::RectF(1541, 37, 1632, 83);
    const D2D1_RECT_F right = D2D1::RectF(1636, 37, 1727, 83);
    bool traditional = app.uiLanguage == Traditional;
    fillRect(traditional ? right : left, 14, colorFromHex(0xFCE8E8));
    const D2D1_COLOR_F selected = colorFromHex(0xB53333), other = colorFromHex(0x5F5F6B);
    drawText(L"简中", left, 17, traditional ? 500 : 700, traditional ? other : selected, 1, 1, false);
    drawText(L"繁中", right, 17, traditional ? 700 : 500, traditional ? selected : other, 1, 1, false);
    addHitRegion(1, left, true);
    addHitRegion(2, right, true);

    // Sound and full-screen buttons; the icons follow the mute target and the window mode.
    // Without a device the speaker stays crossed out whatever is clicked: the screen never
    // promises sound that cannot play (the choice itself is still kept for a relaunch).
    bool muted = audioIsMuted() || audioUnavailable();
    drawIconButton(3, D2D1::RectF(1748, 32, 1804, 88),
                   [muted](float cx, float cy, D2D1_COLOR_F c) { drawSpeakerIcon(cx, cy, c, muted); });
    bool fullscreen = app.fullscreen;
    drawIconButton(4, D2D1::RectF(1816, 32, 1872, 88),
                   [fullscreen](float cx, float cy, D2D1_COLOR_F c) { drawFullscreenIcon(cx, cy, c, fullscreen); });
}
