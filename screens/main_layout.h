// Geometry of the main screen that needs no drawing device: the canvas mapping, the
// entrance timing and the fish field of the backdrop. Portable.
#pragma once
#include <cstdint>

// --- Canvas and entrance ---------------------------------------------------------------

struct CanvasMapping {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
};
// The 1920 x 1080 design canvas fitted uniformly into a w x h window and centred.
CanvasMapping canvasMapping(float w, float h);

constexpr int entranceGroupCount = 3;
constexpr float entranceDelays[entranceGroupCount] = {0.0f, 0.15f, 0.28f};
constexpr float entranceSlides[entranceGroupCount] = {-20.0f, 40.0f, 50.0f};
// Ease-out cubic over 0.9 s, starting `delay` seconds after the entrance began.
float entranceProgress(double sinceStart, float delay);
// Progress of every group; all 1 once the entrance is over or when a screenshot is drawn.
void entranceProgresses(double sinceStart, bool screenshot, float out[entranceGroupCount]);

// --- Fish field ------------------------------------------------------------------------

struct FishPose {
    double x = 0, y = 0;     // window units
    double size = 0;         // uniform scale of the 23 x 20 icon (before the 0.8 squash)
    double angleDeg = 0;
    uint32_t rgb = 0;
    float alpha = 0;
};
// Fish i of a field: a pure function of its index and the time, so equal clocks draw equal frames.
FishPose fishPose(int i, float w, float h, double time, float alpha, int seed, float scale);
