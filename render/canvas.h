// The 1920 x 1080 design canvas scaled uniformly into a window and centred.
#pragma once
#include "core/hit_region.h"

constexpr float canvasWidth = 1920;
constexpr float canvasHeight = 1080;

// Scale s = min(w / 1920, h / 1080); x_px = s * x + (w - 1920 s) / 2, likewise for y.
Matrix3x2 canvasTransform(float windowWidth, float windowHeight);
