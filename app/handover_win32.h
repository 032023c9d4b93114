// Two starts of the installer: the running one and a new one with the patch beside it agree
// on which goes on, through WM_COPYDATA.
#pragma once
#include <windows.h>

#include <string>

// The new start's side. Asks the running instance's window whether it gives way to a start
// from selfDir; when it does, waits until it has ended and its mutex (given as opened by
// this process) is ours. True when this process may go on as the single instance.
bool takeOverFromRunningInstance(HWND running, HANDLE mutex, const std::wstring& selfDir);

// The running instance's side, for WM_COPYDATA: answers an ask from a new start, and closes
// the window when it gives way. Any other copy-data message is not ours and gets 0.
LRESULT answerNewStart(HWND window, const COPYDATASTRUCT* data);
