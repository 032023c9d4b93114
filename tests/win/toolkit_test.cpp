// Drawing toolkit, text and images on an off-screen WIC target: what reaches the pixels, the
// hit regions the widgets register, and the text caches.
#include <gtest/gtest.h>
#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "render/text_win32.h"

namespace {

// One COM apartment and the device-independent resources for the whole program.
bool deviceReady() {
    static bool ready = [] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (!renderContext.d2dFactory && !createDeviceIndependentResources()) return false;
        buildIconGeometries();
        return true;
    }();
    return ready;
}

struct Canvas {
    IWICBitmap* pixels = nullptr;
    ID2D1RenderTarget* target = nullptr;
    UINT width, height;

    Canvas(UINT w, UINT h) : width(w), height(h) {
        renderContext.wicFactory->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &pixels);
        D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
            96, 96);
        renderContext.d2dFactory->CreateWicBitmapRenderTarget(pixels, props, &target);
        bindTargetResources(target);
        app.hitRegions.clear();
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0.9607843f, 0.9607843f, 0.9725490f, 1));
        setTransform(D2D1::Matrix3x2F::Identity());
    }
    ~Canvas() {
        bindTargetResources(nullptr);
        if (target) target->Release();
        if (pixels) pixels->Release();
    }
    HRESULT finish() { return target->EndDraw(); }

    // BGRA of one pixel (premultiplied; the canvas is opaque).
    unsigned pixel(UINT x, UINT y) {
        WICRect rect = {(INT)x, (INT)y, 1, 1};
        unsigned value = 0;
        pixels->CopyPixels(&rect, 4, 4, (BYTE*)&value);
        return value;
    }

    // Written where VELNARI_SHOT_DIR points (a Windows path), for looking at by eye.
    void save(const wchar_t* name) {
        const wchar_t* dir = _wgetenv(L"VELNARI_SHOT_DIR");
        if (!dir || !*dir) return;
        std::wstring path = std::wstring(dir) + L"\\" + name;
        IWICStream* stream = nullptr;
        IWICBitmapEncoder* encoder = nullptr;
        IWICBitmapFrameEncode* frame = nullptr;
        renderContext.wicFactory->CreateStream(&stream);
        stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
        renderContext.wicFactory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
        encoder->Initialize(stream, WICBitmapEncoderNoCache);
        encoder->CreateNewFrame(&frame, nullptr);
        frame->Initialize(nullptr);
        frame->WriteSource(pixels, nullptr);
        frame->Commit();
        encoder->Commit();
        frame->Release();
        encoder->Release();
        stream->Release();
    }
};

int red(unsigned bgra) { return (bgra >> 16) & 0xFF; }
int green(unsigned bgra) { return (bgra >> 8) & 0xFF; }
int blue(unsigned bgra) { return bgra & 0xFF; }

class Toolkit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(deviceReady());
        app.hoverAmount.clear();
        app.hoveredId = 0;
        app.pressedId = 0;
        app.uiLanguage = Simplified;
    }
};

const wchar_t* const installLabel = L"\u5F00\u59CB\u5B89\u88C5";  // 开始安装

TEST_F(Toolkit, FontsComeFromThePreferenceLists) {
    // Set-up installs the Noto CJK fonts; none of the Microsoft families exist under Wine.
    EXPECT_EQ(renderContext.fontFamilySc, L"Noto Sans CJK SC");
    EXPECT_EQ(renderContext.fontFamilyTc, L"Noto Sans CJK TC");
}

