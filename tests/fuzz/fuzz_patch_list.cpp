// Any bytes as a patch list: the reader must stay inside its input, either name a line that
// exists (or the one after the last, for a list that ends too soon) or hand out only well-formed
// archives (names the file name rules allow, archives ending in .xp3, no archive named twice, no
// delta under two archives, sizes a file can have, labels as the format spells them, a base
// without a delta only where the archive ships whole or is that copy, no more lines than the
// limit), and whatever it accepts must read back the same when written out again with CR LF line
// ends and a comment, and plan into exactly its archives with the files it names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/utf8.h"
#include "patch/checksum_list.h"
#include "patch/file_names.h"
#include "patch/patch_list.h"
#include "patch/patch_plan.h"

namespace {

void checkName(const std::wstring& name) {
    if (name.empty() || !isInstallableName(name)) abort();
    for (wchar_t c : name)
        if ((uint32_t)c < 0x20 || std::wstring(L"<>:\"/\\|?*").find(c) != std::wstring::npos) abort();
    if (name.back() == L'.' || name.back() == L' ' || isDeviceName(name)) abort();
}

std::string utf8(const std::wstring& name) {
    std::string out;
    for (wchar_t c : name) appendUtf8(out, (uint32_t)c);
    return out;
}

std::string hex(const std::string& digest) {
    const char* digits = "0123456789abcdef";
    std::string out;
    for (char b : digest) {
        out += digits[(uint8_t)b >> 4];
        out += digits[(uint8_t)b & 15];
    }
    return out;
}

void checkList(const std::string& bytes, const PatchList& list) {
    size_t lines = (size_t)std::count(bytes.begin(), bytes.end(), '\n') + 1;
    if (list.badLine < 0 || (size_t)list.badLine > lines + 1) abort();
    if (list.badLine != 0 && (!list.archives.empty() || !list.target.empty() || !list.updates.empty())) abort();
    if (list.newerFormat && list.badLine != 1) abort();
    if (list.tooLong && list.badLine != listLineLimit + 1) abort();
    if (list.badLine == 0 && list.format != 1 && list.format != 2) abort();
    if (list.badLine == 0 && (list.format == 2) != isVersionLabel(list.target)) abort();
    std::unordered_set<std::wstring> names;
    std::unordered_map<std::wstring, size_t> deltaOwner;
    std::vector<std::string> updates;
    for (size_t i = 0; i < list.archives.size(); ++i) {
        const PatchArchive& e = list.archives[i];
        checkName(e.name);
        if (!isArchiveName(e.name) || e.sha256.size() != 32 || e.size == 0 || e.size > 0x7FFFFFFFFFFFFFFFull) abort();
        if (!names.insert(fileNameKey(e.name)).second) abort();
        if (!e.whole && e.bases.empty()) abort();
        if (list.format == 1 && e.bases.size() != (e.whole ? 0u : 1u)) abort();
        std::unordered_set<std::string> labels;
        for (const PatchBase& b : e.bases) {
            if (b.sha256.size() != 32 || b.size == 0 || b.size > 0x7FFFFFFFFFFFFFFFull) abort();
            if (list.format == 1 ? !b.label.empty() : (!isVersionLabel(b.label) || b.label == list.target)) abort();
            if (list.format == 2 && !labels.insert(b.label).second) abort();
            if (list.format == 2 && std::find(updates.begin(), updates.end(), b.label) == updates.end())
                updates.push_back(b.label);
            if (b.deltaName.empty()) {
                if (!e.whole && (b.size != e.size || b.sha256 != e.sha256)) abort();
                continue;
            }
            if (e.whole) abort();
            checkName(b.deltaName);
            if (isArchiveName(b.deltaName) || !isDeltaName(b.deltaName)) abort();
            auto owner = deltaOwner.emplace(fileNameKey(b.deltaName), i);
            if (owner.first->second != i) abort();
            if (list.format == 1 && names.count(fileNameKey(b.deltaName))) abort();
        }
    }
    if (updates != list.updates) abort();
}

std::string written(const PatchList& list) {
    std::string text;
    if (list.format == 1) {
        text = std::string(patchListFormat1Line) + "\r\n# written again\r\n";
        for (const PatchArchive& e : list.archives) {
            text += utf8(e.name) + "\t" + std::to_string(e.size) + "\t" + hex(e.sha256);
            if (!e.whole)
                text += "\t" + std::to_string(e.bases[0].size) + "\t" + hex(e.bases[0].sha256) + "\t" +
                        utf8(e.bases[0].deltaName);
            text += "\r\n";
        }
        return text;
    }
    text = std::string(patchListFormatLine) + "\r\n# written again\r\ntarget\t" + list.target + "\r\n";
    for (const PatchArchive& e : list.archives) {
        text += "archive\t" + utf8(e.name) + "\t" + std::to_string(e.size) + "\t" + hex(e.sha256) + "\t" +
                (e.whole ? "whole" : "-") + "\r\n";
        for (const PatchBase& b : e.bases)
            text += "from\t" + b.label + "\t" + std::to_string(b.size) + "\t" + hex(b.sha256) + "\t" +
                    (b.deltaName.empty() ? std::string("-") : utf8(b.deltaName)) + "\r\n";
    }
    return text;
}

void checkRoundTrip(const PatchList& list) {
    std::string text = written(list);
    // Written again it has more lines, which must still be within the limit.
    if (std::count(text.begin(), text.end(), '\n') > listLineLimit) return;
    PatchList again = parsePatchList(text);
    if (again.badLine != 0 || again.format != list.format || again.target != list.target ||
        again.updates != list.updates || again.archives.size() != list.archives.size())
        abort();
    for (size_t i = 0; i < list.archives.size(); ++i) {
        const PatchArchive &a = list.archives[i], &b = again.archives[i];
        if (a.name != b.name || a.size != b.size || a.sha256 != b.sha256 || a.whole != b.whole ||
            a.bases.size() != b.bases.size())
            abort();
        for (size_t j = 0; j < a.bases.size(); ++j) {
            const PatchBase &x = a.bases[j], &y = b.bases[j];
            if (x.label != y.label || x.size != y.size || x.sha256 != y.sha256 || x.deltaName != y.deltaName) abort();
        }
    }
}

// The files an accepted list names, laid beside the installer as the publisher ships them, make
// exactly the list's archives: nothing refused, nothing lost, sizes and digests as listed.
void checkPlan(const PatchList& list) {
    std::vector<PayloadFile> archives;
    std::vector<DeltaFile> deltas;
    std::unordered_set<std::wstring> laid;
    for (const PatchArchive& e : list.archives) {
        for (const PatchBase& b : e.bases)
            if (!b.deltaName.empty() && laid.insert(fileNameKey(b.deltaName)).second)
                deltas.push_back({L"C:\\dl\\" + b.deltaName, b.deltaName, 100});
        if (!e.whole) continue;
        PayloadFile file;
        file.fullPath = L"C:\\dl\\" + e.name;
        file.name = e.name;
        file.size = (int64_t)e.size;
        archives.push_back(file);
    }
    PatchMatch match = planPatch(&list, archives, deltas);
    if (!match.key.empty() || archives.size() != list.archives.size()) abort();
    for (size_t i = 0; i < archives.size(); ++i) {
        const PatchArchive& e = list.archives[i];
        const PayloadFile& f = archives[i];
        if (f.name != e.name || f.size != (int64_t)e.size || f.sha256 != e.sha256 || f.whole != e.whole ||
            f.bases.size() != e.bases.size() || f.delta)
            abort();
        for (size_t j = 0; j < e.bases.size(); ++j)
            if (f.bases[j].deltaName != e.bases[j].deltaName || f.bases[j].size != (int64_t)e.bases[j].size ||
                f.bases[j].sha256 != e.bases[j].sha256 || f.bases[j].label != e.bases[j].label)
                abort();
    }
}

void checkAll(const std::string& bytes, bool plan) {
    PatchList list = parsePatchList(bytes);
    checkList(bytes, list);
    if (list.badLine != 0) return;
    checkRoundTrip(list);
    if (plan) checkPlan(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    checkAll(bytes, false);
    // The same bytes after either format's opening, so the fuzzer need not find it to reach the
    // lines.
    checkAll(std::string(patchListFormat1Line) + "\n" + bytes, true);
    checkAll(std::string(patchListFormatLine) + "\ntarget\t1.3\n" + bytes, true);
    return 0;
}
