/*
 * Turns the text of a patch list into entries, all or nothing. parsePatchList matches the first
 * line against the format line, then gives the later lines, except empty ones and those starting
 * with #, to parseEntry, which splits them at tabs and checks each field. One bad line or repeated
 * name drops the entries gathered so far and reports the line number, counted from 1.
 */
#include "install/patch_list.h"

#include "core/utf8.h"
#include "install/checksum_list.h"
#include "install/install_math.h"

namespace {

constexpr uint64_t largestSize = 0x7FFFFFFFFFFFFFFFull;  // what a file size holds on Windows

bool parseDigest(const std::string& field, std::string& digest) {
    return field.size() == sha256HexDigits && readHexDigest(field, 0, digest);
}

// Decimal digits only, no sign and no leading zero: one spelling for each size.
bool parseSize(const std::string& field, uint64_t& size) {
    // Nineteen digits make at most 9999999999999999999, which is below 2^64, so the sum cannot
    // wrap before it is compared with largestSize. Refusing a leading zero also refuses a size of
    // 0.
    if (field.empty() || field.size() > 19 || field[0] == '0') return false;
    size = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + (uint64_t)(c - '0');
    }
    return size <= largestSize;
}

bool isDeviceName(const std::wstring& name) {
    // The stem ends at the first dot: nul.a.xp3 is judged as NUL, while COM10.xp3 has a stem of
    // five characters and passes.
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
    if (!decodeUtf8(field, 0, field.size(), name) || name.empty()) return false;
    for (wchar_t c : name) {
        // A zero character is refused here too; a Windows call that takes the name as a C string
        // would stop at it and see a shorter name.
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
    // Two tabs give a whole archive (name, size, digest); five give a delta, which adds the base's
    // size and digest and the delta file's name. Empty fields count, and the field parsers then
    // refuse them.
    if (fields.size() != 3 && fields.size() != 6) return false;
    if (!parseFileName(fields[0], entry.name) || !isArchiveName(entry.name)) return false;
    if (!parseSize(fields[1], entry.size) || !parseDigest(fields[2], entry.sha256)) return false;
    entry.delta = fields.size() == 6;
    if (!entry.delta) return true;
    return parseSize(fields[3], entry.baseSize) && parseDigest(fields[4], entry.baseSha256) &&
           parseFileName(fields[5], entry.deltaName) && isDeltaName(entry.deltaName);
}

// Archive and delta names share one set, so no file on disk can answer to two lines, and a lookup
// that stops at its first match has found the only one.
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
        // Entries read before the bad line go too, so a caller that overlooks badLine gets no
        // partial list; newerFormat stays as set.
        list.entries.clear();
        list.badLine = at;
        return list;
    };
    while (start < bytes.size() || !formatSeen) {
        ++line;
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        // Only one carriage return is dropped, and end > start keeps an empty line from looking at
        // the byte before it.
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

bool isDeltaName(const std::wstring& name) {
    const std::wstring suffix = deltaNameSuffix;
    // A name that is nothing but the suffix is no delta. Only the name is lowered below, so
    // deltaNameSuffix itself must hold no capital A to Z.
    if (name.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        wchar_t c = name[name.size() - suffix.size() + i];
        if (c >= L'A' && c <= L'Z') c = (wchar_t)(c - L'A' + L'a');
        if (c != suffix[i]) return false;
    }
    return true;
}
