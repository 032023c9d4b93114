// A monitor's scale and the window frame at that scale. Windows before 8.1 know one scale for
// every monitor, and those before 10 (1607) no frame per scale: there the system-wide values
// stand in. (Win32 side.)
#pragma once
#include <windows.h>

// Dots per inch the monitor is used at (96 at 100 %).
int monitorDpi(HMONITOR monitor);

// What the frame of a window of this style (no menu) adds to its client area at that DPI.
SIZE windowFrameAt(DWORD style, int dpi);
