// Cache keys of the text formats and layouts. Sizes print with one decimal and boxes without
// decimals, so requests that print alike share one cache entry.
#pragma once
#include <string>

// "%d|%.1f|%d": language, size, weight.
std::wstring textFormatKey(int language, float size, int weight);
// "%d|%.1f|%d|%.0f|%.0f|%d|%d|%d|" followed directly by the text.
std::wstring textLayoutKey(int language, float size, int weight, float maxWidth, float maxHeight, int hAlign,
                           int vAlign, bool wrap, const std::wstring& text);

// The layout cache is emptied at the next miss once it holds more than this many entries.
constexpr size_t textLayoutCacheLimit = 600;
