#pragma once
#include <windows.h>

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program's window class under the given name: windowProc, the module's icon group 1, the
// arrow cursor, no background brush (every pixel is drawn by the frame). Tests and benchmarks
// register it under names of their own so they never meet a running program's window.
bool registerWindowClass(const wchar_t* name);

// One frame of the window: the target, the hover easing, the install's progress and outcome,
// the intro's end, then the drawing.
void renderFrame();
// The install's share of a frame, also taken while minimised: polls the install, acts on its
// outcome and shows it on the taskbar button.
void followInstallStep();
// A minimised window's turn of the main loop: waits for a message; while an install runs, at
// most 250 ms, and then takes the install's step without drawing.
void waitWhileMinimised();
