// Any bytes as a SHA256SUMS beside the installer, read as they are and as the UTF-16 text a
// Windows tool saves: the reader must stay inside its input, either name a line that exists or
// hand out only well-formed entries, and the match must never give an archive a digest unless
// every archive got one. Whatever it accepts must read back the same when written out again
// in UTF-16 of either byte order, with a comment and the spaces an editor leaves after names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "patch/checksum_list.h"
#include "patch/file_names.h"
#include "patch/patch_list.h"

namespace {

void checkList(const std::string& bytes, const ChecksumList& list) {
    size_t lines = (size_t)std::count(bytes.begin(), bytes.end(), '\n') + 1;
    if (list.badLine < 0 || (size_t)list.badLine > lines) abort();
    if (list.badLine != 0 && !list.entries.empty()) abort();
    if (list.tooLong != (list.badLine == listLineLimit + 1) || list.entries.size() > (size_t)listLineLimit) abort();
    // Every entry takes at least 64 digits, two separators and one name character.
    if (list.entries.size() * 67 > bytes.size()) abort();
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ChecksumEntry& e = list.entries[i];
        if (e.digest.size() != 32 || e.name.empty() || e.name.size() > bytes.size()) abort();
        for (wchar_t c : e.name)
            if ((uint32_t)c < 0x20) abort();
        wchar_t last = e.name.back();
        if (last == L' ' || last == L'\t' || last == L'.') abort();
        // What the installer opens by its name passes the file name rules.
        if ((isArchiveName(e.name) || isDeltaName(e.name)) && !isInstallableName(e.name)) abort();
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
}

void appendUnit(std::string& out, uint32_t unit, bool bigEndian) {
    char high = (char)(unit >> 8), low = (char)(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

void appendUtf16(std::string& out, const std::wstring& text, bool bigEndian) {
    for (wchar_t c : text) {
        uint32_t u = (uint32_t)c;
        if (u > 0xFFFF) {
            appendUnit(out, 0xD800 + ((u - 0x10000) >> 10), bigEndian);
            appendUnit(out, 0xDC00 + ((u - 0x10000) & 0x3FF), bigEndian);
        } else {
            appendUnit(out, u, bigEndian);
        }
    }
}

void checkRoundTrip(const ChecksumList& list) {
    // Written again it has a line more, which must still be within the limit.
    if (list.entries.size() + 1 > (size_t)listLineLimit) return;
    const char* hex = "0123456789abcdef";
    for (bool bigEndian : {false, true}) {
        std::string text = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        std::wstring lines = L"# written again\r\n";
        for (const ChecksumEntry& e : list.entries) {
            for (char b : e.digest) {
                lines += (wchar_t)hex[(uint8_t)b >> 4];
                lines += (wchar_t)hex[(uint8_t)b & 15];
            }
            lines += L" *" + e.name + L" \t\r\n";
        }
        appendUtf16(text, lines, bigEndian);
        ChecksumList again = parseChecksumList(text);
        if (again.badLine != 0 || again.entries.size() != list.entries.size()) abort();
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (again.entries[i].name != list.entries[i].name || again.entries[i].digest != list.entries[i].digest)
                abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    ChecksumList list = parseChecksumList(bytes);
    checkList(bytes, list);
    if (list.badLine == 0) checkRoundTrip(list);

    // The same bytes behind a UTF-16 byte-order mark reach the UTF-16 reader whatever they hold.
    std::string marked = "\xFF\xFE" + bytes;
    ChecksumList utf16 = parseChecksumList(marked);
    checkList(marked, utf16);
    if (utf16.badLine == 0) checkRoundTrip(utf16);
    return 0;
}
