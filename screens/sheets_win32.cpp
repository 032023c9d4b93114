// The modal sheets: language chooser, install finished, and the error sheet in its four forms.
// Everything is laid out in panel units and placed by the pop-in transform.
#include <windows.h>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render_context_win32.h"
#include "render/strings.h"
#include "render/text_win32.h"
#include "screens/screens.h"
#include "screens/sheet_motion.h"

namespace {

// Hit ids of the sheets' elements.
constexpr int hitLangSimplified = 10;
constexpr int hitLaunch = 12;
constexpr int hitExit = 13;
constexpr int hitRetry = 14;
constexpr int hitBack = 15;
constexpr int hitPickAgain = 16;
constexpr int hitUseFound = 18;
constexpr int hitForce = 19;
constexpr int hitClose = 20;
constexpr int hitBackdrop = 21;
constexpr int hitPanel = 22;

constexpr float buttonFont = 22;
constexpr float buttonRadius = 18;

enum Align : int { Start = 0, Centre = 1, End = 2 };

D2D1_COLOR_F mix(uint32_t a, uint32_t b, float t, float alpha = 1) {
    D2D1_COLOR_F ca = colorFromHex(a), cb = colorFromHex(b);
    return D2D1::ColorF(ca.r + (cb.r - ca.r) * t, ca.g + (cb.g - ca.g) * t, ca.b + (cb.b - ca.b) * t, alpha);
}

D2D1_RECT_F rect(float l, float t, float r, float b) { return D2D1::RectF(l, t, r, b); }
D2D1_RECT_F rect(const PanelRect& r) { return D2D1::RectF(r.left, r.top, r.right, r.bottom); }

void fillCircle(float cx, float cy, float radius, const D2D1_COLOR_F& colour) {
    if (!renderContext.target || !renderContext.brush || radius <= 0) return;
    renderContext.brush->SetColor(colour);
    renderContext.target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), radius, radius), renderContext.brush);
}

// A geometry filled under an extra scale and offset on top of the panel transform.
void fillIconAt(ID2D1Geometry* icon, float scale, float x, float y, const D2D1_COLOR_F& colour) {
    if (!icon) return;
    D2D1_MATRIX_3X2_F previous = renderContext.currentTransform;
    setTransform(D2D1::Matrix3x2F::Scale(scale, scale) * D2D1::Matrix3x2F::Translation(x, y) *
                 D2D1::Matrix3x2F(previous._11, previous._12, previous._21, previous._22, previous._31,
                                  previous._32));
    fillGeometry(icon, colour);
    setTransform(previous);
}

void drawButtonRow(SheetSize panel, int leftId, const char* leftLabel, int rightId, const char* rightLabel) {
    drawButton(leftId, rect(sheetButtonRect(panel, 2, 0)), uiText(leftLabel), Primary, buttonFont, true, buttonRadius);
    drawButton(rightId, rect(sheetButtonRect(panel, 2, 1)), uiText(rightLabel), Plain, buttonFont, true, buttonRadius);
}

void drawTitle(SheetSize panel, const wchar_t* text, uint32_t colour) {
    drawText(text, rect(94, 0, panel.width - 26, 84), 24, 700, colorFromHex(colour), Start, Centre, false);
}

void drawCloseButton(SheetSize panel) {
    float h = hoverOf(hitClose);
    float cx = panel.width - 52, cy = 42;
    fillCircle(cx, cy, 22, mix(0xECECF1, 0xFCE8E8, h));
    D2D1_COLOR_F cross = mix(0x5F5F6B, 0xD43F3F, h);
    drawLine(cx - 7, cy - 7, cx + 7, cy + 7, cross, 2.4f);
    drawLine(cx + 7, cy - 7, cx - 7, cy + 7, cross, 2.4f);
    addHitRegion(hitClose, rect(panel.width - 74, 20, panel.width - 30, 64), true);
}

