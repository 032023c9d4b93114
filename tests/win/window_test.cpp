// The window procedure on a real window: pointer messages, capture, leave tracking, cursor,
// keys, full screen, minimum size, the close timer and the close question.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/options.h"
#include "core/platform.h"
#include "install/install_job.h"
#include "render/strings.h"
#include "tests/win/settle_window.h"

namespace {

HitRegion region(int id, float l, float t, float r, float b, bool enabled = true) {
    HitRegion h;
    h.hitId = id;
    h.rect = {l, t, r, b};
    h.enabled = enabled;
    return h;
}

LPARAM point(int x, int y) { return MAKELPARAM((WORD)(short)x, (WORD)(short)y); }

class WindowProc : public testing::Test {
protected:
    HWND window = nullptr;

    void SetUp() override {
        static bool registered = registerWindowClass(L"VelnariWindowTest");
        ASSERT_TRUE(registered);
        app = AppState{};
        options = Options{};
        window = CreateWindowExW(0, L"VelnariWindowTest", L"test", WS_OVERLAPPEDWINDOW, 100, 80, 1100, 700, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        app.mainWindow = window;
        app.introFinished = true;
    }
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        drainQuit();
        app = AppState{};
        options = Options{};
    }
    // WM_DESTROY posts WM_QUIT; keep it from leaking into the next test.
    static bool drainQuit() {
        MSG msg;
        bool quit = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_QUIT) quit = true;
        return quit;
    }
    RECT windowRect() {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }
    void click(int x, int y) {
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(x, y));
        SendMessageW(window, WM_LBUTTONUP, 0, point(x, y));
    }
};

// Width of an icon's colour picture.
int iconWidth(HICON icon) {
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

TEST_F(WindowProc, ClassCarriesTheIconAtTheSystemsLargeAndSmallSizes) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"VelnariWindowTest", &wc));
    EXPECT_EQ(iconWidth(wc.hIcon), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(iconWidth(wc.hIconSm), GetSystemMetrics(SM_CXSMICON));
}

TEST_F(WindowProc, PressCapturesAndReleaseClicksOnlyOnTheSameElement) {
    // Hit 4 is the full-screen button: its action shows whether a click got through.
    auto regions = std::vector<HitRegion>{region(4, 10, 10, 110, 60), region(9, 200, 10, 300, 60),
                                          region(7, 400, 10, 500, 60, false)};
    app.hitRegions = regions;
    SendMessageW(window, WM_MOUSEMOVE, 0, point(20, 20));
    EXPECT_EQ(app.hoveredId, 4);
    EXPECT_FLOAT_EQ(app.mouseX, 20);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(20, 20));
    EXPECT_EQ(app.pressedId, 4);
    EXPECT_EQ(GetCapture(), window);
    // Dragged off the window entirely (negative coordinates arrive as signed words)...
    layerDirty = false;
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, point(-30, -5));
    EXPECT_TRUE(layerDirty);
    EXPECT_EQ(app.hoveredId, 0);
    EXPECT_FLOAT_EQ(app.mouseX, -30);
    EXPECT_EQ(app.pressedId, 4);
    // ...and back: the release still clicks.
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, point(30, 30));
    SendMessageW(window, WM_LBUTTONUP, 0, point(30, 30));
    EXPECT_EQ(app.pressedId, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(app.fullscreen);
    app.hitRegions = regions;

    // Pressed on one element and released on another: nothing.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(20, 20));
    SendMessageW(window, WM_LBUTTONUP, 0, point(250, 20));
    EXPECT_TRUE(app.fullscreen);
    EXPECT_EQ(app.pressedId, 0);
    // Pressed elsewhere and released on the button: nothing either.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(150, 20));
    SendMessageW(window, WM_LBUTTONUP, 0, point(20, 20));
    EXPECT_TRUE(app.fullscreen);
    // A plain click on it toggles back.
    click(20, 20);
    EXPECT_FALSE(app.fullscreen);

    // A disabled element swallows the press and shows no hover.
    SendMessageW(window, WM_MOUSEMOVE, 0, point(450, 20));
    EXPECT_EQ(app.hoveredId, 0);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(450, 20));
    EXPECT_EQ(app.pressedId, 0);
    SendMessageW(window, WM_LBUTTONUP, 0, point(450, 20));
    // Leaving the client area drops the hover.
    SendMessageW(window, WM_MOUSEMOVE, 0, point(20, 20));
    EXPECT_EQ(app.hoveredId, 4);
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(app.hoveredId, 0);
}

