// The summary panel: key art in its frame, the title logo, the badge, a rotated picture
// tile and the three disk figures. No hit regions.
#include <d2d1.h>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render_context_win32.h"
#include "render/strings.h"
#include "render/text_win32.h"
#include "screens/card_content.h"
#include "screens/main_screen_win32.h"

namespace {

const D2D1_RECT_F panel = {48, 112, 1872, 712};

void drawDiagonalBands() {
    // Four parallelograms leaning left, clipped to the panel; each starts where the last ended.
    struct Band {
        float width;
        uint32_t rgb;
    };
    const Band bands[4] = {{210, 0xF9D3DA}, {170, 0xFBE7BE}, {230, 0xD3E7F6}, {400, 0xF9D3DA}};
    const float slant = 0.42f * 600;
    RoundedClip clip = pushRoundedClip(panel, 28);
    if (!clip.active()) return;
    float x = 760;
    for (const Band& band : bands) {
        const D2D1_POINT_2F corners[4] = {
            {x + slant, 112}, {x + slant + band.width, 112}, {x + band.width, 712}, {x, 712}};
        if (ID2D1PathGeometry* shape = makePolygon(corners, 4, true)) {
            fillGeometry(shape, colorFromHex(band.rgb, 0.55f));
            shape->Release();
        }
        x += band.width;
    }
    popRoundedClip(clip);
}

void drawCornerOrnaments() {
    struct Corner {
        float x, y, dx, dy;
    };
    const Corner corners[4] = {{62, 126, 1, 1}, {1858, 126, -1, 1}, {62, 698, 1, -1}, {1858, 698, -1, -1}};
    const D2D1_COLOR_F line = colorFromHex(0xEFA3B4, 0.9f);
    for (const Corner& c : corners) {
        drawLine(c.x, c.y, c.x + 26 * c.dx, c.y, line, 1.6f);
        drawLine(c.x, c.y, c.x, c.y + 26 * c.dy, line, 1.6f);
        fillCircle(c.x + 14 * c.dx, c.y + 14 * c.dy, 5, colorFromHex(0xF7C9D3, 0.95f));
        fillCircle(c.x, c.y + 36 * c.dy, 1.6f, line);
        fillCircle(c.x, c.y + 43 * c.dy, 1.6f, line);
    }
}

void drawKeyArt(float p) {
    const D2D1_RECT_F frame = D2D1::RectF(852.8889f, 134, 1832, 690);
    const D2D1_RECT_F picture = D2D1::RectF(858.8889f, 140, 1826, 684);
    drawShadow(picture, 22, 14, 0.14f, 6, 0x1E1E32);
    fillRect(frame, 26, colorFromHex(0xFFFFFF));
    if (!imgKeyArt) return;
    RoundedClip clip = pushRoundedClip(picture, 20);
    if (!clip.active()) return;
    // Starts 5% larger and settles to fill the frame exactly as the panel slides in.
    float n = 1 + 0.05f * (1 - p);
    drawBitmap(imgKeyArt, D2D1::RectF(1342.4445f - 483.55554f * n, 412 - 272 * n, 1342.4445f + 483.55554f * n,
                                      412 + 272 * n),
               1);
    popRoundedClip(clip);
}

void drawRotatedTile() {
    ID2D1RenderTarget* target = renderContext.target;
    const D2D1_MATRIX_3X2_F before = renderContext.currentTransform;
    // The rotation acts in canvas units, so it goes before the transform in force.
    setTransform(D2D1::Matrix3x2F::Rotation(-8, D2D1::Point2F(760, 214)) * before);
    const D2D1_RECT_F tile = D2D1::RectF(696, 150, 824, 278);
    drawShadow(tile, 22, 10, 0.1f, 4, 0xE85050);
    fillRect(tile, 22, colorFromHex(0xFFFFFF));
    ID2D1StrokeStyle* dashed = nullptr;
    if (renderContext.d2dFactory && renderContext.brush &&
        SUCCEEDED(renderContext.d2dFactory->CreateStrokeStyle(
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                        D2D1_LINE_JOIN_MITER, 10, D2D1_DASH_STYLE_DASH, 0),
            nullptr, 0, &dashed))) {
        renderContext.brush->SetColor(colorFromHex(0xEFA3B4));
        target->DrawRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(703, 157, 817, 271), 16, 16), renderContext.brush,
                                     1.6f, dashed);
        dashed->Release();
    }
    drawMascotFit(true, D2D1::RectF(708, 162, 812, 266), 1);
    setTransform(before);
}

