// The few platform effects the portable controller needs. Implemented on the Win32 side;
// native tests supply recording fakes.
#pragma once
#include <string>

double clockNow();                                   // seconds since start-up
void setWindowTitle(const std::wstring& title);     // SetWindowTextW on the main window
int shellOpen(const std::wstring& target);          // ShellExecuteW "open"; its result
void setCloseTimer(int milliseconds);               // SetTimer(mainWindow, closeTimer, ...)
void postCloseMessage();                            // PostMessageW(mainWindow, WM_CLOSE)
void toggleFullscreen();
// While an install runs, Windows is asked to hold a log-off or shut-down with this reason
// (ShutdownBlockReasonCreate); allowed again once it has ended.
void blockSessionEnd(const std::wstring& reason);
void allowSessionEnd();
