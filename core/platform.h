// The few platform effects the portable controller needs. Implemented on the Win32 side;
// native tests supply recording fakes.
#pragma once
#include <string>

double clockNow();                                   // seconds since start-up
void setWindowTitle(const std::wstring& title);     // SetWindowTextW on the main window
// ShellExecuteW "open" in folder (empty: this process's own); its result.
int shellOpen(const std::wstring& target, const std::wstring& folder = std::wstring());
// What an elevated instance starts must not inherit its administrator rights: target is handed
// to the desktop shell's own process, which opens it as the signed-in user in folder (empty:
// the shell's choice). The shell opens it later, in its own process, so "opened" only means
// that the request reached it.
enum UserOpen : int {
    UserOpened = 0,
    UserNoHandler = 1,  // an address whose scheme nothing on this machine opens
    UserNoShell = 2,    // no unelevated desktop shell to ask; nothing was started
};
UserOpen shellOpenAsUser(const std::wstring& target, const std::wstring& folder = std::wstring());
void setCloseTimer(int milliseconds);               // SetTimer(mainWindow, closeTimer, ...)
void postCloseMessage();                            // PostMessageW(mainWindow, WM_CLOSE)
void toggleFullscreen();
// While an install runs, Windows is asked to hold a log-off or shut-down with this reason
// (ShutdownBlockReasonCreate); allowed again once it has ended.
void blockSessionEnd(const std::wstring& reason);
void allowSessionEnd();
