// Steam's library lists and app manifests, scanned as a flat run of quoted strings:
// braces, nesting and unquoted tokens mean nothing here.
#include "location/steam_text.h"

namespace {

void putCodePoint(std::wstring& out, uint32_t cp) {
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        cp -= 0x10000;
        out += (wchar_t)(0xD800 + (cp >> 10));
        out += (wchar_t)(0xDC00 + (cp & 0x3FF));
    } else {
        out += (wchar_t)cp;
    }
}

bool isPathKey(const std::wstring& key) {
    if (key.size() == 4) {
        static const wchar_t lower[] = L"path";
        bool match = true;
        for (size_t i = 0; i < 4; ++i) {
            wchar_t c = key[i];
            if (c >= L'A' && c <= L'Z') c = (wchar_t)(c + 32);
            if (c != lower[i]) match = false;
        }
        if (match) return true;
    }
    // The older layout: each library is a numbered key whose value is the path.
    if (key.empty()) return false;
    for (wchar_t c : key)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// Keeps app numbers and sizes under digit keys out: only drive and UNC paths count.
bool looksLikePath(const std::wstring& value) {
    if (value.size() < 2) return false;
    return value[1] == L':' || (value[0] == L'\\' && value[1] == L'\\');
}

}  // namespace

std::wstring decodeUtf8Text(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        uint8_t b = (uint8_t)bytes[i];
        if (b < 0x80) {
            out += (wchar_t)b;
            ++i;
            continue;
        }
        int need;
        uint32_t cp;
        uint8_t lo = 0x80, hi = 0xBF;  // range of the next continuation byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;  // overlong
            if (b == 0xED) hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;  // overlong
            if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            out += (wchar_t)0xFFFD;
            ++i;
            continue;
        }
        // The longest valid prefix of a broken sequence becomes one replacement character;
        // the byte that broke it starts the next sequence.
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            uint8_t c = (uint8_t)bytes[j];
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
            lo = 0x80;
            hi = 0xBF;
            ++got;
            ++j;
        }
        putCodePoint(out, got == need ? cp : 0xFFFD);
        i = j;
    }
    return out;
}

void scanLibraryText(const std::wstring& text, std::vector<std::wstring>& paths) {
    const size_t n = text.size();
    size_t pos = 0;
    for (;;) {
        size_t keyOpen = text.find(L'"', pos);
        if (keyOpen == std::wstring::npos) return;
        size_t keyClose = text.find(L'"', keyOpen + 1);
        if (keyClose == std::wstring::npos) return;
        size_t k = keyClose + 1;
        while (k < n && (text[k] == L' ' || text[k] == L'\t')) ++k;
        if (k == n || text[k] != L'"') {
            // No value on this line (a block name before its brace): the next quote is a key.
            pos = keyClose + 1;
            continue;
        }
        std::wstring value;
        size_t i = k + 1;
        while (i < n && text[i] != L'"') {
            if (text[i] == L'\\' && i + 1 < n) {
                value += text[i + 1];
                i += 2;
            } else {
                value += text[i];
                ++i;
            }
        }
        pos = i < n ? i + 1 : n;
        std::wstring key = text.substr(keyOpen + 1, keyClose - keyOpen - 1);
        if (isPathKey(key) && looksLikePath(value)) paths.push_back(value);
    }
}

bool findInstallDir(const std::wstring& text, std::wstring& name) {
    static const std::wstring key = L"\"installdir\"";
    size_t match = text.find(key);
    if (match == std::wstring::npos) return false;
    size_t open = text.find(L'"', match + key.size());
    if (open == std::wstring::npos) return false;
    size_t close = text.find(L'"', open + 1);
    if (close == std::wstring::npos) return false;
    name = text.substr(open + 1, close - open - 1);
    // The value names one folder under steamapps\common; anything that could lead elsewhere
    // (a separator, a drive, a name of dots such as "..") is not Steam's and is not followed.
    if (name.find_first_not_of(L'.') == std::wstring::npos || name.find_first_of(L"\\/:") != std::wstring::npos)
        return false;
    return true;
}