TEST_F(WindowProc, HeaderButtonsBehindTheLanguageSheetDoNotClick) {
    // The sheet's backdrop covers the window above the header's regions.
    app.activeSheet = LanguageSheet;
    app.hitRegions = {region(4, 10, 10, 110, 60), region(21, 0, 0, 2000, 2000)};
    click(20, 20);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_EQ(app.activeSheet, LanguageSheet);
}

TEST_F(WindowProc, CursorIsTheHandOnlyOverClickableElements) {
    app.hitRegions = {region(8, 0, 0, 100, 100), region(22, 100, 0, 200, 100), region(21, 200, 0, 300, 100)};
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
    struct Case {
        int x;
        SheetId sheet;
        HCURSOR expected;
    } cases[] = {
        {50, NoSheet, hand},         {150, ErrorSheet, arrow}, {250, ErrorSheet, hand},
        {250, LanguageSheet, arrow}, {350, NoSheet, arrow},
    };
    for (const Case& c : cases) {
        app.activeSheet = c.sheet;
        SendMessageW(window, WM_MOUSEMOVE, 0, point(c.x, 50));
        SetCursor(nullptr);
        EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, (WPARAM)window, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
        EXPECT_EQ(GetCursor(), c.expected) << c.x << " sheet " << c.sheet;
    }
}

TEST_F(WindowProc, MinimumTrackingSize) {
    MINMAXINFO info = {};
    info.ptMaxTrackSize = {5000, 4000};
    EXPECT_EQ(SendMessageW(window, WM_GETMINMAXINFO, 0, (LPARAM)&info), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, 960);
    EXPECT_EQ(info.ptMinTrackSize.y, 580);
    EXPECT_EQ(info.ptMaxTrackSize.x, 5000);  // other members untouched
}

TEST_F(WindowProc, FullScreenAndBackRestoresStyleAndPlacement) {
    ShowWindow(window, SW_SHOWNORMAL);
    RECT before = windowRect();
    LONG styleBefore = GetWindowLongW(window, GWL_STYLE);
    SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
    ASSERT_TRUE(app.fullscreen);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT full = windowRect();
    EXPECT_EQ(full.left, monitor.rcMonitor.left);
    EXPECT_EQ(full.top, monitor.rcMonitor.top);
    EXPECT_EQ(full.right, monitor.rcMonitor.right);
    EXPECT_EQ(full.bottom, monitor.rcMonitor.bottom);
    // A DPI change in full screen is ignored.
    RECT suggested = {10, 10, 1000, 700};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
    EXPECT_EQ(windowRect().right, monitor.rcMonitor.right);
    // Esc leaves full screen.
    SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(app.fullscreen);
    RECT after = windowRect();
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & ~WS_VISIBLE, styleBefore & ~WS_VISIBLE);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    // Esc in a window does nothing; Alt+Enter arrives as a system key and toggles.
    SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_EQ(SendMessageW(window, WM_SYSKEYDOWN, VK_RETURN, 1 << 29), 0);
    EXPECT_TRUE(app.fullscreen);
    SendMessageW(window, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    EXPECT_FALSE(app.fullscreen);
    // Any other system key is left to the system.
    SendMessageW(window, WM_SYSKEYDOWN, VK_F11, 1 << 29);
    EXPECT_FALSE(app.fullscreen);
    // In a window a DPI change takes the suggested rectangle.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
    RECT moved = windowRect();
    EXPECT_EQ(moved.left, 10);
    EXPECT_EQ(moved.right, 1000);
    EXPECT_EQ(moved.bottom, 700);
}

TEST_F(WindowProc, KeysDuringTheIntroOnlyEndIt) {
    // Alt+Enter, Enter, Esc and Space end the intro and nothing else; F11 still switches.
    struct Case {
        UINT message;
        WPARAM key;
        bool ends;
        bool fullscreen;
    } cases[] = {
        {WM_SYSKEYDOWN, VK_RETURN, true, false}, {WM_KEYDOWN, VK_RETURN, true, false},
        {WM_KEYDOWN, VK_ESCAPE, true, false},    {WM_KEYDOWN, VK_SPACE, true, false},
        {WM_KEYDOWN, VK_F11, false, true},       {WM_KEYDOWN, 'A', false, false},
    };
    ShowWindow(window, SW_SHOWNORMAL);
    for (const Case& c : cases) {
        app.introFinished = false;
        app.introFadeOutStart = -1;
        app.fullscreen = false;
        SendMessageW(window, c.message, c.key, c.message == WM_SYSKEYDOWN ? 0x201C0001 : 1);
        EXPECT_EQ(app.introFadeOutStart >= 0, c.ends) << c.key;
        EXPECT_EQ(app.fullscreen, c.fullscreen) << c.key;
        if (app.fullscreen) SendMessageW(window, WM_KEYDOWN, VK_F11, 1);
    }
}

