// The frame pipeline on a real window: target creation, the cached layer and its hit regions,
// resizing, zero-sized clients, closing sheets and recovery after device loss.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/platform.h"
#include "render/images_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "tests/win/file_fixture.h"
#include "tests/win/settle_window.h"

namespace {

// The drawing factories serve every suite of this program; releasing them before the process
// ends lets Wine's GL device stop in order rather than in the exit handlers.
class DrawingFactories : public testing::Environment {
    void TearDown() override { releaseDeviceIndependentResources(); }
};
testing::Environment* const drawingFactories = testing::AddGlobalTestEnvironment(new DrawingFactories);

class Pipeline : public testing::Test {
protected:
    HWND window = nullptr;

    void SetUp() override {
        static bool ready = [] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            if (!renderContext.d2dFactory && !createDeviceIndependentResources()) return false;
            return registerWindowClass(L"VelnariPipelineTest");
        }();
        ASSERT_TRUE(ready);
        app = AppState{};
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        app.clockFrequency = v.QuadPart;
        QueryPerformanceCounter(&v);
        // The clock starts 10 s back: negative times mean "never", and a test may need a moment
        // that lies seconds in the past.
        app.clockStart = v.QuadPart - 10 * app.clockFrequency;
        // Above the minimum window size, which the window procedure enforces.
        RECT frame = {0, 0, 1000, 600};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        window = CreateWindowExW(0, L"VelnariPipelineTest", L"pipeline", WS_OVERLAPPEDWINDOW, 50, 50,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        app.mainWindow = window;
        ShowWindow(window, SW_SHOWNORMAL);
        settleWindow(window);
        // A settled main screen, the game found.
        app.introFinished = true;
        app.locationState = Found;
        layerDirty = true;
    }
    void TearDown() override {
        discardDeviceResources();
        if (IsWindow(window)) DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        app = AppState{};
        layerHitRegions.clear();
    }
    // Frames until the target exists (the first one right after the display starts may fail).
    void firstFrame() {
        for (int i = 0; i < 20 && !windowTarget; ++i) {
            renderFrame();
            if (!windowTarget) Sleep(50);
        }
        ASSERT_NE(windowTarget, nullptr);
    }
};

TEST_F(Pipeline, FirstFrameBuildsTheTargetAndTheLayer) {
    firstFrame();
    EXPECT_EQ(renderContext.target, windowTarget);
    EXPECT_NE(renderContext.brush, nullptr);
    EXPECT_EQ(windowTarget->GetPixelSize().width, 1000u);
    ASSERT_NE(layerTarget, nullptr);
    EXPECT_EQ(layerTarget->GetPixelSize().width, 1000u);
    EXPECT_EQ(layerTarget->GetPixelSize().height, 600u);
    EXPECT_FALSE(layerDirty);
    EXPECT_EQ(app.introShownFrame, -1);
    EXPECT_EQ(app.hoverAmount.size(), 23u);
}

TEST_F(Pipeline, AnUnchangedLayerKeepsItsHitRegions) {
    firstFrame();
    renderFrame();
    ASSERT_FALSE(layerDirty);
    // What the layer registered when it was last drawn counts while it is reused.
    HitRegion cached;
    cached.hitId = 99;
    cached.rect = {10, 10, 50, 50};
    layerHitRegions = {cached};
    renderFrame();
    ASSERT_FALSE(app.hitRegions.empty());
    EXPECT_EQ(app.hitRegions.front().hitId, 99);
    // A redraw replaces them with what is drawn now.
    layerDirty = true;
    renderFrame();
    EXPECT_TRUE(layerHitRegions.empty() || layerHitRegions.front().hitId != 99);
    // So does anything that moves: a press keeps the layer redrawing.
    layerHitRegions = {cached};
    app.pressedId = 8;
    renderFrame();
    EXPECT_TRUE(layerHitRegions.empty() || layerHitRegions.front().hitId != 99);
}

TEST_F(Pipeline, ResizingReplacesTheLayerAndAZeroClientDrawsNothing) {
    firstFrame();
    RECT frame = {0, 0, 1200, 700};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    settleWindow(window);
    renderFrame();
    EXPECT_EQ(windowTarget->GetPixelSize().width, 1200u);
    ASSERT_NE(layerTarget, nullptr);
    EXPECT_EQ(layerTarget->GetPixelSize().width, 1200u);
    EXPECT_EQ(layerTarget->GetPixelSize().height, 700u);

    ShowWindow(window, SW_MINIMIZE);
    RECT client;
    GetClientRect(window, &client);
    if (client.right == 0 || client.bottom == 0) {
        app.frameTime = -5;
        renderFrame();
        EXPECT_EQ(app.frameTime, -5);  // the clock was not sampled
    }
}

TEST_F(Pipeline, AClosingSheetTakesNoClicksAndEnds) {
    firstFrame();
    // Open, the sheet's backdrop and panel take clicks.
    app.activeSheet = ErrorSheet;
    app.sheetKey = "errGeneric";
    app.sheetOpenTime = clockNow() - 10;
    renderFrame();
    auto has = [](int id) {
        for (const HitRegion& r : app.hitRegions)
            if (r.hitId == id) return true;
        return false;
    };
    EXPECT_TRUE(has(21));
    EXPECT_TRUE(has(22));
    // Closing, it is only a picture. The close lies in the future so that it is still fading
    // however long a frame takes here.
    app.closingSheet = ErrorSheet;
    app.activeSheet = NoSheet;
    app.sheetCloseStart = clockNow() + 60;
    renderFrame();
    EXPECT_GE(app.sheetCloseStart, 0);
    for (const HitRegion& r : app.hitRegions) EXPECT_FALSE(r.hitId >= 10 && r.hitId <= 22) << r.hitId;
    // Once faded out it is gone.
    app.sheetCloseStart = clockNow() - 1;
    renderFrame();
    EXPECT_EQ(app.sheetCloseStart, -1);
}

// The window target may present through a swap chain whose message hook takes Alt+Enter for a
// full screen of its own; only the window procedure's full screen may answer the key, or the
// second Alt+Enter returns to the swap chain's full-screen placement instead of the window.
TEST_F(Pipeline, AltEnterTwiceReturnsToTheWindow) {
    firstFrame();
    RECT before;
    GetWindowRect(window, &before);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    auto altEnter = [&] {
        PostMessageW(window, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001);  // Alt held, first press
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    altEnter();
    ASSERT_TRUE(app.fullscreen);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_POPUP);
    altEnter();
    EXPECT_FALSE(app.fullscreen);
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE), style);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    renderFrame();
    EXPECT_EQ(windowTarget->GetPixelSize().width, 1000u);
}

