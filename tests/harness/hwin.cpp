// Test helper: finds the installer's window by its Win32 class, which X11 cannot see.
//   hwin find            prints the window handle; exit 1 when there is none
//   hwin close           posts WM_CLOSE to it
//   hwin title           prints its title as UTF-8
//   hwin rect            prints the client size and window rectangle
//   hwin origin          prints the screen position of the client area's top-left corner
//   hwin foreground      prints yes when it is the foreground window, else no
//   hwin minimize        minimises it; hwin iconic prints yes when it is minimised
//   hwin restore         restores it from minimised
//   hwin minimize-shown  prints "polling", waits up to 60 s for the window to be shown, then
//                        minimises it
//   hwin resize W H      asks for an outer size of W x H as sizing with the mouse would
#include <windows.h>

#include <cstdio>
#include <cwchar>

static const wchar_t windowClass[] = L"HaldenPatchSetup";

int wmain(int argc, wchar_t** argv) {
    const wchar_t* verb = argc > 1 ? argv[1] : L"find";
    if (!wcscmp(verb, L"minimize-shown")) {
        // Polls so it can be started before the program and catch the window at once; says so
        // first, so a caller can wait for it to be ready rather than guess.
        printf("polling\n");
        fflush(stdout);
        for (int i = 0; i < 6000; ++i) {
            HWND shown = FindWindowW(windowClass, nullptr);
            if (shown && IsWindowVisible(shown)) {
                ShowWindow(shown, SW_MINIMIZE);
                return 0;
            }
            Sleep(10);
        }
        return 1;
    }
    HWND w = FindWindowW(windowClass, nullptr);
    if (!w) return 1;
    if (!wcscmp(verb, L"find")) {
        printf("%llu\n", (unsigned long long)(UINT_PTR)w);
    } else if (!wcscmp(verb, L"close")) {
        PostMessageW(w, WM_CLOSE, 0, 0);
    } else if (!wcscmp(verb, L"title")) {
        wchar_t title[512];
        GetWindowTextW(w, title, 512);
        char utf8[2048];
        WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
        printf("%s\n", utf8);
    } else if (!wcscmp(verb, L"rect")) {
        RECT c, r;
        GetClientRect(w, &c);
        GetWindowRect(w, &r);
        printf("client %ld %ld window %ld %ld %ld %ld\n", c.right, c.bottom, r.left, r.top, r.right, r.bottom);
    } else if (!wcscmp(verb, L"origin")) {
        POINT p = {0, 0};
        ClientToScreen(w, &p);
        printf("%ld %ld\n", p.x, p.y);
    } else if (!wcscmp(verb, L"foreground")) {
        printf("%s\n", GetForegroundWindow() == w ? "yes" : "no");
    } else if (!wcscmp(verb, L"minimize")) {
        ShowWindow(w, SW_MINIMIZE);
    } else if (!wcscmp(verb, L"resize") && argc > 3) {
        SetWindowPos(w, nullptr, 0, 0, _wtoi(argv[2]), _wtoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (!wcscmp(verb, L"restore")) {
        ShowWindow(w, SW_RESTORE);
    } else if (!wcscmp(verb, L"iconic")) {
        printf("%s\n", IsIconic(w) ? "yes" : "no");
    } else {
        return 2;
    }
    return 0;
}
