#include "patch/patch_list.h"

#include <algorithm>
#include <unordered_map>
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

// Splitting stops at a field past the most a line may hold or at one longer than any it may
// hold, so a line of millions of tabs costs one pass over part of it and a few short strings.
constexpr size_t mostFields = 6;

struct Fields {
    std::string at[mostFields];
    size_t count = 0;
};

bool splitFields(const std::string& bytes, size_t from, size_t to, Fields& fields) {
    size_t start = from;
    const char* text = bytes.data();
    for (;;) {
        const size_t tab = (size_t)(std::find(text + start, text + to, '\t') - text);
        // No field is longer than the longest name.
        if (fields.count == mostFields || tab - start > 3 * longestFileName) return false;
        fields.at[fields.count++].assign(bytes, start, tab - start);
        if (tab == to) return true;
        start = tab + 1;
    }
}

bool parseDeltaName(const std::string& field, std::wstring& name) {
    return parseFileName(field, name) && isDeltaName(name) && !isArchiveName(name);
}

bool parseArchiveName(const std::string& field, std::wstring& name) {
    return parseFileName(field, name) && isArchiveName(name);
}

// Format 1: three fields (shipped whole) or six (rebuilt from the one base by the delta file).
bool parseFormat1Entry(const Fields& fields, PatchArchive& archive) {
    if (fields.count != 3 && fields.count != 6) return false;
    if (!parseArchiveName(fields.at[0], archive.name)) return false;
    if (!parseSize(fields.at[1], archive.size) || !parseDigest(fields.at[2], archive.sha256)) return false;
    archive.whole = fields.count == 3;
    if (archive.whole) return true;
    PatchBase base;
    if (!parseSize(fields.at[3], base.size) || !parseDigest(fields.at[4], base.sha256) ||
        !parseDeltaName(fields.at[5], base.deltaName))
        return false;
    archive.bases.push_back(std::move(base));
    return true;
}

// "velnari-patch N" with N past 2: a list for a later installer, told apart from a broken one.
bool isLaterFormat(const std::string& line) {
    const std::string prefix = "velnari-patch ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    uint64_t version = 0;
    return parseSize(line.substr(prefix.size()), version) && version > 2;
}

// What the lines read so far have set up, and the names by key, so that no rule costs a square.
struct Reading {
    PatchList& list;
    std::unordered_set<std::wstring> named;  // archives (and format 1's delta files)
    // Format 2: each delta file's archive and the base line that first named it.
    struct DeltaOwner {
        size_t archive;
        uint64_t baseSize;
        std::string baseSha256;
    };
    std::unordered_map<std::wstring, DeltaOwner> deltaOwner;
    std::unordered_set<std::string> archiveLabels;          // the labels of the last archive's bases
    std::unordered_set<std::string> updates;
    bool targetSeen = false;
    int lastArchiveLine = 0;  // the line of the last archive read

    // An archive that ships no whole copy is only of use with a version to come from.
    bool lastArchiveComplete() const {
        return list.archives.empty() || list.archives.back().whole || !list.archives.back().bases.empty();
    }

    bool format1Line(const Fields& fields) {
        PatchArchive archive;
        if (!parseFormat1Entry(fields, archive) || !named.insert(fileNameKey(archive.name)).second) return false;
        if (!archive.whole && !named.insert(fileNameKey(archive.bases[0].deltaName)).second) return false;
        list.archives.push_back(std::move(archive));
        return true;
    }

    bool targetLine(const Fields& fields) {
        if (fields.count != 2 || targetSeen || !isVersionLabel(fields.at[1])) return false;
        targetSeen = true;
        list.target = fields.at[1];
        return true;
    }

