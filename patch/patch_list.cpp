#include "patch/patch_list.h"

#include <algorithm>
#include <unordered_set>

#include "core/utf8.h"
#include "patch/checksum_list.h"
#include "patch/file_names.h"

namespace {

constexpr uint64_t largestSize = 0x7FFFFFFFFFFFFFFFull;  // what a file size holds on Windows

bool parseDigest(const std::string& field, std::string& digest) {
    return field.size() == sha256HexDigits && readHexDigest(field, 0, digest);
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

// One file name in the folder, as the file name rules allow it: no path, no drive, no stream,
// no device, nothing Windows would drop or take for another file. A name from the list is joined
// to a folder, so anything else would reach a file the list has no business with. A field longer
// than the longest such name is refused before it is decoded (a UTF-16 unit takes at most three
// bytes of UTF-8).
bool parseFileName(const std::string& field, std::wstring& name) {
    if (field.size() > 3 * longestFileName || !decodeUtf8(field, 0, field.size(), name)) return false;
    return isInstallableName(name);
}

// A line has three fields or six; splitting stops at the seventh or at a field longer than any
// the line may hold, so a line of millions of tabs costs one pass over part of it and six short
// strings.
constexpr size_t mostFields = 6;

bool parseEntry(const std::string& bytes, size_t from, size_t to, PatchListEntry& entry) {
    std::string fields[mostFields];
    size_t count = 0, start = from;
    const char* text = bytes.data();
    for (;;) {
        const size_t tab = (size_t)(std::find(text + start, text + to, '\t') - text);
        // No field is longer than the longest name.
        if (count == mostFields || tab - start > 3 * longestFileName) return false;
        fields[count++].assign(bytes, start, tab - start);
        if (tab == to) break;
        start = tab + 1;
    }
    if (count != 3 && count != 6) return false;
    if (!parseFileName(fields[0], entry.name) || !isArchiveName(entry.name)) return false;
    if (!parseSize(fields[1], entry.size) || !parseDigest(fields[2], entry.sha256)) return false;
    entry.delta = count == 6;
    if (!entry.delta) return true;
    return parseSize(fields[3], entry.baseSize) && parseDigest(fields[4], entry.baseSha256) &&
           parseFileName(fields[5], entry.deltaName) && isDeltaName(entry.deltaName);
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
    // Every archive and delta file named so far, by key: each name once, letter case aside, in
    // time that grows with the list's length, not its square.
    std::unordered_set<std::wstring> named;
    auto refuse = [&](int at) {
        list.entries.clear();
        list.badLine = at;
        return list;
    };
    while (start < bytes.size() || !formatSeen) {
        if (++line > listLineLimit) {
            list.tooLong = true;
            return refuse(line);
        }
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        if (end > start && bytes[end - 1] == '\r') --end;
        const size_t from = start;
        start = next;
        if (!formatSeen) {
            const std::string text = bytes.substr(from, std::min<size_t>(end - from, 64));
            if (end - from != text.size() || text != patchListFormatLine) {
                list.newerFormat = end - from == text.size() && isLaterFormat(text);
                return refuse(line);
            }
            formatSeen = true;
            continue;
        }
        if (end == from || bytes[from] == '#') continue;
        PatchListEntry entry;
        if (!parseEntry(bytes, from, end, entry) || !named.insert(fileNameKey(entry.name)).second ||
            (entry.delta && !named.insert(fileNameKey(entry.deltaName)).second))
            return refuse(line);
        list.entries.push_back(std::move(entry));
    }
    return list;
}

bool isDeltaName(const std::wstring& name) {
    const std::wstring suffix = deltaNameSuffix;
    if (name.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        wchar_t c = name[name.size() - suffix.size() + i];
        if (c >= L'A' && c <= L'Z') c = (wchar_t)(c - L'A' + L'a');
        if (c != suffix[i]) return false;
    }
    return true;
}
