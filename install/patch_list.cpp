#include "install/patch_list.h"

#include "install/checksum_list.h"
#include "install/install_math.h"

namespace {

constexpr size_t hexDigits = 64;
constexpr uint64_t largestSize = 0x7FFFFFFFFFFFFFFFull;  // what a file size holds on Windows

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseDigest(const std::string& field, std::string& digest) {
    if (field.size() != hexDigits) return false;
    digest.clear();
    for (size_t i = 0; i < hexDigits; i += 2) {
        int high = hexValue(field[i]), low = hexValue(field[i + 1]);
        if (high < 0 || low < 0) return false;
        digest += (char)(high * 16 + low);
    }
    return true;
}

// Decimal digits only, no sign and no leading zero: one spelling for each size.
bool parseSize(const std::string& field, uint64_t& size) {
    if (field.empty() || field.size() > 19 || field[0] == '0') return false;
    size = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + (uint64_t)(c - '0');
    }
    return size <= largestSize;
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

// Strict UTF-8 (no overlong forms, surrogates or stray bytes), as the publisher's tool writes it.
bool decodeUtf8(const std::string& bytes, std::wstring& out) {
    out.clear();
    size_t i = 0;
    while (i < bytes.size()) {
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
        if (bytes.size() - i - 1 < extra) return false;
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

bool isDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    for (wchar_t& c : stem)
        if (c >= L'a' && c <= L'z') c = (wchar_t)(c - L'a' + L'A');
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (stem == device) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// One file name in the folder, as Windows can create it: no path, no drive, no stream, nothing
// Windows would drop or refuse. A name from the list is joined to a folder, so anything else
// would reach a file the list has no business with.
bool parseFileName(const std::string& field, std::wstring& name) {
    if (!decodeUtf8(field, name) || name.empty()) return false;
    for (wchar_t c : name) {
        if ((uint32_t)c < 0x20 || c == 0x7F) return false;
        for (wchar_t bad : std::wstring(L"<>:\"/\\|?*"))
            if (c == bad) return false;
    }
    if (name.back() == L'.' || name.back() == L' ') return false;  // also "." and ".."
    return !isDeviceName(name);
}

bool parseEntry(const std::string& line, PatchListEntry& entry) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (fields.size() != 3 && fields.size() != 6) return false;
    if (!parseFileName(fields[0], entry.name) || !isArchiveName(entry.name)) return false;
    if (!parseSize(fields[1], entry.size) || !parseDigest(fields[2], entry.sha256)) return false;
    entry.delta = fields.size() == 6;
    if (!entry.delta) return true;
    return parseSize(fields[3], entry.baseSize) && parseDigest(fields[4], entry.baseSha256) &&
           parseFileName(fields[5], entry.deltaName) && !isArchiveName(entry.deltaName);
}

bool namedBefore(const std::vector<PatchListEntry>& entries, const std::wstring& name) {
    for (const PatchListEntry& e : entries)
        if (sameFileName(e.name, name) || (e.delta && sameFileName(e.deltaName, name))) return true;
    return false;
}

// "velnari-patch N" with N past 1: a list for a later installer, told apart from a broken one.
bool isLaterFormat(const std::string& line) {
    const std::string prefix = "velnari-patch ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    uint64_t version = 0;
    return parseSize(line.substr(prefix.size()), version) && version > 1;
}

}  // namespace

PatchList parsePatchList(const std::string& bytes) {
    PatchList list;
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 0;
    bool formatSeen = false;
    auto refuse = [&](int at) {
        list.entries.clear();
        list.badLine = at;
        return list;
    };
    while (start < bytes.size() || !formatSeen) {
        ++line;
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        if (end > start && bytes[end - 1] == '\r') --end;
        const std::string text = bytes.substr(start, end - start);
        start = next;
        if (!formatSeen) {
            if (text != patchListFormatLine) {
                list.newerFormat = isLaterFormat(text);
                return refuse(line);
            }
            formatSeen = true;
            continue;
        }
        if (text.empty() || text[0] == '#') continue;
        PatchListEntry entry;
        if (!parseEntry(text, entry) || namedBefore(list.entries, entry.name) ||
            (entry.delta && namedBefore(list.entries, entry.deltaName)))
            return refuse(line);
        list.entries.push_back(entry);
    }
    return list;
}
