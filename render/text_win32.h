// DirectWrite text with per-language font families and cached formats and layouts.
#pragma once
#include <d2d1.h>
#include <dwrite.h>

#include <string>

void chooseFontFamilies();
IDWriteTextFormat* getTextFormat(float size, int weight);
// The cache keeps ownership: use the layout at once, do not release it.
IDWriteTextLayout* getTextLayout(const std::wstring& text, float size, int weight, float maxWidth, float maxHeight,
                                 int hAlign, int vAlign, bool wrap);
// hAlign / vAlign: 0 start, 1 centre, 2 end.
void drawText(const std::wstring& text, const D2D1_RECT_F& rect, float size, int weight, const D2D1_COLOR_F& colour,
              int hAlign, int vAlign, bool wrap);
// A folder path on one line, start-aligned and centred vertically: too long, it loses its middle.
void drawPathText(const std::wstring& path, const D2D1_RECT_F& rect, float size, int weight, const D2D1_COLOR_F& colour);
float measureTextWidth(const std::wstring& text, float size, int weight);
float measureTextHeight(const std::wstring& text, float size, int weight, float maxWidth);
