// Size and position of the main window on the work area of a monitor. Portable.
#pragma once

struct WindowSize {
    int w, h;
};

struct WindowPlacementPlan {
    int clientW, clientH;
    int outerW, outerH;
    int x, y;
};

// The least outer size the window may take on a work area of this size: the design's minimum,
// cut to the work area so that a small screen still shows the whole window. A work area of no
// size (the monitor could not be asked) cuts nothing.
WindowSize minimumWindowSize(int workWidth, int workHeight);

// frameW/frameH: what the window frame adds to the client size. dpi: the monitor's dots per
// inch (96 at 100 %; not greater than 0 means 96). optionWidth/optionHeight: the --size values
// in pixels, whatever the scale (not greater than 0 means not given). The outer size is never
// below minimumWindowSize, and the window is centred at the size it ends up with.
WindowPlacementPlan fitWindow(int workLeft, int workTop, int workWidth, int workHeight, int frameW, int frameH,
                              int dpi, int optionWidth, int optionHeight);

// How the window is first shown, from what the starter asked (wWinMain's show value, the
// ShowWindow numbers): a shortcut set to start minimised or maximised is followed, while a
// request to hide, or none, shows the window as usual, since a hidden installer could be neither
// reached nor closed.
int initialShowCommand(int requested);
