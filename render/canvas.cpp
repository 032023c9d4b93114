#include "render/canvas.h"

#include <algorithm>

Matrix3x2 canvasTransform(float w, float h) {
    float s = std::min(w / canvasWidth, h / canvasHeight);
    Matrix3x2 m;
    m.m11 = s;
    m.m22 = s;
    m.dx = (w - canvasWidth * s) / 2;
    m.dy = (h - canvasHeight * s) / 2;
    return m;
}
