#include <windows.h>
#include <shellapi.h>

#include "core/app_state.h"
#include "core/platform.h"

double clockNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (app.clockFrequency <= 0) return 0;
    return (double)(now.QuadPart - app.clockStart) / (double)app.clockFrequency;
}

void setWindowTitle(const std::wstring& title) {
    if (app.mainWindow) SetWindowTextW((HWND)app.mainWindow, title.c_str());
}

int shellOpen(const std::wstring& target, const std::wstring& folder) {
    return (int)(INT_PTR)ShellExecuteW(nullptr, L"open", target.c_str(), nullptr,
                                       folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
}

void setCloseTimer(int milliseconds) {
    if (app.mainWindow) SetTimer((HWND)app.mainWindow, closeTimer, (UINT)milliseconds, nullptr);
}

void blockSessionEnd(const std::wstring& reason) {
    if (app.mainWindow) ShutdownBlockReasonCreate((HWND)app.mainWindow, reason.c_str());
}

void allowSessionEnd() {
    if (app.mainWindow) ShutdownBlockReasonDestroy((HWND)app.mainWindow);
}

void postCloseMessage() {
    if (app.mainWindow) PostMessageW((HWND)app.mainWindow, WM_CLOSE, 0, 0);
}