void drawBadge() {
    std::wstring label = std::wstring(uiText("badge")) + L" \u00B7 Steam";
    float right = 112 + measureTextWidth(label, 21, 700) + 96;
    const D2D1_RECT_F pill = D2D1::RectF(112, 156, right, 210);
    drawShadow(pill, 27, 6, 0.05f, 2, 0x1E1E32);
    fillRect(pill, 27, colorFromHex(0xFFFFFF));
    strokeRoundRect(pill, 27, colorFromHex(0xE3E3EA), 1);
    fillCircle(140, 183, 20, colorFromHex(0xD43F3F));
    drawText(L"01", D2D1::RectF(120, 156, 160, 210), 17, 800, colorFromHex(0xFFFFFF), 1, 1, false);
    drawText(label, D2D1::RectF(172, 156, right - 16, 210), 21, 700, colorFromHex(0x26262E), 0, 1, false);
}

void drawFigures() {
    const D2D1_RECT_F card = D2D1::RectF(104, 552, 804, 680);
    fillRect(card, 22, colorFromHex(0xFFFFFF, 0.92f));
    strokeRoundRect(card, 22, colorFromHex(0xE8E8EE), 1.2f);
    SummaryFigure figures[3];
    summaryFigures(app, figures);
    const uint32_t colours[3] = {0xD43F3F, 0x17689F, 0x13787A};
    for (int i = 0; i < 3; i++) {
        const SummaryFigure& figure = figures[i];
        float colX = 104 + i * 233.33333f;
        float x0 = colX + 28;
        if (i > 0) drawLine(colX, 576, colX, 656, colorFromHex(0xE8E8EE), 1.2f);
        float w = measureTextWidth(figure.number, 40, 800);
        D2D1_COLOR_F colour = colorFromHex(figure.warning ? 0xC93A3A : colours[i]);
        // Both boxes are bottom-aligned; the unit's box ends 4 units higher so the small
        // unit sits on the baseline of the large digits.
        drawText(figure.number, D2D1::RectF(x0, 570, x0 + w + 4, 624), 40, 800, colour, 0, 2, false);
        drawText(figure.unit, D2D1::RectF(x0 + w + 6, 570, x0 + w + 86, 620), 18, 700, colour, 0, 2, false);
        drawText(uiText(figure.labelKey), D2D1::RectF(x0, 630, x0 + 193.33333f, 658), 15.5f, 500,
                 colorFromHex(0x5F5F6B), 0, 1, false);
    }
}

}  // namespace

void drawSummaryPanel(float p) {
    drawShadow(panel, 28, 18, 0.07f, 6, 0x1E1E32);
    fillRect(panel, 28, colorFromHex(0xFFFFFF));
    drawDiagonalBands();
    drawCornerOrnaments();
    strokeRoundRect(panel, 28, colorFromHex(0xEDEDF2), 1);
    drawKeyArt(p);
    drawRotatedTile();
    drawBadge();
    ID2D1Bitmap* logo = app.uiLanguage == Traditional ? imgLogoTc : imgLogoSc;
    drawBitmapFit(logo, D2D1::RectF(72, 222, 712, 502), 1, false, 0.5f);
    fillRect(D2D1::RectF(112, 520, 156, 526), 3, colorFromHex(0xE85050));
    fillRect(D2D1::RectF(162, 520, 206, 526), 3, colorFromHex(0xF2B632));
    fillRect(D2D1::RectF(212, 520, 256, 526), 3, colorFromHex(0x3A9AD6));
    drawFigures();
}
