// Window procedure: translates messages into plain calls; the decisions live in portable code.
#include "app/window_win32.h"

#include "app/app_state.h"
#include "app/platform.h"
#include "location/location.h"
#include "render/render.h"

void toggleFullscreen() {}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = (MINMAXINFO*)lParam;
        info->ptMinTrackSize.x = 960;
        info->ptMinTrackSize.y = 580;
        return 0;
    }
    case WM_TIMER:
        if (wParam == closeTimer) {
            KillTimer(window, closeTimer);
            DestroyWindow(window);
        }
        return 0;
    case WM_APP + 1:
        onDetectionResult((GameLocation*)lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
