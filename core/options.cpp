#include "core/options.h"

#include <climits>

Options options;

namespace {

// One "%d" field as scanf reads it: optional white space, optional sign, digits.
// Returns false (and leaves pos alone) when no digit follows.
bool scanInt(const std::wstring& s, size_t& pos, int& out) {
    size_t p = pos;
    while (p < s.size() && (s[p] == L' ' || s[p] == L'\t' || s[p] == L'\n' || s[p] == L'\r' ||
                            s[p] == L'\v' || s[p] == L'\f'))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == L'+' || s[p] == L'-')) {
        negative = s[p] == L'-';
        ++p;
    }
    if (p >= s.size() || s[p] < L'0' || s[p] > L'9') return false;
    long long value = 0;
    while (p < s.size() && s[p] >= L'0' && s[p] <= L'9') {
        // Saturate instead of overflowing: a huge size is as useless as INT_MAX.
        if (value < (long long)INT_MAX + 1) value = value * 10 + (s[p] - L'0');
        ++p;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    out = (int)value;
    pos = p;
    return true;
}

}  // namespace

void parseSize(const std::wstring& value, int& width, int& height) {
    size_t pos = 0;
    if (!scanInt(value, pos, width)) return;
    if (pos >= value.size() || value[pos] != L'x') return;
    ++pos;
    scanInt(value, pos, height);
}

void parseArguments(const std::vector<std::wstring>& args, Options& into) {
    const size_t argc = args.size();
    for (size_t i = 1; i < argc; ++i) {
        const std::wstring& a = args[i];
        const std::wstring v = i + 1 < argc ? args[i + 1] : std::wstring();
        if (a == L"--elevated") {
            into.elevated = true;
        } else if (a == L"--mute") {
            into.mute = true;
        } else if (a == L"--silent") {
            into.silent = true;
        } else if (a == L"--lang") {
            into.lang = v == L"tc" ? 1 : 0;
            ++i;
        } else if (a == L"--dir") {
            into.dir = v;
            ++i;
        } else if (a == L"--shot") {
            into.shot = v;
            ++i;
        } else if (a == L"--state") {
            into.state = v;
            ++i;
        } else if (a == L"--test-install") {
            into.testInstall = v;
            ++i;
        } else if (a == L"--size") {
            parseSize(v, into.width, into.height);
            ++i;
        } else if (a == L"/?" || a == L"--help") {
            into.help = true;
        }
    }
}