void drawLanguageCard(int i) {
    static const wchar_t* const glyphs[2] = {L"\u7B80", L"\u7E41"};
    static const wchar_t* const names[2] = {L"\u7B80\u4F53\u4E2D\u6587", L"\u7E41\u9AD4\u4E2D\u6587"};
    static const wchar_t* const englishNames[2] = {L"Simplified Chinese", L"Traditional Chinese"};
    static const uint32_t accents[2] = {0xE85050, 0x3A9AD6};
    static const uint32_t tiles[2] = {0xFCE8E8, 0xE4F1FA};
    static const uint32_t glyphColours[2] = {0xB53333, 0x17689F};

    int hitId = hitLangSimplified + i;
    float h = hoverOf(hitId);
    bool focused = app.langFocus == i;
    float left = 34.0f + i * 408.0f, right = left + 384.0f;
    float top = 118 - 3 * h, bottom = 354 - 3 * h;
    float cx = (left + right) / 2;
    D2D1_RECT_F card = rect(left, top, right, bottom);

    drawShadow(card, 24, 10 + 6 * h, focused ? 0.1f : 0.05f + 0.04f * h, 4, focused ? 0xE85050 : 0x1E1E32);
    fillRect(card, 24, colorFromHex(0xFFFFFF));
    if (focused)
        strokeRoundRect(rect(left - 1, top - 1, right + 1, bottom + 1), 25, colorFromHex(0xE85050), 2.6f);
    else
        strokeRoundRect(card, 24, mix(0xE4E4EA, accents[i], h, 1 - 0.4f * h), 1.4f);

    D2D1_RECT_F tile = rect(cx - 44, top + 30, cx + 44, top + 118);
    fillRect(tile, 24, colorFromHex(tiles[i]));
    drawText(glyphs[i], tile, 46, 700, colorFromHex(glyphColours[i]), Centre, Centre, false);
    drawText(names[i], rect(left, top + 132, right, top + 176), 28, 700, colorFromHex(0x26262E), Centre, Centre,
             false);
    drawText(englishNames[i], rect(left, top + 178, right, top + 206), 16, 500, colorFromHex(0x8A8A96), Centre,
             Centre, false);

    if (focused) {
        float bx = right - 30, by = top + 30;
        fillCircle(bx, by, 15, colorFromHex(0xE85050));
        D2D1_COLOR_F white = colorFromHex(0xFFFFFF);
        drawLine(right - 36.5f, by, right - 32, by + 5, white, 3);
        drawLine(right - 32, by + 5, right - 23, by - 5, white, 3);
    }
    // The region stays where the card rests, so the lift cannot make the pointer flicker off it.
    addHitRegion(hitId, rect(left, 118, right, 354), true);
}

void drawLanguageSheet(SheetSize panel) {
    drawTitle(panel, uiText("langTitle"), 0x26262E);
    drawLanguageCard(0);
    drawLanguageCard(1);
    float barTop = panel.height - 40, barBottom = panel.height - 35;
    fillRect(rect(34, barTop, 74, barBottom), 2.5f, colorFromHex(0xE85050));
    fillRect(rect(80, barTop, 120, barBottom), 2.5f, colorFromHex(0xF2B632));
    fillRect(rect(126, barTop, 166, barBottom), 2.5f, colorFromHex(0x3A9AD6));
    drawText(L"HALDEN GAMES", rect(panel.width - 234, panel.height - 58, panel.width - 34, panel.height - 18), 14, 700,
             colorFromHex(0x8A8A96), End, Centre, false);
}

