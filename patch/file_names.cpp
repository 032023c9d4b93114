#include "patch/file_names.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Windows compares names by an upper-case table that each volume carries (NTFS writes the one
// of the Windows that formatted it; FAT, exFAT and network shares have others), so no single
// folding of letters outside ASCII is what every game folder means, and a name such as "dätä"
// may or may not be "DÄTÄ" there. Names with such letters are refused instead; ASCII folds the
// same everywhere. These are the ranges of code points past ASCII that Unicode 14 gives an
// upper or lower form or an upper-, lower- or title-case letter category (Python's str.upper,
// str.lower and unicodedata.category), wider than any volume's table. The publisher's scripts
// hold the same ranges (tools/release/windows_names.py; tests/build checks they agree).
struct Range {
    char32_t first, last;
};
const Range casedRanges[] = {
    {0x00B5, 0x00B5}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x01BA}, {0x01BC, 0x01BF}, {0x01C4, 0x0293},
    {0x0295, 0x02AF}, {0x0345, 0x0345}, {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x037F, 0x037F},
    {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03F5}, {0x03F7, 0x0481},
    {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0560, 0x0588}, {0x10A0, 0x10C5}, {0x10C7, 0x10C7}, {0x10CD, 0x10CD},
    {0x10D0, 0x10FA}, {0x10FD, 0x10FF}, {0x13A0, 0x13F5}, {0x13F8, 0x13FD}, {0x1C80, 0x1C88}, {0x1C90, 0x1CBA},
    {0x1CBD, 0x1CBF}, {0x1D00, 0x1D2B}, {0x1D6B, 0x1D77}, {0x1D79, 0x1D9A}, {0x1E00, 0x1F15}, {0x1F18, 0x1F1D},
    {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D},
    {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC},
    {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x2102, 0x2102},
    {0x2107, 0x2107}, {0x210A, 0x2113}, {0x2115, 0x2115}, {0x2119, 0x211D}, {0x2124, 0x2124}, {0x2126, 0x2126},
    {0x2128, 0x2128}, {0x212A, 0x212D}, {0x212F, 0x2134}, {0x2139, 0x2139}, {0x213C, 0x213F}, {0x2145, 0x2149},
    {0x214E, 0x214E}, {0x2160, 0x217F}, {0x2183, 0x2184}, {0x24B6, 0x24E9}, {0x2C00, 0x2C7B}, {0x2C7E, 0x2CE4},
    {0x2CEB, 0x2CEE}, {0x2CF2, 0x2CF3}, {0x2D00, 0x2D25}, {0x2D27, 0x2D27}, {0x2D2D, 0x2D2D}, {0xA640, 0xA66D},
    {0xA680, 0xA69B}, {0xA722, 0xA76F}, {0xA771, 0xA787}, {0xA78B, 0xA78E}, {0xA790, 0xA7CA}, {0xA7D0, 0xA7D1},
    {0xA7D3, 0xA7D3}, {0xA7D5, 0xA7D9}, {0xA7F5, 0xA7F6}, {0xA7FA, 0xA7FA}, {0xAB30, 0xAB5A}, {0xAB60, 0xAB68},
    {0xAB70, 0xABBF}, {0xFB00, 0xFB06}, {0xFB13, 0xFB17}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
    {0x10400, 0x1044F}, {0x104B0, 0x104D3}, {0x104D8, 0x104FB}, {0x10570, 0x1057A}, {0x1057C, 0x1058A},
    {0x1058C, 0x10592}, {0x10594, 0x10595}, {0x10597, 0x105A1}, {0x105A3, 0x105B1}, {0x105B3, 0x105B9},
    {0x105BB, 0x105BC}, {0x10C80, 0x10CB2}, {0x10CC0, 0x10CF2}, {0x118A0, 0x118DF}, {0x16E40, 0x16E7F},
    {0x1D400, 0x1D454}, {0x1D456, 0x1D49C}, {0x1D49E, 0x1D49F}, {0x1D4A2, 0x1D4A2}, {0x1D4A5, 0x1D4A6},
    {0x1D4A9, 0x1D4AC}, {0x1D4AE, 0x1D4B9}, {0x1D4BB, 0x1D4BB}, {0x1D4BD, 0x1D4C3}, {0x1D4C5, 0x1D505},
    {0x1D507, 0x1D50A}, {0x1D50D, 0x1D514}, {0x1D516, 0x1D51C}, {0x1D51E, 0x1D539}, {0x1D53B, 0x1D53E},
    {0x1D540, 0x1D544}, {0x1D546, 0x1D546}, {0x1D54A, 0x1D550}, {0x1D552, 0x1D6A5}, {0x1D6A8, 0x1D6C0},
    {0x1D6C2, 0x1D6DA}, {0x1D6DC, 0x1D6FA}, {0x1D6FC, 0x1D714}, {0x1D716, 0x1D734}, {0x1D736, 0x1D74E},
    {0x1D750, 0x1D76E}, {0x1D770, 0x1D788}, {0x1D78A, 0x1D7A8}, {0x1D7AA, 0x1D7C2}, {0x1D7C4, 0x1D7CB},
    {0x1DF00, 0x1DF09}, {0x1DF0B, 0x1DF1E}, {0x1E900, 0x1E943},
};

