// The intro film on its near-white veil, and the cross-fade into the main screen.
#include <windows.h>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render_context_win32.h"
#include "screens/intro_format.h"
#include "screens/screens.h"
#include "screens/sheet_motion.h"

namespace {

constexpr int hitIntroSurface = 23;

// Decodes frame i into introFrameBitmap. A frame that fails keeps the previous picture and is
// tried again on the next drawn frame.
void showFilmFrame(int index) {
    if (index == app.introShownFrame || !app.introResource) return;
    IntroFilm film;
    film.data = app.introResource;
    film.size = app.introResourceSize;
    film.frameCount = app.introFrameCount;
    film.fps = app.introFps;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!introFrameBytes(film, index, &bytes, &length)) return;
    ID2D1Bitmap* bitmap = decodeImage(bytes, length);
    if (!bitmap) return;
    if (introFrameBitmap) introFrameBitmap->Release();
    introFrameBitmap = bitmap;
    app.introShownFrame = index;
}

}  // namespace

void drawIntro(float w, float h) {
    double fade = introFadeProgress(app.frameTime, app.introFadeOutStart);
    if (app.introFadeOutStart >= 0 && app.frameTime - app.introFadeOutStart > 0) {
        drawMainLayer(w, h, 1.0f);
        if (app.activeSheet != NoSheet)
            drawSheet(w, h, app.activeSheet, (float)introSheetAlpha(app.frameTime, app.sheetOpenTime));
    }

    setTransform(D2D1::Matrix3x2F::Identity());
    fillRect(D2D1::RectF(0, 0, w, h), 0, colorFromHex(0xFDFDFD, (float)(1 - fade)));

    showFilmFrame(introFrameIndex(app.frameTime, app.introStart, app.introFps, app.introFrameCount));
    if (introFrameBitmap) drawBitmapFit(introFrameBitmap, D2D1::RectF(0, 0, w, h), (float)(1 - fade), false, 0.5f);

    if (fade >= 1) {
        app.introFinished = true;
        layerDirty = true;
    }

    setTransform(D2D1::Matrix3x2F::Identity());
    addHitRegion(hitIntroSurface, D2D1::RectF(0, 0, w, h), true);
}
