#include "core/utf8.h"

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

namespace {

void appendCodePoint(std::wstring& out, uint32_t u) {
    if (sizeof(wchar_t) == 2 && u > 0xFFFF) {
        u -= 0x10000;
        out += (wchar_t)(0xD800 + (u >> 10));
        out += (wchar_t)(0xDC00 + (u & 0x3FF));
    } else {
        out += (wchar_t)u;
    }
}

}  // namespace

bool decodeUtf8(const std::string& bytes, size_t from, size_t to, std::wstring& out) {
    out.clear();
    size_t i = from;
    while (i < to) {
        uint8_t b = (uint8_t)bytes[i];
        uint32_t u;
        size_t extra;
        if (b < 0x80) {
            u = b;
            extra = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            u = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            u = b & 0x0F;
            extra = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            u = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (to - i - 1 < extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t c = (uint8_t)bytes[i + k];
            if ((c & 0xC0) != 0x80) return false;
            u = (u << 6) | (c & 0x3F);
        }
        if ((extra == 2 && u < 0x800) || (extra == 3 && (u < 0x10000 || u > 0x10FFFF))) return false;
        if (u >= 0xD800 && u <= 0xDFFF) return false;
        appendCodePoint(out, u);
        i += 1 + extra;
    }
    return true;
}