TEST_F(Toolkit, ButtonsInEveryStyleAndState) {
    Canvas c(760, 420);
    const wchar_t* styleNames[] = {L"Primary", L"Soft", L"Outline", L"Plain"};
    // Rows: rest, hover, pressed, disabled.
    for (int style = 0; style < 4; ++style) {
        for (int row = 0; row < 4; ++row) {
            int id = 1 + style * 4 + row;
            float x = 20 + style * 185.0f, y = 20 + row * 80.0f;
            if (row == 1) app.hoverAmount[id] = 1;
            if (row == 2) {
                app.hoverAmount[id] = 1;
                app.pressedId = app.hoveredId = id;
            }
            std::wstring label = row == 0 && style == 3 ? std::wstring(styleNames[style]) + L" " + installLabel +
                                                              L"\u2014\u8FD9\u4E2A\u6807\u7B7E\u592A\u957F\u4E86"
                                                        : installLabel;
            drawButton(id, D2D1::RectF(x, y, x + 165, y + 52), label, style, 18, row != 3, 12);
        }
    }
    ASSERT_EQ(c.finish(), S_OK);
    c.save(L"toolkit-buttons.png");

    // Primary at rest is brand red in the middle of a label-free spot; pressed is the deep shade.
    unsigned rest = c.pixel(28, 46);
    EXPECT_NEAR(red(rest), 0xE8, 3);
    EXPECT_NEAR(green(rest), 0x50, 3);
    unsigned pressed = c.pixel(28, 206);
    EXPECT_NEAR(red(pressed), 0xD4, 3);
    EXPECT_NEAR(green(pressed), 0x3F, 3);
    // Disabled Primary is the red at 0.45 over the background: much lighter.
    unsigned disabled = c.pixel(28, 286);
    EXPECT_GT(green(disabled), 0x90);

    // Every button registered its rect as given (a pressed face moves, its region does not).
    ASSERT_EQ(app.hitRegions.size(), 16u);
    const HitRegion& pressedRegion = app.hitRegions[2];
    EXPECT_EQ(pressedRegion.hitId, 3);
    EXPECT_FLOAT_EQ(pressedRegion.rect.top, 180);
    EXPECT_FALSE(app.hitRegions[3].enabled);
    EXPECT_TRUE(app.hitRegions[0].enabled);
}

TEST_F(Toolkit, PressedButtonDraggedAwayLooksUnpressed) {
    Canvas c(200, 80);
    app.pressedId = 5;
    app.hoveredId = 0;
    drawButton(5, D2D1::RectF(10, 10, 190, 60), L"", Primary, 18, true, 0);
    ASSERT_EQ(c.finish(), S_OK);
    // Unpressed: the face starts at y = 10, so row 10 is red and the fill is the rest shade.
    EXPECT_NEAR(red(c.pixel(100, 10)), 0xE8, 3);
    EXPECT_NEAR(green(c.pixel(100, 30)), 0x50, 3);
}

TEST_F(Toolkit, IconsTextAndRegionsUnderATransform) {
    Canvas c(640, 300);
    // Icon buttons with each icon, at 1.5x scale and shifted, as screens place them.
    ID2D1PathGeometry* icons[] = {iconFish, iconHeart, iconSpade, iconFolder, iconWarning};
    for (ID2D1PathGeometry* icon : icons) ASSERT_NE(icon, nullptr);
    D2D1_MATRIX_3X2_F base = D2D1::Matrix3x2F::Scale(1.5f, 1.5f) * D2D1::Matrix3x2F::Translation(10, 10);
    setTransform(base);
    app.hoverAmount[20] = 1;
    for (int i = 0; i < 5; ++i) {
        float x = 8 + i * 78.0f;
        drawIconButton(20 + i, D2D1::RectF(x, 8, x + 64, 72), [&](float cx, float cy, D2D1_COLOR_F colour) {
            // Fish, heart and spade are centred on the origin-ish; folder and warning sit in a 28 box.
            bool boxed = i >= 3;
            float ox = boxed ? cx - 14 : (i == 0 ? cx - 11.5f : cx);
            float oy = boxed ? cy - 14 : cy;
            setTransform(D2D1::Matrix3x2F::Translation(ox, oy) * base);
            fillGeometry(icons[i], colour);
            setTransform(base);
        });
    }
    ASSERT_EQ(app.hitRegions.size(), 5u);
    EXPECT_FLOAT_EQ(app.hitRegions[1].transform.m11, 1.5f);
    EXPECT_FLOAT_EQ(app.hitRegions[1].transform.dx, 10);

    setTransform(D2D1::Matrix3x2F::Identity());
    // Chinese text in both languages, a clipped wrap and a trimmed single line.
    drawText(L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B \u8865\u4E01\u5B89\u88C5\u7A0B\u5E8F",
             D2D1::RectF(10, 130, 630, 170), 26, 700, colorFromHex(0x26262E), 0, 1, false);
    app.uiLanguage = Traditional;
    drawText(L"\u7D19\u71C8\u7C60\u8207\u767D\u8C93 \u88DC\u4E01\u5B89\u88DD\u7A0B\u5F0F",
             D2D1::RectF(10, 170, 630, 210), 26, 700, colorFromHex(0xE85050), 0, 1, false);
    app.uiLanguage = Simplified;
    drawText(L"\u8FD9\u662F\u4E00\u6BB5\u5F88\u957F\u7684\u6587\u5B57\uFF0C\u653E\u4E0D\u8FDB\u8FD9\u4E2A\u6846\u91CC\uFF0C"
             L"\u6240\u4EE5\u7ED3\u5C3E\u5E94\u8BE5\u662F\u7701\u7565\u53F7",
             D2D1::RectF(10, 215, 330, 245), 18, 500, colorFromHex(0x5F5F6B), 0, 1, false);
    strokeRoundRect(D2D1::RectF(10, 215, 330, 245), 0, colorFromHex(0xC0392B, 0.5f), 1);
    drawShadow(D2D1::RectF(360, 220, 600, 280), 14, 16, 0.4f, 6, 0x1E1E32);
    fillRect(D2D1::RectF(360, 220, 600, 280), 14, colorFromHex(0xFFFFFF));
    drawLine(380, 250, 580, 250, colorFromHex(0xE85050), 2);
    ASSERT_EQ(c.finish(), S_OK);
    c.save(L"toolkit-icons-text.png");

    // The warning triangle of the last button (its box centred on (352, 40)) is dark inside.
    unsigned icon = c.pixel((UINT)(10 + 1.5f * 352), (UINT)(10 + 1.5f * 44));
    EXPECT_LT(red(icon), 0x80);
    // Traditional title is drawn in red somewhere along its line.
    bool anyRed = false;
    for (UINT x = 12; x < 300 && !anyRed; ++x)
        for (UINT y = 175; y < 205 && !anyRed; ++y) {
            unsigned p = c.pixel(x, y);
            anyRed = red(p) > 0xC0 && green(p) < 0x90;
        }
    EXPECT_TRUE(anyRed);
}

