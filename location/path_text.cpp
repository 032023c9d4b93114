// Path spelling rules: separators, joining and case-insensitive comparison.
#include "location/location.h"

std::wstring normalizePath(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // A drive root such as C:\ keeps its backslash.
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring joinPath(const std::wstring& base, const std::wstring& name) {
    if (base.empty()) return name;
    if (base.back() == L'\\' || base.back() == L'/') return base + name;
    return base + L'\\' + name;
}

namespace {

// Simple case folding for the scripts folder names are usually written in; characters
// without a case pair fold to themselves.
wchar_t foldCase(wchar_t c) {
    unsigned u = (unsigned)c;
    if (u < 0x80) return (u >= 'A' && u <= 'Z') ? (wchar_t)(u + 32) : c;
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return (wchar_t)(u + 32);
    if (u >= 0x100 && u <= 0x137 && u != 0x130 && u != 0x131) return (wchar_t)(u | 1);
    if (u >= 0x139 && u <= 0x148) return (wchar_t)(u + (u & 1));
    if (u >= 0x14A && u <= 0x177) return (wchar_t)(u | 1);
    if (u == 0x178) return (wchar_t)0xFF;
    if (u >= 0x179 && u <= 0x17E) return (wchar_t)(u + (u & 1));
    if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return (wchar_t)(u + 32);
    if (u >= 0x400 && u <= 0x40F) return (wchar_t)(u + 80);
    if (u >= 0x410 && u <= 0x42F) return (wchar_t)(u + 32);
    if (u >= 0xFF21 && u <= 0xFF3A) return (wchar_t)(u + 32);
    return c;
}

}  // namespace

bool sameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

bool isInsideFolder(const std::wstring& path, const std::wstring& folder) {
    std::wstring inner = normalizePath(path);
    std::wstring outer = normalizePath(folder);
    if (inner.empty() || outer.empty()) return false;
    // Compared with a backslash after each, so C:\Temp holds itself but not C:\Temp2.
    if (inner.back() != L'\\') inner += L'\\';
    if (outer.back() != L'\\') outer += L'\\';
    return inner.size() >= outer.size() && sameIgnoringCase(inner.substr(0, outer.size()), outer);
}
