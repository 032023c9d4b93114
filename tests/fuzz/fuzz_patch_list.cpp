// Any bytes as a patch list: the reader must stay inside its input, either name a line that
// exists or hand out only well-formed entries (names the file name rules allow, archives ending
// in .xp3, no name used twice, sizes a file can have, no more lines than the limit), and whatever it accepts must read
// back the same when written out again with CR LF line ends and a comment.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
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
    if (list.badLine < 0 || (size_t)list.badLine > lines) abort();
    if (list.badLine != 0 && !list.entries.empty()) abort();
    if (list.newerFormat && list.badLine != 1) abort();
    if (list.tooLong != (list.badLine == listLineLimit + 1)) abort();
    std::vector<std::wstring> names;
    for (const PatchListEntry& e : list.entries) {
        checkName(e.name);
        if (!isArchiveName(e.name) || e.sha256.size() != 32 || e.size == 0 || e.size > 0x7FFFFFFFFFFFFFFFull) abort();
        names.push_back(e.name);
        if (!e.delta) {
            if (!e.deltaName.empty() || e.baseSize != 0 || !e.baseSha256.empty()) abort();
            continue;
        }
        checkName(e.deltaName);
        if (isArchiveName(e.deltaName) || !isDeltaName(e.deltaName) || e.baseSha256.size() != 32 || e.baseSize == 0)
            abort();
        names.push_back(e.deltaName);
    }
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (sameFileName(names[i], names[j])) abort();
}

void checkRoundTrip(const PatchList& list) {
    // Written again it has two lines more, which must still be within the limit.
    if (list.entries.size() + 2 > (size_t)listLineLimit) return;
    std::string text = std::string(patchListFormatLine) + "\r\n# written again\r\n";
    for (const PatchListEntry& e : list.entries) {
        text += utf8(e.name) + "\t" + std::to_string(e.size) + "\t" + hex(e.sha256);
        if (e.delta)
            text += "\t" + std::to_string(e.baseSize) + "\t" + hex(e.baseSha256) + "\t" + utf8(e.deltaName);
        text += "\r\n";
    }
    PatchList again = parsePatchList(text);
    if (again.badLine != 0 || again.entries.size() != list.entries.size()) abort();
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const PatchListEntry &a = list.entries[i], &b = again.entries[i];
        if (a.name != b.name || a.size != b.size || a.sha256 != b.sha256 || a.delta != b.delta ||
            a.baseSize != b.baseSize || a.baseSha256 != b.baseSha256 || a.deltaName != b.deltaName)
            abort();
    }
}

// The files an accepted list names, laid beside the installer as the publisher ships them, make
// exactly the list's archives: nothing refused, nothing lost, sizes and digests as listed.
void checkPlan(const PatchList& list) {
    std::vector<PayloadFile> archives;
    std::vector<DeltaFile> deltas;
    for (const PatchListEntry& e : list.entries) {
        if (e.delta) {
            deltas.push_back({L"C:\\dl\\" + e.deltaName, e.deltaName, 100});
            continue;
        }
        PayloadFile file;
        file.fullPath = L"C:\\dl\\" + e.name;
        file.name = e.name;
        file.size = (int64_t)e.size;
        archives.push_back(file);
    }
    PatchMatch match = planPatch(&list, archives, deltas);
    if (!match.key.empty() || archives.size() != list.entries.size()) abort();
    for (size_t i = 0; i < archives.size(); ++i) {
        const PatchListEntry& e = list.entries[i];
        const PayloadFile& f = archives[i];
        if (f.name != e.name || f.size != (int64_t)e.size || f.sha256 != e.sha256 || f.delta != e.delta) abort();
        if (e.delta && (f.deltaName != e.deltaName || f.baseSize != (int64_t)e.baseSize || f.baseSha256 != e.baseSha256))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    PatchList list = parsePatchList(bytes);
    checkList(bytes, list);
    if (list.badLine == 0) checkRoundTrip(list);

    // The same bytes after the format line, so the fuzzer need not find it to reach the entries.
    std::string listed = std::string(patchListFormatLine) + "\n" + bytes;
    PatchList entries = parsePatchList(listed);
    checkList(listed, entries);
    if (entries.badLine == 0) {
        checkRoundTrip(entries);
        checkPlan(entries);
    }
    return 0;
}
