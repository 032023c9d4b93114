// The location card: heading, status chip, path box with the folder and re-detect buttons
// (hit 5, 6), and either the red explanation with the store link (hit 7) or the payload
// list with the disk bar. Also the card heading and suit ornaments other cards use.
#include <d2d1.h>

#include <cmath>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/render_context_win32.h"
#include "render/strings.h"
#include "render/text_win32.h"
#include "screens/card_content.h"
#include "screens/main_screen_win32.h"

namespace {

const D2D1_RECT_F card = {48, 740, 1108, 1040};

void fillPolygon(const D2D1_POINT_2F* points, int count, const D2D1_COLOR_F& colour) {
    if (ID2D1PathGeometry* shape = makePolygon(points, count, true)) {
        fillGeometry(shape, colour);
        shape->Release();
    }
}

void drawRings(float cx, float cy) {
    RoundedClip clip = pushRoundedClip(card, 26);
    if (!clip.active()) return;
    for (int i = 1; i <= 6; i++) strokeCircle(cx, cy, 28.0f * i, colorFromHex(0xF4B6C3, 0.22f), 1.2f);
    popRoundedClip(clip);
}

void drawChip() {
    ChipStyle style = chipStyle(app.locationState);
    std::wstring label = chipLabel(app);
    // The chip ends at 1072 and grows to the left with its label.
    float cw = measureTextWidth(label, 16, 600) + 52;
    fillRect(D2D1::RectF(1072 - cw, 770, 1072, 804), 17, colorFromHex(style.accent, 0.13f));
    float dotAlpha = app.locationState == Detecting ? 0.5f + 0.5f * (float)std::sin(6 * app.frameTime) : 1.0f;
    fillCircle(1072 - cw + 20, 787, 5.5f, colorFromHex(style.accent, dotAlpha));
    drawText(label, D2D1::RectF(1072 - cw + 34, 770, 1058, 804), 16, 600, colorFromHex(style.text), 0, 1, false);
}

void drawPathBox() {
    const D2D1_RECT_F box = D2D1::RectF(84, 830, 1072, 906);
    drawShadow(box, 18, 6, 0.04f, 2, 0x1E1E32);
    fillRect(box, 18, colorFromHex(0xFFFFFF));
    strokeRoundRect(box, 18, colorFromHex(0xEADFE4), 1.4f);
    fillRect(D2D1::RectF(98, 844, 146, 892), 13, colorFromHex(0xFDF3DA));
    if (iconFolder) {
        const D2D1_MATRIX_3X2_F before = renderContext.currentTransform;
        setTransform(D2D1::Matrix3x2F::Translation(108, 855) * before);
        fillGeometry(iconFolder, colorFromHex(0xF2B632));
        setTransform(before);
    }

    std::wstring folderLabel = folderButtonLabel(app);
    std::wstring redetectLabel = redetectButtonLabel(app);
    float fw = measureTextWidth(folderLabel, 18, 600) + 52;
    float rw = measureTextWidth(redetectLabel, 18, 600) + 48;
    const D2D1_RECT_F folder = D2D1::RectF(1060 - fw, 844, 1060, 892);
    const D2D1_RECT_F redetect = D2D1::RectF(1060 - fw - 10 - rw, 844, 1060 - fw - 10, 892);

    bool placeholder = false;
    std::wstring path = pathBoxText(app, placeholder);
    const D2D1_RECT_F pathLine = D2D1::RectF(162, 830, redetect.left - 16, 906);
    if (placeholder)
        drawText(path, pathLine, 19, 500, colorFromHex(0x8A8A96), 0, 1, false);
    else
        drawPathText(path, pathLine, 19, 500, colorFromHex(0x26262E));
    bool idle = app.installPhase != 1;
    drawButton(5, folder, folderLabel, Soft, 18, idle, 13);
    drawButton(6, redetect, redetectLabel, Outline, 18, idle && !app.detectionRunning, 13);
}

void drawLegendItem(float& x, float y, uint32_t rgb, const std::wstring& text) {
    fillCircle(x + 5, y + 71, 5, colorFromHex(rgb));
    drawText(text, D2D1::RectF(x + 16, y + 58, x + 416, y + 84), 14.5f, 500, colorFromHex(0x5F5F6B), 0, 1, false);
    x += measureTextWidth(text, 14.5f, 500) + 42;
}

void drawMessage(LocationState shown) {
    std::wstring message = uiText(shown == NotFound ? "notFoundMsg" : "invalidMsg");
    float mh = measureTextHeight(message, 16.5f, 500, 980);
    drawText(message, D2D1::RectF(88, 924, 1068, 928 + mh), 16.5f, 500, colorFromHex(0xC0392B), 0, 0, true);
    if (shown != NotFound) return;
    std::wstring link = uiText("store");
    float lw = measureTextWidth(link, 17, 600);
    const D2D1_RECT_F area = D2D1::RectF(88, 934 + mh, 88 + lw, 962 + mh);
    // Red only once the hover has mostly eased in, not at the first pixel.
    uint32_t colour = hoverOf(7) > 0.5f ? 0xD43F3F : 0x17689F;
    drawText(link, area, 17, 600, colorFromHex(colour), 0, 1, false);
    addHitRegion(7, area, true);
}

void drawPayloadAndDisk() {
    bool none = app.payload.files.empty();
    // In the game's folder there are archives, but none is the patch: the line says where it belongs.
    std::wstring status = none ? std::wstring(uiText(app.startedInGame ? "inGameTitle" : "noPayload")) : joinPayloadNames(app);
    drawOrnament(2, 89.5f, 939, 13, colorFromHex(none ? 0xE85050 : 0xF2B632));
    drawText(status, D2D1::RectF(104, 924, 1068, 954), 16.5f, 500, colorFromHex(none ? 0xC0392B : 0x5F5F6B), 0, 1,
             false);
    DiskBar bar = diskBar(app);
    if (!bar.shown) return;
    fillRect(D2D1::RectF(84, 968, 1072, 978), 5, colorFromHex(0xEBEBF0));
    fillRect(D2D1::RectF(84, 968, bar.usedRight, 978), 5, colorFromHex(0x3A9AD6, 0.85f));
    if (bar.patchShown)
        fillRect(D2D1::RectF(bar.patchLeft, 968, bar.patchRight, 978), 5, colorFromHex(0xE85050, 0.9f));
    std::wstring legend[3];
    diskLegend(app, legend);
    float x = 84;
    drawLegendItem(x, 924, 0x3A9AD6, legend[0]);
    drawLegendItem(x, 924, 0xE85050, legend[1]);
    drawLegendItem(x, 924, 0xD0D0D8, legend[2]);
}

}  // namespace