    bool archiveLine(const Fields& fields, int line) {
        if (fields.count != 5 || !targetSeen || !lastArchiveComplete()) return false;
        PatchArchive archive;
        if (!parseArchiveName(fields.at[1], archive.name) || !parseSize(fields.at[2], archive.size) ||
            !parseDigest(fields.at[3], archive.sha256))
            return false;
        if (fields.at[4] == "whole")
            archive.whole = true;
        else if (fields.at[4] != "-")
            return false;
        if (!named.insert(fileNameKey(archive.name)).second) return false;
        list.archives.push_back(std::move(archive));
        archiveLabels.clear();
        lastArchiveLine = line;
        return true;
    }

    bool fromLine(const Fields& fields) {
        if (fields.count != 5 || list.archives.empty()) return false;
        PatchArchive& archive = list.archives.back();
        PatchBase base;
        base.label = fields.at[1];
        if (!isVersionLabel(base.label) || base.label == list.target || !parseSize(fields.at[2], base.size) ||
            !parseDigest(fields.at[3], base.sha256))
            return false;
        if (fields.at[4] == "-") {
            // Without a delta the version's copy must already be what the patch installs.
            if (!archive.whole && (base.size != archive.size || base.sha256 != archive.sha256)) return false;
        } else {
            if (archive.whole || !parseDeltaName(fields.at[4], base.deltaName)) return false;
            // One delta may serve several versions of its archive whose copies are the same
            // file, never two archives nor two different copies: it rebuilds from one base.
            auto owner = deltaOwner.emplace(fileNameKey(base.deltaName),
                                            DeltaOwner{list.archives.size() - 1, base.size, base.sha256});
            const DeltaOwner& first = owner.first->second;
            if (first.archive != list.archives.size() - 1 || first.baseSize != base.size || first.baseSha256 != base.sha256)
                return false;
        }
        if (!archiveLabels.insert(base.label).second) return false;
        if (updates.insert(base.label).second) list.updates.push_back(base.label);
        archive.bases.push_back(std::move(base));
        return true;
    }

    bool format2Line(const Fields& fields, int line) {
        const std::string& kind = fields.at[0];
        if (kind == "target") return targetLine(fields);
        if (kind == "archive") return archiveLine(fields, line);
        if (kind == "from") return fromLine(fields);
        return false;
    }
};

}  // namespace

PatchList parsePatchList(const std::string& bytes) {
    PatchList list;
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 0;
    Reading reading{list};
    auto refuse = [&](int at) {
        PatchList refused;
        refused.badLine = at;
        refused.newerFormat = list.newerFormat;
        refused.tooLong = list.tooLong;
        return refused;
    };
    while (start < bytes.size() || list.format == 0) {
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
        if (list.format == 0) {
            const std::string text = bytes.substr(from, std::min<size_t>(end - from, 64));
            if (end - from == text.size() && text == patchListFormatLine)
                list.format = 2;
            else if (end - from == text.size() && text == patchListFormat1Line)
                list.format = 1;
            else {
                list.newerFormat = end - from == text.size() && isLaterFormat(text);
                return refuse(line);
            }
            continue;
        }
        if (end == from || bytes[from] == '#') continue;
        Fields fields;
        if (!splitFields(bytes, from, end, fields)) return refuse(line);
        if (!(list.format == 1 ? reading.format1Line(fields) : reading.format2Line(fields, line))) {
            // An archive line that follows one left without its versions: that one is the fault.
            if (list.format == 2 && fields.at[0] == "archive" && reading.targetSeen && !reading.lastArchiveComplete())
                return refuse(reading.lastArchiveLine);
            return refuse(line);
        }
    }
    if (list.format == 2) {
        if (!reading.lastArchiveComplete()) return refuse(reading.lastArchiveLine);
        // The version the patch brings is what every text about it speaks of.
        if (!reading.targetSeen) return refuse(line + 1);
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

bool isVersionLabel(const std::string& text) {
    if (text.empty() || text.size() > longestLabel || text.front() == '.' || text.back() == '.') return false;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && c != '.' && c != '_' && c != '-' && c != '+') return false;
    }
    return true;
}
