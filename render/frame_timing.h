// Time-driven decisions of the frame pipeline: sheet fades, hover easing and when the cached
// main layer must be redrawn. Portable; they read AppState and the frame's time.
#pragma once

// 0 without a sheet, 1 in screenshot mode, else the 0.4 s cubic ease-out since the sheet opened.
float sheetOpenAlpha();
// True while a sheet opens or closes, and during the done sheet's first 0.8 s.
bool sheetAnimating();
// Opacity of the closing sheet at frameTime: (1 - t)^3 over 0.3 s.
float sheetCloseAlpha();
// Whether an open sheet belongs in the cached layer this frame.
bool sheetBakedNow();

// One easing step per frame: every hit id 1..23 moves a quarter of the way to its goal
// (1 for the hovered id, 0 otherwise). New entries start at 0.
void easeHover();
// True when every hover amount is within 0.01 of its goal.
bool hoverSettled();

// The redraw test of the cached main layer, in its fixed order of conditions.
bool mainLayerNeedsRedraw(bool sheetBaked, bool lastSheetBaked);

constexpr int firstHitId = 1;
constexpr int lastHitId = 23;
