// Input decisions of the window procedure. Portable: the Win32 side turns messages into these
// calls with plain values and keeps only the effects that need a window (capture, mouse
// tracking, cursor handles).
#pragma once

// Virtual-key codes the program reacts to (the Windows values, named here so portable code
// needs no Windows header).
constexpr int vkTab = 0x09;
constexpr int vkReturn = 0x0D;
constexpr int vkEscape = 0x1B;
constexpr int vkSpace = 0x20;
constexpr int vkLeft = 0x25;
constexpr int vkRight = 0x27;
constexpr int vkF11 = 0x7A;

// The element under a point in client pixels, from the regions of the last frame drawn:
// its id, -1 for a disabled element, 0 for none. Later regions (drawn on top) win.
int hitTest(float x, float y);

// Whether a completed click on hitId passes the open sheet: with a sheet open only its own
// elements count, and the header buttons only while the language sheet is not asking.
bool clickCounts(int hitId);

// Keyboard handling; alt is true only for Enter arriving as a system key.
void handleKey(int virtualKey, bool alt);

// Mouse steps around the Win32 effects: the caller tracks the leave event after pointerMove,
// captures after pointerDown and releases the capture before pointerUp.
void pointerMove(float x, float y);
void pointerDown(float x, float y);
void pointerUp(float x, float y);

// True when the pointer should show the hand cursor.
bool wantsHandCursor();
