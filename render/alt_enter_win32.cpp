// Some Direct2D implementations present a window target through a DXGI swap chain whose
// message hook takes Alt+Enter for an exclusive full screen of its own: it restyles and moves
// the window while the key is being fetched, before the window procedure sees it. Our own
// borderless full screen would then save the swap chain's full-screen style and placement as
// the windowed ones and could never return to the window. A message hook of ours, called before
// theirs, takes the Alt flag off that one key so that only the window procedure acts on it
// (WM_SYSKEYDOWN already says that Alt is held).
#include <windows.h>

#include "core/app_state.h"
#include "render/render_context_win32.h"

namespace {

HHOOK altEnterHook = nullptr;

LRESULT CALLBACK altEnterHookProc(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = (MSG*)lParam;
    if (code == HC_ACTION && msg && msg->message == WM_SYSKEYDOWN && msg->wParam == VK_RETURN && app.mainWindow &&
        msg->hwnd == (HWND)app.mainWindow)
        msg->lParam &= ~((LPARAM)KF_ALTDOWN << 16);
    return CallNextHookEx(altEnterHook, code, wParam, lParam);
}

}  // namespace

void keepAltEnterForTheWindow() {
    // Hooks run newest first, and a swap chain installs its hook when the target is made: so
    // ours is installed again after every new window target.
    if (altEnterHook) UnhookWindowsHookEx(altEnterHook);
    altEnterHook = SetWindowsHookExW(WH_GETMESSAGE, altEnterHookProc, nullptr, GetCurrentThreadId());
}

void releaseAltEnterHook() {
    if (altEnterHook) UnhookWindowsHookEx(altEnterHook);
    altEnterHook = nullptr;
}
