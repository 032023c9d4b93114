// Draws the main screen off-screen in each location and install state and checks what it
// registers for the pointer. With VELNARI_SCREEN_SHOTS naming a folder (a Unix path) every
// drawing is also written there as a PNG for looking at.
#include <gtest/gtest.h>
#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/options.h"
#include "install/install_job.h"
#include "render/draw_win32.h"
#include "render/images_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "screens/main_screen_win32.h"
#include "screens/screens.h"

namespace {

constexpr int64_t MiB = 1024ll * 1024;
constexpr int64_t GiB = 1024 * MiB;

std::wstring windowsPathOf(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c; c++) path += *c == '/' ? L'\\' : (wchar_t)(unsigned char)*c;
    return path;
}

ID2D1Bitmap* decodeAsset(const wchar_t* name) {
    const char* dir = std::getenv("VELNARI_ASSETS");
    if (!dir || !*dir) return nullptr;
    std::wstring path = windowsPathOf(dir) + L"\\" + name;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    std::vector<char> data(GetFileSize(f, nullptr));
    DWORD got = 0;
    ReadFile(f, data.data(), (DWORD)data.size(), &got, nullptr);
    CloseHandle(f);
    return decodeImage(data.data(), got);
}

struct Surface {
    IWICBitmap* bitmap = nullptr;
    ID2D1RenderTarget* target = nullptr;
};

Surface makeSurface(UINT w, UINT h) {
    Surface s;
    renderContext.wicFactory->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &s.bitmap);
    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96, 96);
    if (s.bitmap) renderContext.d2dFactory->CreateWicBitmapRenderTarget(s.bitmap, props, &s.target);
    return s;
}

void writePng(IWICBitmap* bitmap, const std::wstring& path) {
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    HRESULT hr = renderContext.wicFactory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr)) hr = renderContext.wicFactory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->WriteSource(bitmap, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    EXPECT_TRUE(SUCCEEDED(hr)) << "writing " << std::string(path.begin(), path.end());
}

class MainScreen : public testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (!renderContext.d2dFactory) createDeviceIndependentResources();
        buildIconGeometries();
    }

    static void TearDownTestSuite() {
        for (ID2D1Bitmap** b : {&imgKeyArt, &imgLogoSc, &imgLogoTc, &imgMascotA, &imgMascotB}) {
            if (*b) (*b)->Release();
            *b = nullptr;
        }
        if (surface.target) surface.target->Release();
        if (surface.bitmap) surface.bitmap->Release();
        surface = Surface{};
    }

    void SetUp() override {
        if (!renderContext.d2dFactory || !renderContext.wicFactory) GTEST_SKIP() << "no drawing device";
        saved = app;
        app = AppState{};
        app.mainFadeInStart = 0;
        app.frameTime = 10;
        app.introFinished = true;
        app.payload.files = {{L"", L"data.xp3", 1288490189}, {L"", L"voice_patch.xp3", 357913941}};
        app.payload.totalBytes = 1288490189 + 357913941;
        app.gamePath = L"D:\\SteamLibrary\\steamapps\\common\\Velnari";
        app.locationState = Found;
        app.freeBytes = 183 * GiB;
        app.diskTotalBytes = 476 * GiB;
        app.existingBytes = 0;
    }

    void TearDown() override {
        app = saved;
    }

    // One frame of the main screen (backdrop, interface, front fish) on a w x h picture.
    std::vector<int> draw(const char* name, UINT w = 0, UINT h = 0) {
        if (w == 0) {
            bool full = std::getenv("VELNARI_SCREEN_SHOTS") != nullptr;
            w = full ? 1920 : 640;
            h = full ? 1080 : 360;
        }
        if (!surface.target || surfaceW != w || surfaceH != h) {
            // Pictures belong to their target: decode them again for a new one.
            if (surface.target) surface.target->Release();
            if (surface.bitmap) surface.bitmap->Release();
            surface = makeSurface(w, h);
            surfaceW = w;
            surfaceH = h;
            EXPECT_NE(surface.target, nullptr);
            if (!surface.target) return {};
            bindTargetResources(surface.target);
            for (ID2D1Bitmap** b : {&imgKeyArt, &imgLogoSc, &imgLogoTc, &imgMascotA, &imgMascotB}) {
                if (*b) (*b)->Release();
                *b = nullptr;
            }
            imgKeyArt = decodeAsset(L"keyart.jpg");
            imgLogoSc = decodeAsset(L"logo_sc.png");
            imgLogoTc = decodeAsset(L"logo_tc.png");
            imgMascotA = decodeAsset(L"cat_a.png");
            imgMascotB = decodeAsset(L"cat_b.png");
        }
        if (app.uiLanguage != textLanguage) resetTextCache();  // fonts differ by language
        textLanguage = app.uiLanguage;

        app.hitRegions.clear();
        surface.target->BeginDraw();
        surface.target->Clear(D2D1::ColorF(0.9607843f, 0.9607843f, 0.9725490f, 1));
        drawBackdrop((float)w, (float)h, 1);
        drawMainUi((float)w, (float)h, 1);
        if (app.mainFadeInStart >= 0) drawDriftingFish((float)w, (float)h, app.frameTime * 1.15, 0.42f, 10, 7, 0.75f);
        EXPECT_EQ(surface.target->EndDraw(), S_OK);

        if (const char* dir = std::getenv("VELNARI_SCREEN_SHOTS")) {
            std::string file = std::string(name) + (app.uiLanguage == Traditional ? "_tc_" : "_sc_") +
                               std::to_string(w) + "x" + std::to_string(h) + ".png";
            writePng(surface.bitmap, windowsPathOf(dir) + L"\\" + std::wstring(file.begin(), file.end()));
        }
        std::vector<int> ids;
        for (const HitRegion& r : app.hitRegions) ids.push_back(r.enabled ? r.hitId : -r.hitId);
        return ids;
    }

    // The regions of one state. Software drawing under Wine is slow, so a plain test run
    // draws a small picture; when pictures are wanted, every state is drawn in both
    // languages at 1920 x 1080 and 1280 x 720, and the regions must agree.
    std::vector<int> drawAll(const char* name) {
        if (!std::getenv("VELNARI_SCREEN_SHOTS")) return draw(name);
        std::vector<int> first;
        for (UiLanguage language : {Simplified, Traditional}) {
            app.uiLanguage = language;
            for (UINT w : {1920u, 1280u}) {
                double shown = app.shownFraction;
                std::vector<int> ids = draw(name, w, w * 9 / 16);
                app.shownFraction = shown;
                if (first.empty()) first = ids;
                EXPECT_EQ(ids, first) << name << " " << w;
            }
        }
        app.uiLanguage = Simplified;
        return first;
    }

    AppState saved;
    static Surface surface;
    static UINT surfaceW, surfaceH;
    static UiLanguage textLanguage;
};

