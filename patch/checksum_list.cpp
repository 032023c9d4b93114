#include "patch/checksum_list.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "core/utf8.h"
#include "patch/file_names.h"
#include "patch/patch_list.h"

namespace {


// A byte no UTF-8 text holds: what a code unit that is not valid UTF-16 becomes on the way
// to UTF-8, so that the line holding it is refused as a bad UTF-8 byte is.
constexpr char notUtf8 = '\xFF';

// Windows PowerShell 5.1 (`sha256sum ... > SHA256SUMS`, Out-File) and Notepad's "Unicode" save
// UTF-16 with a byte-order mark. It is turned into UTF-8 so that one line reader serves both
// encodings, and strictly: an unpaired surrogate, or half a code unit left at the end, refuses
// its line instead of being guessed at. Each line break stays one line break, so a refusal
// names the line the publisher's editor shows.
std::string utf16ToUtf8(const std::string& bytes, size_t from, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() - from);
    auto unitAt = [&](size_t i) -> uint32_t {
        uint32_t first = (uint8_t)bytes[i], second = (uint8_t)bytes[i + 1];
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    size_t i = from;
    while (i + 1 < bytes.size()) {
        uint32_t u = unitAt(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            uint32_t low = unitAt(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += notUtf8;
        else
            appendUtf8(out, u);
    }
    if (i < bytes.size()) out += notUtf8;
    return out;
}

size_t utf16Units(const std::wstring& text) {
    size_t units = text.size();
    if (sizeof(wchar_t) > 2)
        for (wchar_t c : text) units += ((uint32_t)c >> 16) != 0 ? 1 : 0;
    return units;
}

// Control characters are refused as well as what is not strict UTF-8: no archive name holds one.
// A name longer than any path is refused before it is decoded (a UTF-16 unit takes at most three
// bytes of UTF-8), so a line of megabytes costs no more than reading it. The name of an archive
// or a delta file is what the installer writes or reads by: it must pass the file name rules.
bool decodeName(const std::string& bytes, size_t from, size_t to, std::wstring& out) {
    if (to - from > 3 * longestListedPath || !decodeUtf8(bytes, from, to, out)) return false;
    for (wchar_t c : out)
        if ((uint32_t)c < 0x20 || c == 0x7F) return false;
    if (out.empty() || utf16Units(out) > longestListedPath) return false;
    return !(isArchiveName(out) || isDeltaName(out)) || isInstallableName(out);
}

// Windows drops these from the end of a file name, so "data.xp3 " written by an editor or a
// script names data.xp3; keeping them would refuse an archive the list visibly names.
bool droppedAtNameEnd(char c) { return c == ' ' || c == '\t' || c == '.'; }

// One line without its line break; false when it is not "<64 hex><"  " or " *"><name>".
bool parseLine(const std::string& bytes, size_t from, size_t to, ChecksumEntry& entry) {
    if (to - from < sha256HexDigits + 3) return false;
    if (!readHexDigest(bytes, from, entry.digest)) return false;
    if (bytes[from + sha256HexDigits] != ' ') return false;
    char mode = bytes[from + sha256HexDigits + 1];
    if (mode != ' ' && mode != '*') return false;
    while (to > from + sha256HexDigits + 2 && droppedAtNameEnd(bytes[to - 1])) --to;
    return decodeName(bytes, from + sha256HexDigits + 2, to, entry.name);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool readHexDigest(const std::string& text, size_t from, std::string& digest) {
    digest.clear();
    if (text.size() < from || text.size() - from < sha256HexDigits) return false;
    for (size_t i = 0; i < sha256HexDigits; i += 2) {
        int high = hexValue(text[from + i]);
        int low = hexValue(text[from + i + 1]);
        if (high < 0 || low < 0) return false;
        digest += (char)(high * 16 + low);
    }
    return true;
}

ChecksumList parseChecksumList(const std::string& file) {
    ChecksumList list;
    // UTF-16 only with its byte-order mark: without one, nothing tells it from bytes that are
    // no list at all, and such a file is refused at its first line.
    const bool bigEndian = file.compare(0, 2, "\xFE\xFF") == 0;
    const bool utf16 = bigEndian || file.compare(0, 2, "\xFF\xFE") == 0;
    const std::string decoded = utf16 ? utf16ToUtf8(file, 2, bigEndian) : std::string();
    const std::string& bytes = utf16 ? decoded : file;
    size_t start = 0;
    // Notepad saves UTF-8 with a byte-order mark.
    if (!utf16 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    // Each name once, letter case aside: a set of their keys, so that a list of many lines takes
    // time in proportion to its length.
    std::unordered_set<std::wstring> seen;
    auto refuse = [&](int line, bool tooLong) {
        list.entries.clear();
        list.badLine = line;
        list.tooLong = tooLong;
        return list;
    };
    int line = 0;
    while (start < bytes.size()) {
        if (++line > listLineLimit) return refuse(line, true);
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        if (end > start && bytes[end - 1] == '\r') --end;
        // sha256sum -c skips a line that starts with "#"; so does the installer.
        if (end > start && bytes[start] != '#') {
            ChecksumEntry entry;
            if (!parseLine(bytes, start, end, entry) || !seen.insert(fileNameKey(entry.name)).second)
                return refuse(line, false);
            list.entries.push_back(std::move(entry));
        }
        start = next;
    }
    return list;
}

ChecksumMatch matchChecksums(const ChecksumList& list, std::vector<PayloadFile>& archives) {
    ChecksumMatch match;
    auto refuse = [&](const char* key, const std::wstring& name) {
        match.key = key;
        match.name = name;
        return match;
    };
    // Each file of the patch by the name it has beside the installer: an archive shipped whole by
    // its own, each delta by its delta file's (one delta may serve several versions). Looked up by
    // key both ways, so that neither a long list nor many files cost a square.
    std::unordered_map<std::wstring, bool> shipped;  // key -> a delta
    for (const PayloadFile& file : archives) {
        if (file.whole) shipped.emplace(fileNameKey(file.name), false);
        for (const PayloadBase& base : file.bases)
            if (!base.deltaName.empty()) shipped.emplace(fileNameKey(base.deltaName), true);
    }
    std::unordered_map<std::wstring, const ChecksumEntry*> listed;
    for (const ChecksumEntry& entry : list.entries) {
        listed.emplace(fileNameKey(entry.name), &entry);
        const bool delta = isDeltaName(entry.name);
        if (!delta && !isArchiveName(entry.name)) continue;
        auto file = shipped.find(fileNameKey(entry.name));
        if (file == shipped.end() || file->second != delta) return refuse("errSumsMissing", entry.name);
    }
    auto lineOf = [&](const std::wstring& name) -> const ChecksumEntry* {
        auto line = listed.find(fileNameKey(name));
        return line == listed.end() ? nullptr : line->second;
    };
    for (const PayloadFile& file : archives) {
        if (file.whole) {
            const ChecksumEntry* line = lineOf(file.name);
            if (!line) return refuse("errSumsUnlisted", file.name);
            // The patch list gave a digest of its own; an archive cannot match both.
            if (!file.sha256.empty() && file.sha256 != line->digest) return refuse("errCorrupt", file.name);
        }
        for (const PayloadBase& base : file.bases)
            if (!base.deltaName.empty() && !lineOf(base.deltaName)) return refuse("errSumsUnlisted", base.deltaName);
    }
    for (PayloadFile& file : archives) {
        if (file.whole) file.sha256 = lineOf(file.name)->digest;
        for (PayloadBase& base : file.bases)
            if (!base.deltaName.empty()) base.deltaSha256 = lineOf(base.deltaName)->digest;
    }
    return match;
}

const ChecksumEntry* findChecksum(const ChecksumList& list, const std::wstring& name) {
    for (const ChecksumEntry& entry : list.entries)
        if (sameFileName(entry.name, name)) return &entry;
    return nullptr;
}
