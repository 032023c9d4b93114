#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "patch/patch_seal.h"
#include "tests/native/known_digests.h"

namespace {

using namespace knownDigests;

void putU16(std::string& b, size_t at, uint32_t v) {
    b[at] = (char)(v & 0xFF);
    b[at + 1] = (char)(v >> 8 & 0xFF);
}
void putU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (char)(v >> (8 * i) & 0xFF);
}

struct Section {
    uint32_t rawOffset, rawSize;
};

// The headers of a PE file as a linker lays them out: DOS header, "PE\0\0" at 0x80, the file
// header, the optional header of PE32 (0x10B) or PE32+ (0x20B) with 16 data directories, then
// the section table.
std::string peHeaders(uint32_t magic, const std::vector<Section>& sections, uint32_t certOffset = 0,
                      uint32_t certSize = 0) {
    const size_t pe = 0x80, optional = pe + 24, optionalSize = magic == 0x10B ? 224 : 240;
    std::string b(0x400, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    putU32(b, 0x3C, pe);
    b.replace(pe, 4, std::string("PE\0\0", 4));
    putU16(b, pe + 4, magic == 0x10B ? 0x14C : 0x8664);
    putU16(b, pe + 6, (uint32_t)sections.size());
    putU16(b, pe + 20, (uint32_t)optionalSize);
    putU16(b, optional, magic);
    putU32(b, optional + 60, 0x400);  // SizeOfHeaders
    const size_t directories = optional + (magic == 0x10B ? 96 : 112);
    putU32(b, directories - 4, 16);
    putU32(b, directories + 4 * 8, certOffset);
    putU32(b, directories + 4 * 8 + 4, certSize);
    for (size_t i = 0; i < sections.size(); ++i) {
        const size_t at = optional + optionalSize + i * 40;
        putU32(b, at + 16, sections[i].rawSize);
        putU32(b, at + 20, sections[i].rawOffset);
    }
    return b;
}

TEST(PatchSeal, FindsTheImageEndAndTheCertificateTableInBothFormats) {
    for (uint32_t magic : {0x10Bu, 0x20Bu}) {
        // The last section in the file need not be the last in the table; one without bytes
        // (.bss) counts for nothing.
        const std::vector<Section> sections = {{0x400, 0x1000}, {0x3400, 0x200}, {0, 0}, {0x1400, 0x2000}};
        PeExtent e = readPeExtent(peHeaders(magic, sections, 0x3640, 0x5A8), 0x3640 + 0x5A8);
        ASSERT_TRUE(e.valid) << magic;
        EXPECT_EQ(e.imageEnd, 0x3600u) << magic;
        EXPECT_EQ(e.certStart, 0x3640u) << magic;
        EXPECT_EQ(e.certSize, 0x5A8u) << magic;
        // Unsigned: whatever follows the image runs to the end of the file.
        e = readPeExtent(peHeaders(magic, sections), 0x3630);
        ASSERT_TRUE(e.valid) << magic;
        EXPECT_EQ(e.imageEnd, 0x3600u) << magic;
        EXPECT_EQ(e.certStart, 0x3630u) << magic;
        EXPECT_EQ(e.certSize, 0u) << magic;
    }
}

// The program reads these headers from its own file, which anyone with the folder may have
// changed: nothing in them may take the reader outside the bytes or the file.
TEST(PatchSeal, RefusesHeadersThatDoNotHoldTogether) {
    const std::vector<Section> one = {{0x400, 0x1000}};
    std::string notMz = peHeaders(0x10B, one);
    notMz[0] = 'X';
    std::string farPe = peHeaders(0x10B, one);
    putU32(farPe, 0x3C, 0xFFFFFFF0u);
    std::string otherMagic = peHeaders(0x10B, one);
    putU16(otherMagic, 0x80 + 24, 0x107);
    const struct {
        const char* what;
        std::string headers;
        uint64_t fileSize;
    } cases[] = {
        {"not MZ", notMz, 0x1400},
        {"PE header past the bytes", farPe, 0x1400},
        {"unknown optional header", otherMagic, 0x1400},
        {"a section past the end of the file", peHeaders(0x10B, one), 0x13FF},
        {"a section whose end wraps 32 bits", peHeaders(0x10B, {{0xFFFFF000u, 0x2000}}), 0x1400},
        {"certificate table inside the image", peHeaders(0x10B, one, 0x1000, 0x100), 0x1500},
        {"certificate table past the end", peHeaders(0x10B, one, 0x1400, 0x200), 0x1500},
        {"too short for a DOS header", std::string("MZ", 2), 2},
    };
    for (const auto& c : cases) EXPECT_FALSE(readPeExtent(c.headers, c.fileSize).valid) << c.what;
}

TEST(PatchSeal, AsksForMoreHeaderBytesWhenTheSectionTableRunsPastThem) {
    const std::string headers = peHeaders(0x10B, {{0x400, 0x1000}, {0x1400, 0x200}});
    const size_t tableEnd = 0x80 + 24 + 224 + 2 * 40;
    PeExtent e = readPeExtent(headers.substr(0, tableEnd - 1), 0x1600);
    EXPECT_FALSE(e.valid);
    EXPECT_EQ(e.headerBytes, tableEnd);
    e = readPeExtent(headers.substr(0, tableEnd), 0x1600);
    EXPECT_TRUE(e.valid);
    EXPECT_EQ(e.imageEnd, 0x1600u);
}

TEST(PatchSeal, ReadsTheSealAfterTheImage) {
    const std::string tag = patchSealTag, digest = bytesOf(abcHex);
    const struct {
        const char* what;
        std::string tail;
        SealState state;
    } cases[] = {
        {"nothing after the image", "", SealState::None},
        {"other bytes after the image", std::string(48, 'x'), SealState::None},
        {"the seal", tag + digest, SealState::Sealed},
        {"the seal and a signing tool's padding", tag + digest + std::string(7, '\0'), SealState::Sealed},
        {"more padding than a tool adds", tag + digest + std::string(8, '\0'), SealState::Damaged},
        {"bytes after the seal", tag + digest + "x", SealState::Damaged},
        {"a digest cut short", tag + digest.substr(0, 31), SealState::Damaged},
        {"the tag alone", tag, SealState::Damaged},
    };
    for (const auto& c : cases) {
        const PatchSeal seal = parsePatchSeal(c.tail);
        EXPECT_EQ(seal.state, c.state) << c.what;
        EXPECT_EQ(seal.digest, c.state == SealState::Sealed ? digest : "") << c.what;
    }
    EXPECT_EQ(patchSealSize % 8, 0u);
}

// The seal is taken of SHA256SUMS without the program's own line, wherever it stands; every
// other byte counts, so a line that merely resembles it stays.
TEST(PatchSeal, TheSealedListIsSha256sumsWithoutTheProgramsLine) {
    const std::string data = std::string(abcHex) + " *data.xp3\n";
    const std::string notices = std::string(emptyHex) + "  NOTICES.txt\n";
    const std::string program = std::string(abcHex) + " *VelnariPatchSetup.exe";
    const struct {
        const char* what;
        std::string sums, sealed;
    } cases[] = {
        {"program line last", data + notices + program + "\n", data + notices},
        {"program line first, text mode", std::string(emptyHex) + "  VelnariPatchSetup.exe\n" + data, data},
        {"CR LF", data + program + "\r\n" + notices, data + notices},
        {"no line end after the program", data + program, data},
        {"no line end after the last line", program + "\n" + "readme", "readme"},
        {"another letter case is another file", data + std::string(abcHex) + " *velnaripatchsetup.exe\n",
         data + std::string(abcHex) + " *velnaripatchsetup.exe\n"},
        {"a longer name", data + program + ".txt\n", data + program + ".txt\n"},
        {"a short digest", data + std::string(abcHex).substr(1) + " *VelnariPatchSetup.exe\n",
         data + std::string(abcHex).substr(1) + " *VelnariPatchSetup.exe\n"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sealedListBytes(c.sums), c.sealed) << c.what;
}

}  // namespace