TEST_F(Toolkit, GradientBrushesAreCachedByNameAndDroppedWithTheTarget) {
    Canvas c(100, 20);
    D2D1_GRADIENT_STOP stops[] = {{0, colorFromHex(0xE85050)}, {1, colorFromHex(0x3A7BD5)}};
    ID2D1LinearGradientBrush* first = getGradientBrush("bar", D2D1::Point2F(0, 0), D2D1::Point2F(100, 0), stops, 2);
    ASSERT_NE(first, nullptr);
    ID2D1LinearGradientBrush* again = getGradientBrush("bar", D2D1::Point2F(0, 0), D2D1::Point2F(50, 0), stops, 1);
    EXPECT_EQ(first, again);
    EXPECT_FLOAT_EQ(again->GetEndPoint().x, 50);
    fillRectWithBrush(D2D1::RectF(0, 0, 100, 20), 0, again);
    ASSERT_EQ(c.finish(), S_OK);
    EXPECT_NEAR(blue(c.pixel(90, 10)), 0xD5, 3);  // clamped beyond the end point
    EXPECT_NEAR(red(c.pixel(1, 10)), 0xE8, 6);
    bindTargetResources(c.target);
    EXPECT_TRUE(renderContext.gradientBrushes.empty());
}

TEST_F(Toolkit, TextLayoutCacheKeysAndPurge) {
    resetTextCache();
    IDWriteTextLayout* a = getTextLayout(installLabel, 18, 600, 199.6f, 48, 1, 1, false);
    IDWriteTextLayout* b = getTextLayout(installLabel, 18, 600, 200.4f, 48, 1, 1, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(b->GetMaxWidth(), 199.6f);  // laid out at the first width
    EXPECT_EQ(renderContext.textLayouts.size(), 1u);
    // The language is part of the key, and the other language's family is used.
    app.uiLanguage = Traditional;
    IDWriteTextLayout* tc = getTextLayout(installLabel, 18, 600, 200, 48, 1, 1, false);
    ASSERT_NE(tc, a);
    WCHAR family[64] = {};
    tc->GetFontFamilyName(0, family, 64);
    EXPECT_EQ(std::wstring(family), renderContext.fontFamilyTc);
    app.uiLanguage = Simplified;

    resetTextCache();
    for (int i = 0; i < 601; ++i) ASSERT_NE(getTextLayout(std::to_wstring(i), 14, 500, 100, 20, 0, 0, false), nullptr);
    EXPECT_EQ(renderContext.textLayouts.size(), 601u);  // the 601st is still cached
    getTextLayout(L"one more", 14, 500, 100, 20, 0, 0, false);
    EXPECT_EQ(renderContext.textLayouts.size(), 1u);     // the 602nd purged first
    // A cache hit never purges.
    getTextLayout(L"one more", 14, 500, 100, 20, 0, 0, false);
    EXPECT_EQ(renderContext.textLayouts.size(), 1u);
    resetTextCache();
    EXPECT_TRUE(renderContext.textLayouts.empty());
}

TEST_F(Toolkit, MeasuringText) {
    float one = measureTextWidth(L"\u5B89", 20, 600);
    float two = measureTextWidth(L"\u5B89\u5B89", 20, 600);
    EXPECT_GT(one, 10);
    EXPECT_NEAR(two, 2 * one, 0.5f);
    EXPECT_GT(measureTextWidth(L"a  ", 20, 600), measureTextWidth(L"a", 20, 600));  // trailing spaces count
    float line = measureTextHeight(L"\u5B89", 20, 500, 400);
    EXPECT_NEAR(line, 30, 0.5f);  // one line at the 1.5 x size pitch
    float wrapped = measureTextHeight(std::wstring(40, L'\u5B89'), 20, 500, 200);
    EXPECT_GT(wrapped, 3 * line - 1);
    EXPECT_EQ(measureTextWidth(L"x", 0, 600), 0);  // no format for a zero size
}

TEST_F(Toolkit, DecodesPicturesFromMemoryAndSkipsBadOnes) {
    Canvas c(64, 64);
    // A 2 x 1 PNG made here with WIC, decoded back through the memory path.
    IWICBitmap* source = nullptr;
    unsigned pixels[2] = {0xFFE85050u, 0x80000000u};
    ASSERT_EQ(renderContext.wicFactory->CreateBitmapFromMemory(2, 1, GUID_WICPixelFormat32bppBGRA, 8, 8,
                                                               (BYTE*)pixels, &source),
              S_OK);
    IStream* memory = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &memory);
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    renderContext.wicFactory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    encoder->Initialize(memory, WICBitmapEncoderNoCache);
    encoder->CreateNewFrame(&frame, nullptr);
    frame->Initialize(nullptr);
    frame->WriteSource(source, nullptr);
    frame->Commit();
    encoder->Commit();
    HGLOBAL global = nullptr;
    GetHGlobalFromStream(memory, &global);
    std::vector<unsigned char> png((unsigned char*)GlobalLock(global),
                                   (unsigned char*)GlobalLock(global) + GlobalSize(global));
    GlobalUnlock(global);
    GlobalUnlock(global);

    ID2D1Bitmap* bitmap = decodeImage(png.data(), png.size());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelSize().width, 2u);
    EXPECT_EQ(bitmap->GetPixelFormat().alphaMode, D2D1_ALPHA_MODE_PREMULTIPLIED);
    drawBitmap(bitmap, D2D1::RectF(0, 0, 64, 64), 1);
    drawBitmap(nullptr, D2D1::RectF(0, 0, 64, 64), 1);           // skipped
    drawBitmapFit(nullptr, D2D1::RectF(0, 0, 64, 64), 1, true, 0);  // skipped
    ASSERT_EQ(c.finish(), S_OK);
    EXPECT_NEAR(red(c.pixel(5, 32)), 0xE8, 8);
    bitmap->Release();

    std::vector<unsigned char> corrupt = png;
    corrupt.resize(corrupt.size() / 2);
    EXPECT_EQ(decodeImage(corrupt.data(), corrupt.size()), nullptr);
    const char junk[] = "not a picture at all";
    EXPECT_EQ(decodeImage(junk, sizeof junk), nullptr);
    EXPECT_EQ(decodeImage(nullptr, 0), nullptr);
    // Without a target nothing can be made.
    bindTargetResources(nullptr);
    EXPECT_EQ(decodeImage(png.data(), png.size()), nullptr);
    bindTargetResources(c.target);

    frame->Release();
    encoder->Release();
    memory->Release();
    source->Release();
}

}  // namespace
