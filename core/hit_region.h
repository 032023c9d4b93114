// Clickable regions recorded while drawing; portable so the hit test runs natively.
#pragma once
#include <vector>

struct Matrix3x2 {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct HitRegion {
    int hitId = 0;
    RectF rect;
    Matrix3x2 transform;
    bool enabled = true;
};