void drawOrnament(int kind, float cx, float cy, float size, const D2D1_COLOR_F& colour) {
    ID2D1RenderTarget* target = renderContext.target;
    // Set on the target only: the mark is decoration and registers nothing, so
    // currentTransform stays what the caller's hit regions expect.
    const D2D1_MATRIX_3X2_F m = renderContext.currentTransform;
    float k = size / 20;
    target->SetTransform(D2D1::Matrix3x2F::Scale(k, k) * D2D1::Matrix3x2F::Translation(cx, cy) * m);
    if (kind == 0) {
        if (iconHeart) fillGeometry(iconHeart, colour);
    } else if (kind == 1) {
        if (iconSpade) fillGeometry(iconSpade, colour);
    } else if (kind == 2) {
        const D2D1_POINT_2F diamond[4] = {{0, -10}, {8, 0}, {0, 10}, {-8, 0}};
        fillPolygon(diamond, 4, colour);
    } else {
        fillCircle(0, -5, 4.6f, colour);
        fillCircle(-5, 1.5f, 4.6f, colour);
        fillCircle(5, 1.5f, 4.6f, colour);
        const D2D1_POINT_2F stem[4] = {{-1.2f, 0}, {1.2f, 0}, {3, 10}, {-3, 10}};
        fillPolygon(stem, 4, colour);
    }
    target->SetTransform(m);
}

void drawCardHeading(float x, float y, int kind, uint32_t rgb, const std::wstring& text) {
    drawOrnament(kind, x + 11, y + 18, 20, colorFromHex(rgb, 1));
    drawText(text, D2D1::RectF(x + 32, y, x + 632, y + 36), 25, 700, colorFromHex(0x26262E), 0, 1, false);
}

void drawLocationCard() {
    fillRect(D2D1::RectF(58, 754, 1116, 1048), 28, colorFromHex(0xF4A7B9));
    fillRect(card, 26, colorFromHex(0xFFFFFF));
    strokeRoundRect(card, 26, colorFromHex(0xEDEDF2), 1);
    drawRings(1038, 800);
    drawCardHeading(84, 768, 0, 0xE85050, uiText("locTitle"));
    drawChip();
    drawPathBox();
    LocationState shown = shownLocationState(app.locationState);
    if (shown == NotFound || shown == Invalid)
        drawMessage(shown);
    else
        drawPayloadAndDisk();
}
