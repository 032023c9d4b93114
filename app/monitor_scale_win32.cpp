#include "app/monitor_scale_win32.h"

#include "core/system_dlls.h"

namespace {

typedef HRESULT(WINAPI* GetDpiForMonitorFn)(HMONITOR, int, UINT*, UINT*);
typedef BOOL(WINAPI* AdjustWindowRectExForDpiFn)(RECT*, DWORD, BOOL, DWORD, UINT);

constexpr int effectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the scale the user chose for the monitor

// shcore is no KnownDLL: it comes from the system folder by full path, like the other DLLs
// loaded at run time.
GetDpiForMonitorFn dpiForMonitor() {
    static GetDpiForMonitorFn found = [] {
        HMODULE shcore = loadSystemDll(L"shcore.dll") ? GetModuleHandleW(L"shcore.dll") : nullptr;
        return shcore ? (GetDpiForMonitorFn)(void*)GetProcAddress(shcore, "GetDpiForMonitor") : nullptr;
    }();
    return found;
}

}  // namespace

int monitorDpi(HMONITOR monitor) {
    UINT x = 0, y = 0;
    GetDpiForMonitorFn get = monitor ? dpiForMonitor() : nullptr;
    if (get && SUCCEEDED(get(monitor, effectiveDpi, &x, &y)) && x > 0) return (int)x;
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

SIZE windowFrameAt(DWORD style, int dpi) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    AdjustWindowRectExForDpiFn adjustForDpi =
        user ? (AdjustWindowRectExForDpiFn)(void*)GetProcAddress(user, "AdjustWindowRectExForDpi") : nullptr;
    RECT r = {0, 0, 0, 0};
    if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, 0, (UINT)dpi)) {
        r = {0, 0, 0, 0};
        AdjustWindowRectEx(&r, style, FALSE, 0);
    }
    return {r.right - r.left, r.bottom - r.top};
}