void drawDoneSheet(SheetSize panel) {
    drawTitle(panel, uiText(doneTitleKey(app.doneKind)), 0x26262E);

    float n = (float)doneBadgeScale(app.frameTime, app.sheetOpenTime);
    float radius = 40 * n;
    fillCircle(82, 160, radius, colorFromHex(0xE0F4F3));
    fillCircle(82, 160, 0.72f * radius, colorFromHex(0x2BB3B1));
    if (n > 0) {
        D2D1_COLOR_F white = colorFromHex(0xFFFFFF);
        drawLine(82 - 13 * n, 160, 82 - 4 * n, 160 + 9 * n, white, 4.5f);
        drawLine(82 - 4 * n, 160 + 9 * n, 82 + 14 * n, 160 - 10 * n, white, 4.5f);
    }

    drawText(doneSheetMessage(app.doneKind, app.doneRepaired), rect(146, 124, panel.width - 34, 158), 20, 700,
             colorFromHex(0x26262E), Start, Centre, false);
    drawPathText(app.gamePath, rect(146, 162, panel.width - 34, 192), 15.5f, 500, colorFromHex(0x17689F));

    fillRect(rect(34, 222, panel.width - 34, 288), 18, colorFromHex(0xFCE8E8));
    fillIconAt(iconHeart, 0.9f, 64, 255, colorFromHex(0xE85050));
    // After a launch that found no unelevated shell, the strip says where to start the game.
    drawText(uiText(app.launchFromSteam ? "doneSteam" : "doneAsk"), rect(88, 222, panel.width - 52, 288), 22, 700, colorFromHex(0xB53333), Start, Centre,
             false);

    drawButtonRow(panel, hitLaunch, "launch", hitExit, "exit");
}

void drawErrorSheet(SheetSize panel) {
    ErrorSheetForm form = errorSheetForm(app.sheetKey);
    bool found = form == ErrorFormFound;
    bool picked = form == ErrorFormPicked;
    // The game's folder is shown as the zip's temporary folder is: where the program was started.
    bool inGame = form == ErrorFormGame;
    bool zip = form == ErrorFormZip || inGame;
    uint32_t accent = found ? 0xF2B632 : 0xE85050;

    drawTitle(panel, uiText(found || picked ? "errPickedTitle" : inGame ? "inGameTitle" : zip ? "zipTitle" : "errTitle"),
              found ? 0xB86E00 : 0xC0392B);

    fillCircle(82, 190, 40, colorFromHex(found ? 0xFDF3DA : 0xFCE8E8));
    fillCircle(82, 190, 29, colorFromHex(accent));
    D2D1_COLOR_F white = colorFromHex(0xFFFFFF);
    if (found) {
        drawText(L"?", rect(53, 159, 111, 217), 36, 800, white, Centre, Centre, false);
    } else {
        drawLine(82, 177, 82, 193, white, 5);
        fillCircle(82, 202, 3, white);
    }

    if (found || picked) {
        drawText(uiText(found ? "foundLead" : "pickedLead"), rect(146, 125, panel.width - 34, 155), 19, 700,
                 colorFromHex(0x26262E), Start, Centre, false);
        D2D1_RECT_F box = rect(146, 165, panel.width - 34, 215);
        fillRect(box, 14, colorFromHex(found ? 0xFFFAEE : 0xFFF5F5));
        strokeRoundRect(box, 14, colorFromHex(found ? 0xF4DFA8 : 0xF3CFCF), 1.3f);
        fillIconAt(iconFolder, 0.8f, 160, 177, colorFromHex(accent, 0.9f));
        drawPathText(found ? app.suggestedPath : app.pickedPath, rect(194, 165, panel.width - 48, 215), 16.5f, 600,
                     colorFromHex(found ? 0x7A5200 : 0xB53333));
        drawText(uiText(found ? "foundAsk" : "pickedHint"), rect(146, 225, panel.width - 34, 255), 16, 500,
                 colorFromHex(0x5F5F6B), Start, Centre, false);
    } else if (zip) {
        drawText(uiText(inGame ? "inGameLead" : "zipLead"), rect(146, 125, panel.width - 34, 155), 19, 700, colorFromHex(0x26262E), Start,
                 Centre, false);
        // A temporary folder's path is long, and its end (the zip's name) is the part that
        // tells the player where this copy came from: it wraps at its backslashes rather than
        // being cut short.
        D2D1_RECT_F box = rect(146, 163, panel.width - 34, 223);
        fillRect(box, 14, colorFromHex(0xFFF5F5));
        strokeRoundRect(box, 14, colorFromHex(0xF3CFCF), 1.3f);
        fillIconAt(iconFolder, 0.8f, 160, 178, colorFromHex(accent, 0.9f));
        D2D1_RECT_F pathBox = rect(194, 166, panel.width - 48, 220);
        renderContext.target->PushAxisAlignedClip(pathBox, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        drawText(pathWithBreaks(app.sheetArg), pathBox, 15, 600, colorFromHex(0xB53333), Start, Centre, true);
        renderContext.target->PopAxisAlignedClip();
        drawText(uiText(inGame ? "inGameHint" : "zipHint"), rect(146, 231, panel.width - 34, 287), 16, 500, colorFromHex(0x5F5F6B), Start,
                 Centre, true);
    } else {
        // The wrapped message is clipped to its box so a long text never runs into the buttons.
        D2D1_RECT_F box = rect(146, 130, panel.width - 34, 250);
        renderContext.target->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        drawText(errorSheetMessage(app.sheetKey, app.sheetArg), box, 19, 600, colorFromHex(0x26262E), Start, Centre,
                 true);
        renderContext.target->PopAxisAlignedClip();
    }

    switch (form) {
        case ErrorFormFound: drawButtonRow(panel, hitUseFound, "useFound", hitForce, "forceHere"); break;
        case ErrorFormPicked: drawButtonRow(panel, hitPickAgain, "pickAgain", hitForce, "forceAnyway"); break;
        case ErrorFormNoPayload:
        case ErrorFormZip:
        case ErrorFormGame:
            drawButton(hitExit, rect(sheetButtonRect(panel, 1, 0)), uiText("exit"), Plain, buttonFont, true,
                       buttonRadius);
            break;
        default: drawButtonRow(panel, hitRetry, "retry", hitBack, "back"); break;
    }
}

}  // namespace

