// Size and position of the main window on the work area of a monitor. Portable.
#pragma once

struct WindowPlacementPlan {
    int clientW, clientH;
    int outerW, outerH;
    int x, y;
};

// frameW/frameH: what the window frame adds to the client size. optionWidth/optionHeight:
// the --size values (not greater than 0 means not given).
WindowPlacementPlan fitWindow(int workLeft, int workTop, int workWidth, int workHeight, int frameW, int frameH,
                              int optionWidth, int optionHeight);
