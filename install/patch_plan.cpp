/*
 * Matches the files found beside the installer with the patch list and decides what an installed
 * copy means for each. planPatch demands a fit in both directions: every file has its line and
 * every line its file. An empty key in its result means success, and only then are the archives
 * replaced by the plan, in list order. For each planned file, installedCopyNeedsHash tells whether
 * the installed copy is worth hashing, and judgeInstalledCopy turns its size and digest into a
 * verdict.
 */
#include "install/patch_plan.h"

#include "install/checksum_list.h"

namespace {

const PatchListEntry* lineFor(const PatchList& list, const std::wstring& name) {
    for (const PatchListEntry& entry : list.entries)
        if (sameFileName(entry.name, name)) return &entry;
    return nullptr;
}

const DeltaFile* deltaFileFor(const std::vector<DeltaFile>& deltas, const std::wstring& name) {
    for (const DeltaFile& file : deltas)
        if (sameFileName(file.name, name)) return &file;
    return nullptr;
}

bool namedAsDelta(const PatchList& list, const std::wstring& name) {
    for (const PatchListEntry& entry : list.entries)
        if (entry.delta && sameFileName(entry.deltaName, name)) return true;
    return false;
}

PayloadFile deltaEntry(const PatchListEntry& line, const DeltaFile& file) {
    PayloadFile entry;
    entry.fullPath = file.fullPath;
    entry.name = line.name;
    // The casts keep the value because parseSize admits nothing above the signed 64-bit maximum.
    // size is that of the rebuilt archive; deltaSize is that of the file read from fullPath.
    entry.size = (int64_t)line.size;
    entry.sha256 = line.sha256;
    entry.delta = true;
    entry.deltaName = file.name;
    entry.deltaSize = file.size;
    entry.baseSize = (int64_t)line.baseSize;
    entry.baseSha256 = line.baseSha256;
    return entry;
}

PatchMatch refuse(const char* key, const std::wstring& name) { return PatchMatch{key, name}; }

}  // namespace

PatchMatch planPatch(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas) {
    if (!list) {
        // A delta always comes with the list that says what it rebuilds: without it the patch
        // is incomplete, and the delta file is the patch's own, not a file to be rid of.
        if (!deltas.empty()) return refuse("errSumsMissing", patchListFileName);
        return {};
    }
    for (const PayloadFile& file : archives) {
        const PatchListEntry* line = lineFor(*list, file.name);
        // A whole archive whose line calls for a delta is refused as well, since the line
        // describes a different way to get the same name.
        if (!line || line->delta) return refuse("errListUnlisted", file.name);
        // The size is known without reading: a download cut short is told at once.
        if ((int64_t)line->size != file.size) return refuse("errCorrupt", file.name);
    }
    for (const DeltaFile& file : deltas)
        if (!namedAsDelta(*list, file.name)) return refuse("errListUnlisted", file.name);
    std::vector<PayloadFile> planned;
    for (const PatchListEntry& line : list->entries) {
        if (!line.delta) {
            const PayloadFile* whole = nullptr;
            for (const PayloadFile& file : archives)
                if (sameFileName(file.name, line.name)) whole = &file;
            if (!whole) return refuse("errSumsMissing", line.name);
            planned.push_back(*whole);
            planned.back().sha256 = line.sha256;
            continue;
        }
        const DeltaFile* file = deltaFileFor(deltas, line.deltaName);
        if (!file) return refuse("errSumsMissing", line.deltaName);
        planned.push_back(deltaEntry(line, *file));
    }
    // Assigned last: a refusal above leaves the caller's archives untouched, and whole points into
    // them until here.
    archives = planned;
    return {};
}

void planPatchLeniently(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas) {
    std::vector<PayloadFile> planned = archives;
    if (planPatch(list, planned, deltas).key.empty()) {
        archives = planned;
        return;
    }
    // Without a fitting plan the deltas are listed as plain files under their own names and sizes,
    // so they still show up beside the archives.
    for (const DeltaFile& file : deltas) {
        PayloadFile entry;
        entry.fullPath = file.fullPath;
        entry.name = file.name;
        entry.size = file.size;
        archives.push_back(entry);
    }
}

int64_t patchTotalBytes(const std::vector<PayloadFile>& files) {
    int64_t total = 0;
    // A planned delta counts with the size it rebuilds to: a 100-byte delta for a 900-byte archive
    // adds 900.
    for (const PayloadFile& file : files) total += file.size;
    return total;
}

bool installedCopyNeedsHash(const PayloadFile& file, int64_t installedSize) {
    // A negative size means there is no installed file, as fileSizeOf reports it. Hashing is
    // spared when the size alone rules out a match: with size 500 and base 400, a copy of 450
    // bytes is not hashed.
    if (installedSize < 0) return false;
    if (!file.sha256.empty() && installedSize == file.size) return true;
    return file.delta && installedSize == file.baseSize;
}

InstalledCopy judgeInstalledCopy(const PayloadFile& file, int64_t installedSize, const std::string& digest) {
    if (!digest.empty() && !file.sha256.empty() && installedSize == file.size && digest == file.sha256)
        return InstalledCopy::current;
    // A whole archive can overwrite whatever is there, but a delta needs its exact base. An empty
    // digest matches nothing, so for a delta a missing or unhashed copy ends as wrongBase.
    if (!file.delta) return InstalledCopy::write;
    if (!digest.empty() && installedSize == file.baseSize && digest == file.baseSha256) return InstalledCopy::write;
    return InstalledCopy::wrongBase;
}
