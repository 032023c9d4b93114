// Under Wine the X server answers a window's show, move or resize asynchronously; a late answer
// handled in the middle of a test moves the window back. Tests wait until it has settled.
#pragma once
#include <windows.h>

// Lets Wine take in the X server's answers until the window's rectangle has held still for
// 150 ms (2 s at the most). Messages stay queued: a paint handled here would draw a frame the
// test has not asked for.
inline void settleWindow(HWND window) {
    RECT last = {};
    GetWindowRect(window, &last);
    DWORD start = GetTickCount(), stillSince = start;
    while (GetTickCount() - start < 2000 && GetTickCount() - stillSince < 150) {
        MSG msg;
        PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE);
        Sleep(10);
        RECT now = {};
        GetWindowRect(window, &now);
        if (!EqualRect(&now, &last)) {
            last = now;
            stillSince = GetTickCount();
        }
    }
}
