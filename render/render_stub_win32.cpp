// Placeholder frame pipeline until Direct2D drawing lands: the window shows its background.
#include <windows.h>

#include "app/app_state.h"
#include "app/platform.h"
#include "install/install.h"
#include "render/render.h"

bool createDeviceIndependentResources() { return true; }
void buildIconGeometries() {}
void renderFrame() {
    app.frameTime = clockNow();
    pollInstall();
    HWND window = (HWND)app.mainWindow;
    if (!window) return;
    HDC dc = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(RGB(0xF5, 0xF5, 0xF8));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}
void discardDeviceResources() {}
void resizeWindowTarget(unsigned, unsigned) {}
void resetTextCache() {}
