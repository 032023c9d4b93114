// Placeholder toolkit so screens can be written and linked before the real one lands.
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "render/text_win32.h"

RenderContext renderContext;
ID2D1HwndRenderTarget* windowTarget = nullptr;
ID2D1BitmapRenderTarget* layerTarget = nullptr;
bool layerSheetBaked = false;
bool targetLost = false;
std::vector<HitRegion> layerHitRegions;
bool screenshotMode = false;

void bindTargetResources(ID2D1RenderTarget*) {}
HRESULT drawFrame(float, float) { return S_OK; }
void drawMainLayer(float, float, float) {}

D2D1_COLOR_F colorFromHex(uint32_t rgb, float alpha) {
    return D2D1::ColorF(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}
void setTransform(const D2D1_MATRIX_3X2_F&) {}
void fillRect(const D2D1_RECT_F&, float, const D2D1_COLOR_F&) {}
void fillRectWithBrush(const D2D1_RECT_F&, float, ID2D1Brush*) {}
void strokeRoundRect(const D2D1_RECT_F&, float, const D2D1_COLOR_F&, float) {}
void drawLine(float, float, float, float, const D2D1_COLOR_F&, float) {}
void drawShadow(const D2D1_RECT_F&, float, float, float, float, uint32_t) {}
void drawBitmap(ID2D1Bitmap*, const D2D1_RECT_F&, float) {}
void drawBitmapFit(ID2D1Bitmap*, const D2D1_RECT_F&, float, bool, float) {}
ID2D1PathGeometry* makePolygon(const D2D1_POINT_2F*, int, bool) { return nullptr; }
ID2D1PathGeometry* makePathGeometry(const std::function<void(ID2D1GeometrySink*)>&) { return nullptr; }
ID2D1LinearGradientBrush* getGradientBrush(const char*, D2D1_POINT_2F, D2D1_POINT_2F, const D2D1_GRADIENT_STOP*, int) {
    return nullptr;
}
void fillGeometry(ID2D1Geometry*, const D2D1_COLOR_F&) {}
void strokeGeometry(ID2D1Geometry*, const D2D1_COLOR_F&, float) {}
void addHitRegion(int, const D2D1_RECT_F&, bool) {}
float hoverOf(int) { return 0; }
void drawButton(int, const D2D1_RECT_F&, const std::wstring&, int, float, bool, float) {}
void drawIconButton(int, const D2D1_RECT_F&, const std::function<void(float, float, D2D1_COLOR_F)>&) {}
ID2D1PathGeometry* iconFish = nullptr;
ID2D1PathGeometry* iconHeart = nullptr;
ID2D1PathGeometry* iconSpade = nullptr;
ID2D1PathGeometry* iconFolder = nullptr;
ID2D1PathGeometry* iconWarning = nullptr;

void chooseFontFamilies() {}
IDWriteTextFormat* getTextFormat(float, int) { return nullptr; }
IDWriteTextLayout* getTextLayout(const std::wstring&, float, int, float, float, int, int, bool) { return nullptr; }
void drawText(const std::wstring&, const D2D1_RECT_F&, float, int, const D2D1_COLOR_F&, int, int, bool) {}
float measureTextWidth(const std::wstring&, float, int) { return 0; }
float measureTextHeight(const std::wstring&, float, int, float) { return 0; }

ID2D1Bitmap* decodeImage(const void*, size_t) { return nullptr; }
void loadImageResources() {}
ID2D1Bitmap* imgKeyArt = nullptr;
ID2D1Bitmap* imgLogoSc = nullptr;
ID2D1Bitmap* imgLogoTc = nullptr;
ID2D1Bitmap* imgBanner = nullptr;
ID2D1Bitmap* imgMascotA = nullptr;
ID2D1Bitmap* imgMascotB = nullptr;
ID2D1Bitmap* introFrameBitmap = nullptr;
