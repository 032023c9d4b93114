// Shrinking a picture once, by the area each target pixel covers, so a 256-pixel drawing shown
// at 40 pixels keeps its outlines instead of breaking into dots. Portable.
#pragma once
#include <cstdint>
#include <vector>

// Four 8-bit channels per pixel, rows packed (stride = 4 * width), premultiplied alpha so
// that transparent pixels weigh nothing. Only shrinks: each size must be 1..source size.
std::vector<uint8_t> shrinkPixels(const std::vector<uint8_t>& source, int sourceWidth, int sourceHeight, int width,
                                  int height);
