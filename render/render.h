// Drawing device and frame pipeline (Win32 side).
#pragma once

bool createDeviceIndependentResources();
void buildIconGeometries();
void renderFrame();
void discardDeviceResources();
void releaseDeviceIndependentResources();  // after the last frame, before COM goes; discards the device too
void resizeWindowTarget(unsigned width, unsigned height);
void resetTextCache();  // drops cached text layouts (fonts differ by language)

// Set by screenshot mode: the pipeline then draws without the cached layer and sheets settle at once.
extern bool screenshotMode;