TEST_F(Pipeline, DeviceLossRebuildsEverythingOnTheNextFrame) {
    const std::wstring path = filefix::tempFile(L"velnari-pipeline.log");
    logPath = path;
    firstFrame();
    app.hoveredId = 3;
    renderFrame();
    float hover = app.hoverAmount[3];
    EXPECT_GT(hover, 0);
    app.introShownFrame = 17;
    discardDeviceResources();
    EXPECT_EQ(windowTarget, nullptr);
    EXPECT_EQ(layerTarget, nullptr);
    EXPECT_EQ(renderContext.target, nullptr);
    EXPECT_EQ(renderContext.brush, nullptr);
    EXPECT_TRUE(renderContext.gradientBrushes.empty());
    EXPECT_TRUE(layerDirty);
    renderFrame();
    ASSERT_NE(windowTarget, nullptr);
    EXPECT_NE(layerTarget, nullptr);
    EXPECT_EQ(app.introShownFrame, -1);    // the intro decodes its frame again
    EXPECT_GT(app.hoverAmount[3], hover);  // hover survives and keeps easing
    logPath.clear();
    const std::string log = filefix::readAll(path);
    ASSERT_FALSE(log.empty()) << "no log written";
    size_t first = log.find("  render target: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("  render target: ", first + 1), std::string::npos);  // made twice
}

// What the window shows, read back through the screen as a user would see it (a 32-bit copy of
// the client area); empty when it cannot be read.
std::vector<uint32_t> shownPixels(HWND window, int& width, int& height) {
    RECT client;
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::vector<uint32_t> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY))
            pixels.assign((uint32_t*)bits, (uint32_t*)bits + (size_t)width * height);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Which of the six pictures are loaded, in one order.
std::vector<bool> picturesLoaded() {
    const ID2D1Bitmap* pictures[] = {imgKeyArt, imgLogoSc, imgLogoTc, imgBanner, imgMascotA, imgMascotB};
    std::vector<bool> loaded;
    for (const ID2D1Bitmap* picture : pictures) loaded.push_back(picture != nullptr);
    return loaded;
}

int lostEndDraws = 0;
HRESULT loseTheTarget(HRESULT result) {
    if (lostEndDraws <= 0) return result;
    --lostEndDraws;
    return D2DERR_RECREATE_TARGET;
}

// The real route of a lost device: EndDraw says the target must be made again; the frame's end
// throws away the device and everything made on it; the next frame makes it all again, pictures
// included, and shows the same screen as before (read back: without its pictures half the
// pixels differ; rebuilt, none did here, and the backdrop may move a little in between).
TEST_F(Pipeline, ATargetLostAtEndDrawIsRebuiltAndShowsTheSameScreen) {
    const std::wstring path = filefix::tempFile(L"velnari-pipeline-lost.log");
    logPath = path;
    firstFrame();
    for (int i = 0; i < 5; ++i) renderFrame();
    int width = 0, height = 0;
    std::vector<uint32_t> before = shownPixels(window, width, height);
    ASSERT_FALSE(before.empty());
    size_t distinct = 0;
    for (size_t i = 1; i < before.size(); i += 97) distinct += before[i] != before[0];
    ASSERT_GT(distinct, before.size() / 97 / 4) << "the read-back shows no drawing";
    const std::vector<bool> loaded = picturesLoaded();
    ASSERT_NE(imgKeyArt, nullptr) << "the test program carries the pictures";

    endDrawResultSeam = loseTheTarget;
    lostEndDraws = 1;
    renderFrame();
    EXPECT_EQ(lostEndDraws, 0);
    EXPECT_EQ(windowTarget, nullptr);
    EXPECT_EQ(layerTarget, nullptr);
    EXPECT_EQ(imgKeyArt, nullptr);
    renderFrame();
    renderFrame();
    endDrawResultSeam = nullptr;
    ASSERT_NE(windowTarget, nullptr);
    EXPECT_NE(layerTarget, nullptr);
    const std::vector<bool> again = picturesLoaded();
    for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(again[i], loaded[i]) << "picture " << i;

    int widthAfter = 0, heightAfter = 0;
    std::vector<uint32_t> after = shownPixels(window, widthAfter, heightAfter);
    ASSERT_EQ(after.size(), before.size());
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int d = std::abs((int)((before[i] >> shift) & 255) - (int)((after[i] >> shift) & 255));
            if (d > most) most = d;
        }
        changed += most > 24;
    }
    EXPECT_LT(changed, before.size() / 50) << changed << " of " << before.size() << " pixels changed";

    logPath.clear();
    const std::string log = filefix::readAll(path);
    ASSERT_FALSE(log.empty()) << "no log written";
    EXPECT_NE(log.find("  recreate target"), std::string::npos);
    size_t first = log.find("  render target: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("  render target: ", first + 1), std::string::npos);
}

}  // namespace
