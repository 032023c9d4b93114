// Window procedure: turns messages into the portable input decisions and keeps only what needs
// a window here (capture, leave tracking, cursors, full screen, the close question).
#include "app/window_win32.h"

#include <cwchar>

#include "app/close_rule.h"
#include "app/handover_win32.h"
#include "app/input.h"
#include "app/install_flow.h"
#include "app/location_flow.h"
#include "app/taskbar_win32.h"
#include "app/window_fit.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "core/platform.h"
#include "install/install.h"
#include "location/location.h"
#include "location/location_platform.h"
#include "render/render.h"
#include "render/strings.h"
#include "resources/resource_ids.h"

namespace {

// The windowed placement to return to; its length field must hold the structure's size.
WINDOWPLACEMENT savedPlacement = {};

// True while the close question is open, so a second request cannot stack another one.
bool askingToClose = false;
// Set when the question was taken back because the install ended while it was open.
bool questionWithdrawn = false;

// The message box runs its own message loop, which leaves the main loop (and its frames)
// standing until it is answered. This timer, owned by the window and dispatched by that loop,
// keeps the frames coming meanwhile: the install panel moves on behind the question, and the
// install's end is seen and shown. The id is the window's own, beside closeTimer.
constexpr UINT_PTR questionFrameTimer = 3;
constexpr UINT questionFrameMs = 16;

// The message box this thread shows over the window: a dialog of the system class, owned by it.
struct BoxSearch {
    HWND owner;
    HWND box;
};
BOOL CALLBACK findQuestionBox(HWND candidate, LPARAM parameter) {
    BoxSearch* search = (BoxSearch*)parameter;
    wchar_t className[16] = {};
    if (GetWindow(candidate, GW_OWNER) != search->owner || !GetClassNameW(candidate, className, 16) ||
        wcscmp(className, L"#32770") != 0)
        return TRUE;
    search->box = candidate;
    return FALSE;
}

// Ends the open question as if No had been pressed, marking it as taken back.
void withdrawQuestion(HWND window) {
    BoxSearch search = {window, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), findQuestionBox, (LPARAM)&search);
    if (!search.box) return;
    questionWithdrawn = true;
    noteCloseQuestionWithdrawn();
    EndDialog(search.box, IDNO);
}

void questionFrame(HWND window) {
    renderFrame();
    if (askingToClose && !questionWithdrawn && !closeQuestionStands()) withdrawQuestion(window);
}

float mouseX(LPARAM lParam) { return (float)(short)LOWORD(lParam); }
float mouseY(LPARAM lParam) { return (float)(short)HIWORD(lParam); }

void handleClose(HWND window) {
    switch (closeDecision()) {
    case CloseNow:
        DestroyWindow(window);
        return;
    case CloseIgnored:
        return;
    case CloseAsk:
        break;
    }
    if (askingToClose) return;
    askingToClose = true;
    questionWithdrawn = false;
    logLine(L"close question: asked");
    SetTimer(window, questionFrameTimer, questionFrameMs, nullptr);
    int answer = MessageBoxW(window, uiText("quitInstalling"), uiText("winTitle"),
                             MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    KillTimer(window, questionFrameTimer);
    askingToClose = false;
    // Taken back: the frames have shown, or will show at once, how the install ended.
    if (questionWithdrawn) return;
    answerCloseQuestion(answer == IDYES);
}

}  // namespace

void toggleFullscreen() {
    HWND window = (HWND)app.mainWindow;
    if (!options.shot.empty() || !window) return;
    if (app.fullscreen) {
        SetWindowLongW(window, GWL_STYLE, app.savedStyle);
        SetWindowPlacement(window, &savedPlacement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        app.fullscreen = false;
        return;
    }
    app.savedStyle = (int32_t)GetWindowLongW(window, GWL_STYLE);
    savedPlacement.length = sizeof(savedPlacement);
    GetWindowPlacement(window, &savedPlacement);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& r = monitor.rcMonitor;
    SetWindowLongW(window, GWL_STYLE, (app.savedStyle & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    app.fullscreen = true;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A registered message has no fixed number to switch on.
    if (message == taskbarButtonMessage() && message != 0) {
        onTaskbarButtonCreated();
        return 0;
    }
    if ((message >= 0x0100 && message <= 0x0109) || (message >= 0x0200 && message <= 0x020E) ||
        message == WM_SIZE || message == WM_TIMER || message == WM_MOUSELEAVE || message == WM_DPICHANGED ||
        message == WM_APP + 1)
        layerDirty = true;
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        resizeWindowTarget(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        renderFrame();
        return 0;
    }
    case WM_CLOSE:
        handleClose(window);
        return 0;
    case WM_COPYDATA:
        return answerNewStart(window, (const COPYDATASTRUCT*)lParam);
    case WM_QUERYENDSESSION:
        return sessionMayEnd() ? TRUE : FALSE;
    case WM_ENDSESSION:
        if (wParam) stopInstallForSessionEnd();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, wantsHandCursor() ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = (MINMAXINFO*)lParam;
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
            monitor.rcWork = RECT{0, 0, 0, 0};
        const RECT& work = monitor.rcWork;
        WindowSize least = minimumWindowSize(work.right - work.left, work.bottom - work.top);
        info->ptMinTrackSize.x = least.w;
        info->ptMinTrackSize.y = least.h;
        return 0;
    }
    case WM_DISPLAYCHANGE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        handleKey((int)wParam, false);
        return 0;
    case WM_SYSKEYDOWN:
        // Only Alt+Enter is ours; Alt+F4 and the system menu keep their standard handling.
        if (wParam == VK_RETURN) {
            handleKey(VK_RETURN, true);
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == questionFrameTimer) {
            questionFrame(window);
            return 0;
        }
        if (wParam == closeTimer) {
            KillTimer(window, closeTimer);
            // Never under a running worker: it stops first, and its end closes the window.
            if (app.installPhase == 1 && app.installJob) {
                app.closeRequested = true;
                cancelInstall(app.installJob);
            } else {
                DestroyWindow(window);
            }
        }
        return 0;
    case WM_MOUSEMOVE: {
        pointerMove(mouseX(lParam), mouseY(lParam));
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        return 0;
    }
    case WM_LBUTTONDOWN:
        pointerDown(mouseX(lParam), mouseY(lParam));
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        pointerUp(mouseX(lParam), mouseY(lParam));
        return 0;
    case WM_MOUSELEAVE:
        app.hoveredId = 0;
        return 0;
    case WM_DPICHANGED:
        if (!app.fullscreen) {
            const RECT* r = (const RECT*)lParam;
            SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_APP + 1:
        if (GameLocation* result = takeDetectionResult()) onDetectionResult(result);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass(const wchar_t* name) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    // Each at the system's size from its own frame: the title bar and Alt+Tab would otherwise
    // show the large one shrunk, which blurs it.
    wc.hIcon = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    wc.hIconSm = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}