void drawSheet(float w, float h, int sheetId, float alpha) {
    if (!renderContext.target || sheetId < LanguageSheet || sheetId > ErrorSheet) return;
    ID2D1RenderTarget* target = renderContext.target;

    setTransform(D2D1::Matrix3x2F::Identity());
    fillRect(rect(0, 0, w, h), 0, colorFromHex(0xEDEDF2, 0.62f * alpha));
    fillRect(rect(0, 0, w, h), 0, colorFromHex(0x26262E, 0.1f * alpha));
    addHitRegion(hitBackdrop, rect(0, 0, w, h), true);

    SheetSize panel = sheetPanelSize(sheetId);
    SheetPlacement place = sheetPlacement(w, h, panel, alpha);
    setTransform(D2D1::Matrix3x2F(place.zoom, 0, 0, place.zoom, place.dx, place.dy));

    // The whole panel fades as one through a layer.
    ID2D1Layer* layer = nullptr;
    if (SUCCEEDED(target->CreateLayer(nullptr, &layer)) && layer)
        target->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                D2D1::IdentityMatrix(), alpha, nullptr, D2D1_LAYER_OPTIONS_NONE),
                          layer);

    addHitRegion(hitPanel, rect(0, 0, panel.width, panel.height), true);
    drawShadow(rect(0, 0, panel.width, panel.height), 30, 26, 0.16f, 12, 0x1E1E32);
    fillRect(rect(0, 0, panel.width, panel.height), 30, colorFromHex(0xFFFFFF));

    fillRect(rect(0, 0, panel.width, 84), 30, colorFromHex(0xF7F7FA));
    fillRect(rect(0, 54, panel.width, 84), 0, colorFromHex(0xF7F7FA));
    drawLine(0, 84, panel.width, 84, colorFromHex(0xEBEBF0), 1);

    drawShadow(rect(30, 18, 78, 66), 14, 6, 0.1f, 2, 0xE85050);
    fillRect(rect(30, 18, 78, 66), 14, colorFromHex(0xFFFFFF));
    drawMascotFit(false, rect(33, 21, 75, 63), 1);

    if (sheetId != LanguageSheet) drawCloseButton(panel);

    switch (sheetId) {
        case LanguageSheet: drawLanguageSheet(panel); break;
        case DoneSheet: drawDoneSheet(panel); break;
        default: drawErrorSheet(panel); break;
    }

    if (layer) {
        target->PopLayer();
        layer->Release();
    }
}
