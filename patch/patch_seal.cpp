/*
 * Finds where a Windows program's image ends inside its file, reads a seal (a tag and a 32-byte
 * digest) from a block of bytes, and drops the program's own line from a checksum list. The three
 * public functions share no state and do no file access: the caller passes in the bytes. Malformed
 * input is reported through the returned struct.
 */
#include "patch/patch_seal.h"

#include <cstring>

namespace {

// Headers are read from a file anyone may have changed: every field is bounds-checked against
// the bytes actually there, and sums are taken in 64 bits so no offset wraps.
bool readU16(const std::string& b, uint64_t at, uint32_t& v) {
    if (at + 2 > b.size()) return false;
    v = (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8;
    return true;
}

// Little-endian, built from the highest byte down: 50 45 00 00 gives 0x00004550, the PE signature.
bool readU32(const std::string& b, uint64_t at, uint32_t& v) {
    if (at + 4 > b.size()) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | (uint8_t)b[at + i];
    return true;
}

constexpr uint32_t pe32Magic = 0x10B, pe32PlusMagic = 0x20B;
constexpr uint32_t securityDirectory = 4;
constexpr uint64_t sectionHeaderSize = 40;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A line as make_patch.sh writes the program's: 64 hex digits, a space, a space or "*", the name.
bool isProgramLine(const std::string& sums, size_t from, size_t to) {
    // A CR is left out of the comparison only; sealedListBytes still drops it with the line.
    if (to > from && sums[to - 1] == '\r') --to;
    const size_t name = strlen(patchProgramName);
    if (to - from != 66 + name) return false;
    for (size_t i = 0; i < 64; ++i)
        if (!isHex(sums[from + i])) return false;
    if (sums[from + 64] != ' ' || (sums[from + 65] != ' ' && sums[from + 65] != '*')) return false;
    return sums.compare(from + 66, name, patchProgramName) == 0;
}

}  // namespace

// h is the start of the file and may be shorter than its headers. valid is set only at the very
// end, so each early return leaves it unset.
PeExtent readPeExtent(const std::string& h, uint64_t fileSize) {
    PeExtent e;
    uint32_t peOffset = 0, signature = 0, sections = 0, optionalSize = 0, magic = 0, headerSize = 0;
    if (h.size() < 64 || h[0] != 'M' || h[1] != 'Z' || !readU32(h, 0x3C, peOffset)) return e;
    if (!readU32(h, peOffset, signature) || signature != 0x00004550) return e;
    const uint64_t fileHeader = (uint64_t)peOffset + 4, optional = fileHeader + 20;
    if (!readU16(h, fileHeader + 2, sections) || !readU16(h, fileHeader + 16, optionalSize)) return e;
    if (!readU16(h, optional, magic) || (magic != pe32Magic && magic != pe32PlusMagic)) return e;
    if (!readU32(h, optional + 60, headerSize)) return e;
    const uint64_t table = optional + optionalSize, tableEnd = table + sections * sectionHeaderSize;
    if (tableEnd > fileSize) return e;
    // Reports how many bytes the headers take. With the optional header at 280, its size 240 and
    // 15 sections, the table ends at 520 + 600 = 1120, too far for an h of 1024.
    if (tableEnd > h.size()) {
        e.headerBytes = tableEnd;
        return e;
    }
    // The data directories follow the fields of fixed size, which PE32+ widens by 16 bytes.
    const uint64_t countAt = optional + (magic == pe32Magic ? 92 : 108);
    uint32_t directories = 0, certOffset = 0, certSize = 0;
    if (countAt + 4 > table || !readU32(h, countAt, directories)) return e;
    // Entry 4 lies at optional + 128 in PE32 and + 144 in PE32+. Unlike the other directories, it
    // holds a file offset, not a memory address.
    const uint64_t certEntry = countAt + 4 + securityDirectory * 8;
    if (directories > securityDirectory && certEntry + 8 <= table) {
        readU32(h, certEntry, certOffset);
        readU32(h, certEntry + 4, certSize);
    }
    uint64_t imageEnd = headerSize;
    for (uint32_t i = 0; i < sections; ++i) {
        uint32_t rawSize = 0, rawOffset = 0;
        // These reads cannot fail: the whole table was found to lie within h above.
        readU32(h, table + i * sectionHeaderSize + 16, rawSize);
        readU32(h, table + i * sectionHeaderSize + 20, rawOffset);
        // A section with no bytes in the file may carry any offset, so it must not move imageEnd.
        if (rawSize == 0) continue;
        const uint64_t end = (uint64_t)rawOffset + rawSize;
        if (end > fileSize) return e;
        if (end > imageEnd) imageEnd = end;
    }
    if (imageEnd > fileSize) return e;
    e.headerBytes = tableEnd;
    e.imageEnd = imageEnd;
    if (certSize == 0) {
        // Without certificates certStart is the file's end, so imageEnd to certStart spans what
        // follows the image either way.
        e.certStart = fileSize;
    } else {
        // A table inside the image, or running past the file, is no table Windows accepts.
        if (certOffset < imageEnd || (uint64_t)certOffset + certSize > fileSize) return e;
        e.certStart = certOffset;
        e.certSize = certSize;
    }
    e.valid = true;
    return e;
}

PatchSeal parsePatchSeal(const std::string& tail) {
    PatchSeal seal;
    if (tail.size() < patchSealTagSize || tail.compare(0, patchSealTagSize, patchSealTag) != 0) return seal;
    // Once the tag is there, a wrong length or a nonzero padding byte means Damaged, not a missing
    // seal.
    seal.state = SealState::Damaged;
    if (tail.size() < patchSealSize || tail.size() > patchSealSize + patchSealMostPadding) return seal;
    for (size_t i = patchSealSize; i < tail.size(); ++i)
        if (tail[i] != '\0') return seal;
    seal.state = SealState::Sealed;
    seal.digest = tail.substr(patchSealTagSize, 32);
    return seal;
}

std::string sealedListBytes(const std::string& sums) {
    std::string kept;
    kept.reserve(sums.size());
    size_t from = 0;
    while (from < sums.size()) {
        size_t end = sums.find('\n', from);
        size_t next = end == std::string::npos ? sums.size() : end + 1;
        // Kept lines are copied with their own line ends, and a last line without one gains none,
        // so the result is byte for byte the rest of the list.
        if (!isProgramLine(sums, from, end == std::string::npos ? sums.size() : end)) kept.append(sums, from, next - from);
        from = next;
    }
    return kept;
}
