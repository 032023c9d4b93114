// Byte counts and durations as display text.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "render/strings.h"

namespace {
const wchar_t notAvailable[] = L"\u2014";

std::wstring widen(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }
}  // namespace

std::wstring formatBytes(int64_t n) {
    if (n < 0) return notAvailable;
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double x = (double)n;
    int i = 0;
    while (x >= 1024 && i < 4) {
        x /= 1024;
        ++i;
    }
    char text[64];
    const char* format = i == 0 ? "%.0f %s" : i <= 2 ? "%.1f %s" : "%.2f %s";
    std::snprintf(text, sizeof text, format, x, units[i]);
    return widen(text);
}

std::wstring formatDuration(double seconds) {
    if (!(seconds >= 0) || seconds > 360000) return notAvailable;
    long long s = (long long)std::ceil(seconds);
    if (s < 60) return formatText("sec", std::to_wstring(s));
    return formatText("min", std::to_wstring(s / 60), std::to_wstring(s % 60));
}
