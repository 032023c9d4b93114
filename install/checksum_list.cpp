#include "install/checksum_list.h"

#include <cstdint>

#include "install/install_math.h"

namespace {

constexpr size_t hexDigits = 64;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendCodePoint(std::wstring& out, uint32_t u) {
    if (sizeof(wchar_t) == 2 && u > 0xFFFF) {
        u -= 0x10000;
        out += (wchar_t)(0xD800 + (u >> 10));
        out += (wchar_t)(0xDC00 + (u & 0x3FF));
    } else {
        out += (wchar_t)u;
    }
}

// Strict UTF-8: a name that is not (overlong forms, surrogates, stray bytes) cannot be the
// name of a file the publisher listed on purpose, so the line is refused rather than guessed.
// Control characters are refused too: no archive name holds one.
bool decodeName(const std::string& bytes, size_t from, size_t to, std::wstring& out) {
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
        if (u < 0x20 || u == 0x7F) return false;
        appendCodePoint(out, u);
        i += 1 + extra;
    }
    return !out.empty();
}

// One line without its line break; false when it is not "<64 hex><"  " or " *"><name>".
bool parseLine(const std::string& bytes, size_t from, size_t to, ChecksumEntry& entry) {
    if (to - from < hexDigits + 3) return false;
    entry.digest.clear();
    for (size_t i = 0; i < hexDigits; i += 2) {
        int high = hexValue(bytes[from + i]);
        int low = hexValue(bytes[from + i + 1]);
        if (high < 0 || low < 0) return false;
        entry.digest += (char)(high * 16 + low);
    }
    if (bytes[from + hexDigits] != ' ') return false;
    char mode = bytes[from + hexDigits + 1];
    if (mode != ' ' && mode != '*') return false;
    return decodeName(bytes, from + hexDigits + 2, to, entry.name);
}

wchar_t foldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? (wchar_t)(c - L'a' + L'A') : c; }

}  // namespace

bool sameFileName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

ChecksumList parseChecksumList(const std::string& bytes) {
    ChecksumList list;
    size_t start = 0;
    // Notepad saves UTF-8 with a byte-order mark.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    int line = 0;
    while (start < bytes.size()) {
        ++line;
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        if (end > start && bytes[end - 1] == '\r') --end;
        if (end > start) {
            ChecksumEntry entry;
            bool ok = parseLine(bytes, start, end, entry);
            for (size_t i = 0; ok && i < list.entries.size(); ++i)
                ok = !sameFileName(list.entries[i].name, entry.name);
            if (!ok) {
                list.entries.clear();
                list.badLine = line;
                return list;
            }
            list.entries.push_back(entry);
        }
        start = next;
    }
    return list;
}

ChecksumMatch matchChecksums(const ChecksumList& list, std::vector<PayloadFile>& archives) {
    ChecksumMatch match;
    for (const ChecksumEntry& entry : list.entries) {
        if (!isArchiveName(entry.name)) continue;
        bool present = false;
        for (const PayloadFile& file : archives) present = present || sameFileName(file.name, entry.name);
        if (!present) {
            match.key = "errSumsMissing";
            match.name = entry.name;
            return match;
        }
    }
    for (const PayloadFile& file : archives) {
        const ChecksumEntry* listed = nullptr;
        for (const ChecksumEntry& entry : list.entries)
            if (sameFileName(file.name, entry.name)) listed = &entry;
        if (!listed) {
            match.key = "errSumsUnlisted";
            match.name = file.name;
            return match;
        }
    }
    for (PayloadFile& file : archives)
        for (const ChecksumEntry& entry : list.entries)
            if (sameFileName(file.name, entry.name)) file.sha256 = entry.digest;
    return match;
}
