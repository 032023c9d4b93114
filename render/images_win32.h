// Pictures decoded from the program's resources into bitmaps of the current target.
#pragma once
#include <d2d1.h>

#include <cstddef>

// The caller owns the result; null when the bytes do not decode or no target is current.
ID2D1Bitmap* decodeImage(const void* data, size_t size);
void loadImageResources();
// The mascot pictures drawn far below their size (header tile, sheet badge, summary panel):
// fitted into rect from a copy shrunk once to the pixels it covers, remade when that changes.
void drawMascotFit(bool second, const D2D1_RECT_F& rect, float opacity);
void releaseShrunkPictures();

extern ID2D1Bitmap* imgKeyArt;
extern ID2D1Bitmap* imgLogoSc;
extern ID2D1Bitmap* imgLogoTc;
extern ID2D1Bitmap* imgBanner;
extern ID2D1Bitmap* imgMascotA;
extern ID2D1Bitmap* imgMascotB;
extern ID2D1Bitmap* introFrameBitmap;