Surface MainScreen::surface;
UINT MainScreen::surfaceW = 0, MainScreen::surfaceH = 0;
UiLanguage MainScreen::textLanguage = Simplified;

// Disabled regions are listed negated.
TEST_F(MainScreen, HitRegionsFollowTheLocationState) {
    EXPECT_EQ(drawAll("found"), (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));

    app.locationState = Picked;
    app.gamePath = L"C:\\Users\\Player\\Downloads\\a folder with a rather long name that has to be cut with an "
                   L"ellipsis before the buttons\\Velnari";
    EXPECT_EQ(drawAll("picked"), (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));

    app.locationState = Forced;
    app.gamePath = L"E:\\Games\\Velnari";
    app.patchInstalled = true;
    app.existingBytes = app.payload.totalBytes;
    app.freeBytes = 20 * MiB;  // too little room: the third figure turns red
    EXPECT_EQ(drawAll("forced"), (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
    app.patchInstalled = false;
    app.existingBytes = 0;
    app.freeBytes = 183 * GiB;

    app.locationState = Detecting;
    app.detectionRunning = true;
    app.gamePath.clear();
    app.freeBytes = -1;
    app.diskTotalBytes = -1;
    EXPECT_EQ(drawAll("detecting"), (std::vector<int>{1, 2, 3, 4, 5, -6, -8}));
    app.detectionRunning = false;

    app.locationState = NotFound;
    EXPECT_EQ(drawAll("notfound"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, -8}));

    app.locationState = Invalid;
    app.gamePath = L"C:\\Games";
    EXPECT_EQ(drawAll("invalid"), (std::vector<int>{1, 2, 3, 4, 5, 6, -8}));

    app.locationState = Found;
    app.gamePath = L"D:\\SteamLibrary\\steamapps\\common\\Velnari";
    app.payload = Payload{};
    app.freeBytes = 183 * GiB;
    app.diskTotalBytes = 476 * GiB;
    EXPECT_EQ(drawAll("nopayload"), (std::vector<int>{1, 2, 3, 4, 5, 6, -8}));
}

TEST_F(MainScreen, InstallingShowsCancelUntilSuccess) {
    InstallJob job;
    job.totalBytes = app.payload.totalBytes;
    job.writeTotalBytes = app.payload.totalBytes;
    job.phase = InstallWriting;
    job.bytesDone = (int64_t)(app.payload.totalBytes * 0.63);
    app.installJob = &job;
    app.installPhase = 1;
    // As the poll leaves the state: the panel draws what the poll decided, never the job itself.
    app.stepBytes = job.totalBytes;
    app.stepFraction = 0.63;
    app.shownFraction = 0.63;
    app.bytesPerSecond = 432013312;
    EXPECT_EQ(drawAll("installing"), (std::vector<int>{1, 2, 3, 4, -5, -6, 9}));
    EXPECT_EQ(app.shownFraction, 0.63);  // drawing eases nothing

    // A success the poll has not seen yet still shows the cancel link.
    job.bytesDone = job.totalBytes;
    job.result = 1;
    EXPECT_EQ(draw("success-unseen"), (std::vector<int>{1, 2, 3, 4, -5, -6, 9}));
    app.stepFraction = 1;
    app.shownFraction = 1;
    app.completionTime = app.frameTime;
    EXPECT_EQ(drawAll("complete"), (std::vector<int>{1, 2, 3, 4, -5, -6}));
    app.completionTime = -1;
    app.installJob = nullptr;
}

TEST_F(MainScreen, EntranceDrawsOnlyTheGroupsThatHaveStarted) {
    app.frameTime = 0.15;  // the header is fading in, the cards have not started
    EXPECT_EQ(draw("entrance"), (std::vector<int>{1, 2, 3, 4}));
    app.frameTime = 0.6;
    EXPECT_EQ(draw("entrance_mid"), (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
    app.mainFadeInStart = -1;  // waiting for the language: only the framed key art
    EXPECT_EQ(draw("keyart"), std::vector<int>{});
}

TEST_F(MainScreen, CachedLayerIsRedrawnOnlyWhenSomethingChanges) {
    draw("cache");  // binds the picture's target
    auto redrawsOver = [&](int frames) {
        int before = mainUiDrawCount;
        for (int i = 0; i < frames; i++) {
            app.frameTime += 1.0 / 60;
            EXPECT_EQ(drawFrame(640, 360), S_OK);
        }
        return mainUiDrawCount - before;
    };
    layerDirty = true;
    EXPECT_EQ(redrawsOver(5), 1);  // settled, nothing hovered: drawn once, then copied
    EXPECT_EQ(app.hitRegions.size(), 7u);  // the copy still answers the pointer

    layerDirty = true;
    EXPECT_EQ(redrawsOver(3), 1);

    app.locationState = Detecting;  // the chip's dot pulses
    EXPECT_EQ(redrawsOver(3), 3);
    app.locationState = Found;
    layerDirty = true;

    app.hoveredId = 8;  // easing towards the hover look
    app.hoverAmount[8] = 0.5f;
    EXPECT_EQ(redrawsOver(3), 3);
    app.hoverAmount[8] = 1.0f;  // settled on the hover look: the copy serves again
    EXPECT_EQ(redrawsOver(3), 0);
    app.hoveredId = 0;
    app.hoverAmount[8] = 0;
    // The layer belongs to this test's picture, which the suite releases.
    if (layerTarget) layerTarget->Release();
    layerTarget = nullptr;
}

TEST_F(MainScreen, HitRegionsUseTheCanvasMapping) {
    draw("found", 1280, 720);
    ASSERT_FALSE(app.hitRegions.empty());
    const HitRegion& header = app.hitRegions[0];
    EXPECT_NEAR(header.transform.m11, 2.0f / 3, 1e-5);
    EXPECT_NEAR(header.transform.m22, 2.0f / 3, 1e-5);
    EXPECT_NEAR(header.transform.dx, 0, 1e-4);
    EXPECT_NEAR(header.transform.dy, 0, 1e-4);
    // A wider window centres the canvas with side bars.
    draw("wide", 1280, 540);
    ASSERT_FALSE(app.hitRegions.empty());
    EXPECT_NEAR(app.hitRegions[0].transform.m11, 0.5, 1e-5);
    EXPECT_NEAR(app.hitRegions[0].transform.dx, 160, 1e-3);
}

// Without the shared brush (it could not be made for this target) every painter draws
// nothing instead of calling through a null brush: the ring, the dots and the dashed tile too.
TEST_F(MainScreen, MissingSharedBrushDrawsNothingAndDoesNotCrash) {
    draw("found", 640, 360);
    ID2D1SolidColorBrush* brush = renderContext.brush;
    renderContext.brush = nullptr;
    app.installPhase = 1;  // the ring and its dots
    InstallJob job;
    job.totalBytes = app.payload.totalBytes;
    job.bytesDone = app.payload.totalBytes / 3;
    app.installJob = &job;
    app.shownFraction = 0.33;
    for (int i = 0; i < 2; ++i) draw(i == 0 ? "installing" : "summary");
    app.installJob = nullptr;
    app.installPhase = 0;
    renderContext.brush = brush;
}

}  // namespace
