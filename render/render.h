// Drawing device and frame pipeline (Win32 side).
#pragma once

bool createDeviceIndependentResources();
void buildIconGeometries();
// The window's target at the client's size in pixels; false when there is nothing to draw on.
bool prepareWindowTarget(float& width, float& height);
// After a window frame: a lost device is discarded (rebuilt by the next frame); an occluded
// window rests a moment.
void finishWindowFrame();
bool hasWindowTarget();
void discardDeviceResources();
void releaseDeviceIndependentResources();  // after the last frame, before COM goes; discards the device too
void resizeWindowTarget(unsigned width, unsigned height);
void resetTextCache();  // drops cached text layouts (fonts differ by language)

// Set by screenshot mode: the pipeline then draws without the cached layer and sheets settle at once.
extern bool screenshotMode;
