#include "render/path_shortening.h"

#include <vector>

namespace {

const wchar_t* const ellipsis = L"\u2026";

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the part that always stays: "C:\First", "\\server\share" or "\First".
size_t headLength(const std::wstring& path) {
    size_t i = 0;
    int folders = 1;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        i = 2;
        folders = 2;  // server and share name the root together
    } else if (path.size() >= 2 && path[1] == L':') {
        i = 2;
    }
    while (i < path.size() && isSeparator(path[i])) ++i;
    for (; folders > 0; --folders) {
        while (i < path.size() && !isSeparator(path[i])) ++i;
        if (folders > 1)
            while (i < path.size() && isSeparator(path[i])) ++i;
    }
    return i;
}

}  // namespace

std::wstring shortenPathMiddle(const std::wstring& path, const std::function<bool(const std::wstring&)>& fits) {
    if (path.empty() || fits(path)) return path;
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && isSeparator(trimmed.back())) trimmed.pop_back();
    for (wchar_t& c : trimmed)
        if (c == L'/') c = L'\\';

    const size_t head = headLength(trimmed);
    // Where each name after the head starts.
    std::vector<size_t> starts;
    for (size_t i = head; i < trimmed.size(); ++i)
        if (isSeparator(trimmed[i]) && i + 1 < trimmed.size() && !isSeparator(trimmed[i + 1])) starts.push_back(i + 1);
    if (starts.empty()) return path;

    // The most trailing names first; the full list is the path itself, which did not fit.
    const std::wstring front = trimmed.substr(0, head) + L"\\" + ellipsis + L"\\";
    for (size_t first = 1; first < starts.size(); ++first) {
        std::wstring candidate = front + trimmed.substr(starts[first]);
        if (fits(candidate)) return candidate;
    }
    return std::wstring(ellipsis) + L"\\" + trimmed.substr(starts.back());
}
