#include "patch/patch_plan.h"

#include <unordered_map>
#include <unordered_set>

#include "patch/checksum_list.h"
#include "patch/file_names.h"

namespace {

PatchMatch refuse(const char* key, const std::wstring& name) { return PatchMatch{key, name}; }

// Files by their keys (file_names.h), so that a long list or many files cost no square.
template <typename File>
std::unordered_map<std::wstring, const File*> byKey(const std::vector<File>& files) {
    std::unordered_map<std::wstring, const File*> keys;
    for (const File& file : files) keys.emplace(fileNameKey(file.name), &file);
    return keys;
}

template <typename File>
const File* lookUp(const std::unordered_map<std::wstring, const File*>& keys, const std::wstring& name) {
    auto found = keys.find(fileNameKey(name));
    return found == keys.end() ? nullptr : found->second;
}

// The names found beside the installer are what the install writes and reads by, as a list's are:
// each must pass the file name rules and be the only one of its key (a folder that tells letter
// case apart can hold DATA.xp3 beside data.xp3, which the game folder takes for one file).
template <typename File>
const std::wstring* unsafeName(const std::vector<File>& files) {
    std::unordered_map<std::wstring, const File*> seen;
    for (const File& file : files)
        if (!isInstallableName(file.name) || !seen.emplace(fileNameKey(file.name), &file).second) return &file.name;
    return nullptr;
}

}  // namespace

PatchMatch planPatch(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas) {
    if (const std::wstring* name = unsafeName(archives)) return refuse("errName", *name);
    if (const std::wstring* name = unsafeName(deltas)) return refuse("errName", *name);
    if (!list) {
        // A delta always comes with the list that says what it rebuilds: without it the patch
        // is incomplete, and the delta file is the patch's own, not a file to be rid of.
        if (!deltas.empty()) return refuse("errSumsMissing", patchListFileName);
        return {};
    }
    std::unordered_map<std::wstring, const PatchArchive*> lines;
    std::unordered_set<std::wstring> deltaNames;
    for (const PatchArchive& line : list->archives) {
        lines.emplace(fileNameKey(line.name), &line);
        for (const PatchBase& base : line.bases)
            if (!base.deltaName.empty()) deltaNames.insert(fileNameKey(base.deltaName));
    }
    for (const PayloadFile& file : archives) {
        const PatchArchive* line = lookUp(lines, file.name);
        if (!line || !line->whole) return refuse("errListUnlisted", file.name);
        // The size is known without reading: a download cut short is told at once.
        if ((int64_t)line->size != file.size) return refuse("errCorrupt", file.name);
    }
    for (const DeltaFile& file : deltas)
        if (!deltaNames.count(fileNameKey(file.name))) return refuse("errListUnlisted", file.name);
    const auto wholeFiles = byKey(archives);
    const auto deltaFiles = byKey(deltas);
    std::vector<PayloadFile> planned;
    for (const PatchArchive& line : list->archives) {
        PayloadFile entry;
        if (line.whole) {
            const PayloadFile* whole = lookUp(wholeFiles, line.name);
            if (!whole) return refuse("errSumsMissing", line.name);
            entry = *whole;
        } else {
            entry.name = line.name;
            entry.whole = false;
        }
        entry.size = (int64_t)line.size;
        entry.sha256 = line.sha256;
        for (const PatchBase& listed : line.bases) {
            PayloadBase base;
            base.label = listed.label;
            base.size = (int64_t)listed.size;
            base.sha256 = listed.sha256;
            if (!listed.deltaName.empty()) {
                const DeltaFile* file = lookUp(deltaFiles, listed.deltaName);
                if (!file) return refuse("errSumsMissing", listed.deltaName);
                base.deltaName = file->name;
                base.deltaPath = file->fullPath;
                base.deltaSize = file->size;
            }
            entry.bases.push_back(std::move(base));
        }
        planned.push_back(std::move(entry));
    }
    archives = planned;
    return {};
}

void planPatchLeniently(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas) {
    std::vector<PayloadFile> planned = archives;
    if (planPatch(list, planned, deltas).key.empty()) {
        archives = planned;
        return;
    }
    for (const DeltaFile& file : deltas) {
        PayloadFile entry;
        entry.fullPath = file.fullPath;
        entry.name = file.name;
        entry.size = file.size;
        archives.push_back(entry);
    }
}