TEST_F(WindowProc, FullScreenKeepsAMaximisedWindowMaximised) {
    settleWindow(window);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    settleWindow(window);
    ASSERT_TRUE(IsZoomed(window));
    SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
    SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
    EXPECT_TRUE(IsZoomed(window));
    ShowWindow(window, SW_RESTORE);
    settleWindow(window);
    RECT r = windowRect();
    EXPECT_EQ(r.right - r.left, 1100);  // the normal placement survived
}

TEST_F(WindowProc, ScreenshotModeNeverGoesFullScreen) {
    options.shot = L"x.png";
    SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
    EXPECT_FALSE(app.fullscreen);
}

TEST_F(WindowProc, CloseTimerDestroysTheWindow) {
    SendMessageW(window, WM_TIMER, 1, 0);  // not ours
    EXPECT_TRUE(IsWindow(window));
    SetTimer(window, closeTimer, 10, nullptr);
    MSG msg;
    DWORD start = GetTickCount();
    bool quit = false;
    while (!quit && GetTickCount() - start < 5000) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) quit = true;
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowProc, CloseWithoutAnInstallDestroysAtOnce) {
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(drainQuit());
}

// The button of a dialog drawn as the default one (what Enter presses), or 0.
int defaultButton(HWND box) {
    for (int id : {IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        if (button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
    }
    return 0;
}

// Answers the close question from another thread and reports what it saw.
struct Answerer {
    HWND owner;
    int button;
    std::atomic<bool> found{false};
    std::atomic<int> defaultId{0};
    std::wstring text;
    HANDLE thread = nullptr;

    static DWORD WINAPI run(void* self) {
        Answerer& a = *(Answerer*)self;
        for (int i = 0; i < 500; ++i) {
            HWND box = FindWindowW(L"#32770", nullptr);
            // The box is filled in before it is shown.
            if (box && GetWindow(box, GW_OWNER) == a.owner && IsWindowVisible(box)) {
                wchar_t buffer[512] = {};
                GetDlgItemTextW(box, 0xFFFF, buffer, 512);
                a.text = buffer;
                a.defaultId = defaultButton(box);
                a.found = true;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(a.button, BN_CLICKED), (LPARAM)GetDlgItem(box, a.button));
                return 0;
            }
            Sleep(20);
        }
        return 0;
    }
    void start() { thread = CreateThread(nullptr, 0, run, this, 0, nullptr); }
    void join() {
        WaitForSingleObject(thread, 15000);
        CloseHandle(thread);
    }
};

class CloseDuringInstall : public WindowProc {
protected:
    InstallJob job;
    void SetUp() override {
        WindowProc::SetUp();
        app.installPhase = 1;
        app.installJob = &job;
    }
    void TearDown() override {
        app.installJob = nullptr;
        app.installPhase = 0;
        WindowProc::TearDown();
    }
};

TEST_F(CloseDuringInstall, NoKeepsInstalling) {
    Answerer answer{window, IDNO};
    answer.start();
    SendMessageW(window, WM_CLOSE, 0, 0);
    answer.join();
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.text, uiText("quitInstalling"));
    EXPECT_EQ(answer.defaultId, IDNO);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(app.closeRequested);
    EXPECT_EQ(job.cancel.load(), 0);
}

TEST_F(CloseDuringInstall, YesCancelsAndWaitsForTheWorker) {
    Answerer answer{window, IDYES};
    answer.start();
    SendMessageW(window, WM_CLOSE, 0, 0);
    answer.join();
    ASSERT_TRUE(answer.found);
    EXPECT_TRUE(IsWindow(window));  // stays until the worker has stopped
    EXPECT_TRUE(app.closeRequested);
    EXPECT_EQ(job.cancel.load(), 1);
    // Once the worker has ended the poll closes again, and this time without a question.
    app.installPhase = 0;
    app.installJob = nullptr;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(CloseDuringInstall, TestInstallIgnoresTheRequest) {
    options.testInstall = L"C:\\game";
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(app.closeRequested);
}

}  // namespace
