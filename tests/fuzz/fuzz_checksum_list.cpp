// Any bytes as a SHA256SUMS beside the installer: the reader must stay inside its input, either
// name a line that exists or hand out only well-formed entries, and the match must never give
// an archive a digest unless every archive got one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "install/checksum_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    ChecksumList list = parseChecksumList(bytes);

    size_t lines = (size_t)std::count(bytes.begin(), bytes.end(), '\n') + 1;
    if (list.badLine < 0 || (size_t)list.badLine > lines) abort();
    if (list.badLine != 0 && !list.entries.empty()) abort();
    // Every entry takes at least 64 digits, two separators and one name character.
    if (list.entries.size() * 67 > size) abort();
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ChecksumEntry& e = list.entries[i];
        if (e.digest.size() != 32 || e.name.empty() || e.name.size() > size) abort();
        for (wchar_t c : e.name)
            if ((uint32_t)c < 0x20) abort();
        for (size_t j = 0; j < i; ++j)
            if (sameFileName(list.entries[j].name, e.name)) abort();
    }

    std::vector<PayloadFile> files = {{L"C:\\dl\\data.xp3", L"data.xp3", 1, ""}, {L"C:\\dl\\b.xp3", L"B.XP3", 2, ""}};
    ChecksumMatch match = matchChecksums(list, files);
    for (const PayloadFile& f : files) {
        if (match.key.empty() && f.sha256.size() != 32) abort();
        if (!match.key.empty() && !f.sha256.empty()) abort();
    }
    if (!match.key.empty() && match.name.empty()) abort();
    return 0;
}
