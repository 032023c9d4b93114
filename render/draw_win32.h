// Drawing toolkit: primitives on the context's target, hit regions, the two widgets, icons.
#pragma once
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <string>

enum ButtonStyle : int { Primary = 0, Soft = 1, Outline = 2, Plain = 3 };

D2D1_COLOR_F colorFromHex(uint32_t rgb, float alpha = 1.0f);
void setTransform(const D2D1_MATRIX_3X2_F& matrix);
void fillRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour);
void fillRectWithBrush(const D2D1_RECT_F& rect, float radius, ID2D1Brush* brush);
void strokeRoundRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour, float width);
void drawLine(float x0, float y0, float x1, float y1, const D2D1_COLOR_F& colour, float width);
void drawShadow(const D2D1_RECT_F& rect, float radius, float spread, float opacity, float offsetY, uint32_t rgb);
void drawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& rect, float opacity);
void drawBitmapFit(ID2D1Bitmap* bitmap, const D2D1_RECT_F& rect, float opacity, bool cover, float anchorY);
// Callers own and release the geometries these return (null when Direct2D refuses).
ID2D1PathGeometry* makePolygon(const D2D1_POINT_2F* points, int count, bool closed);
ID2D1PathGeometry* makePathGeometry(const std::function<void(ID2D1GeometrySink*)>& writer);
// Cached by name; the stops are fixed by the first call, later calls only move the gradient.
ID2D1LinearGradientBrush* getGradientBrush(const char* name, D2D1_POINT_2F start, D2D1_POINT_2F end,
                                           const D2D1_GRADIENT_STOP* stops, int stopCount);
// Fill or stroke a geometry with the shared brush.
void fillGeometry(ID2D1Geometry* geometry, const D2D1_COLOR_F& colour);
void strokeGeometry(ID2D1Geometry* geometry, const D2D1_COLOR_F& colour, float width);

void addHitRegion(int hitId, const D2D1_RECT_F& rect, bool enabled);
float hoverOf(int hitId);
void drawButton(int hitId, const D2D1_RECT_F& rect, const std::wstring& label, int style, float fontSize,
                bool enabled, float radius);
void drawIconButton(int hitId, const D2D1_RECT_F& rect,
                    const std::function<void(float cx, float cy, D2D1_COLOR_F colour)>& drawIcon);

// Built once by buildIconGeometries (render/render.h); kept until exit.
extern ID2D1PathGeometry* iconFish;
extern ID2D1PathGeometry* iconHeart;
extern ID2D1PathGeometry* iconSpade;
extern ID2D1PathGeometry* iconFolder;
extern ID2D1PathGeometry* iconWarning;
