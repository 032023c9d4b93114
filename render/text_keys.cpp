#include "render/text_keys.h"

#include <cstdio>

namespace {
// The formatted prefix is plain ASCII, so widening byte by byte is exact.
std::wstring widen(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }
}  // namespace

std::wstring textFormatKey(int language, float size, int weight) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d|%.1f|%d", language, (double)size, weight);
    return widen(buffer);
}

std::wstring textLayoutKey(int language, float size, int weight, float maxWidth, float maxHeight, int hAlign,
                           int vAlign, bool wrap, const std::wstring& text) {
    // Wide enough for any float printed without exponent (up to 39 digits before the point).
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%d|%.1f|%d|%.0f|%.0f|%d|%d|%d|", language, (double)size, weight,
                  (double)maxWidth, (double)maxHeight, hAlign, vAlign, wrap ? 1 : 0);
    return widen(buffer) + text;
}
