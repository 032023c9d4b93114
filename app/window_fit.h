// Size and position of the main window on the work area of a monitor. Portable.
#pragma once

struct WindowPlacementPlan {
    int clientW, clientH;
    int outerW, outerH;
    int x, y;
};

// frameW/frameH: what the window frame adds to the client size. dpi: the monitor's dots per
// inch (96 at 100 %; not greater than 0 means 96). optionWidth/optionHeight: the --size values
// in pixels, whatever the scale (not greater than 0 means not given).
WindowPlacementPlan fitWindow(int workLeft, int workTop, int workWidth, int workHeight, int frameW, int frameH,
                              int dpi, int optionWidth, int optionHeight);