wchar_t foldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? (wchar_t)(c - L'a' + L'A') : c; }

bool isSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The name's code points, from UTF-16 where wchar_t holds that, and its length in UTF-16 units;
// false for half a surrogate pair, which no list can spell and no publisher means.
template <typename Visit>
bool eachCodePoint(const std::wstring& name, size_t& units, Visit visit) {
    units = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t u = (uint32_t)name[i];
        if (sizeof(wchar_t) == 2 && isHighSurrogate(u) && i + 1 < name.size() && isLowSurrogate((uint32_t)name[i + 1])) {
            u = 0x10000 + ((u - 0xD800) << 10) + ((uint32_t)name[++i] - 0xDC00);
        } else if (isSurrogate(u) || u > 0x10FFFF) {
            return false;
        }
        units += u > 0xFFFF ? 2 : 1;
        visit((char32_t)u);
    }
    return true;
}

bool isReservedCharacter(char32_t c) {
    return c < 0x20 || c == 0x7F || (c < 0x80 && std::wstring(L"<>:\"/\\|?*").find((wchar_t)c) != std::wstring::npos);
}

}  // namespace

bool hasLetterCase(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    const Range* end = std::end(casedRanges);
    const Range* at = std::upper_bound(std::begin(casedRanges), end, c, [](char32_t v, const Range& r) { return v < r.first; });
    return at != std::begin(casedRanges) && c <= (at - 1)->last;
}

bool isDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = foldAscii(c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device) return true;
    if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) return false;
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

NameProblem fileNameProblem(const std::wstring& name) {
    if (name.empty()) return NameProblem::empty;
    bool reserved = false, cased = false;
    size_t units = 0;
    if (!eachCodePoint(name, units, [&](char32_t c) {
            reserved = reserved || isReservedCharacter(c);
            cased = cased || (c >= 0x80 && hasLetterCase(c));
        }))
        return NameProblem::badCharacter;
    if (units > longestFileName) return NameProblem::tooLong;
    if (reserved) return NameProblem::badCharacter;
    if (name.back() == L'.' || name.back() == L' ') return NameProblem::trailingDotOrSpace;
    if (isDeviceName(name)) return NameProblem::device;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == L'~' && name[i + 1] >= L'0' && name[i + 1] <= L'9') return NameProblem::shortNameForm;
    if (cased) return NameProblem::caseOutsideAscii;
    return NameProblem::none;
}

std::wstring fileNameKey(const std::wstring& name) {
    std::wstring key = name;
    for (wchar_t& c : key) c = foldAscii(c);
    return key;
}

bool sameFileName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

bool isArchiveName(const std::wstring& name) {
    static const wchar_t extension[] = L".xp3";
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        wchar_t c = name[name.size() - 4 + i];
        if (c >= L'A' && c <= L'Z') c = (wchar_t)(c - L'A' + L'a');
        if (c != extension[i]) return false;
    }
    return true;
}
