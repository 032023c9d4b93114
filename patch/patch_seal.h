// The publisher's signature over the whole patch. When make_patch.sh signs the program, it first
// appends a seal to it: a tag and the SHA-256 of the patch's SHA256SUMS, less the program's own
// line (which cannot hold a digest of the file that holds it). Authenticode hashes everything
// after the image up to the certificate table, so the signature covers the seal, the seal covers
// SHA256SUMS, and SHA256SUMS covers every archive, delta and PATCHLIST. Finding the seal and the
// bytes it stands for is portable; reading the program's own file and asking Windows about its
// signature is the Win32 side's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// 16 bytes of tag, then the 32 bytes of the digest, right at the end of the image. 48 keeps the
// file a multiple of 8 long, so the signing tool pads nothing between seal and signature.
constexpr const char patchSealTag[] = "VelnariSumsSeal1";
constexpr size_t patchSealTagSize = sizeof(patchSealTag) - 1;
constexpr size_t patchSealSize = patchSealTagSize + 32;
// The certificate table starts on an 8-byte boundary; what a signing tool puts before it is zeros.
constexpr size_t patchSealMostPadding = 7;

// Where a PE file's image ends and its certificate table begins.
struct PeExtent {
    bool valid = false;
    uint64_t headerBytes = 0;  // how many of the file's first bytes the headers take
    uint64_t imageEnd = 0;     // the end of the last section's bytes in the file
    uint64_t certStart = 0;    // the certificate table's offset; the file's size when it has none
    uint64_t certSize = 0;
};
// headers: the file's first bytes. When they hold too few for the section table, the result is
// not valid and headerBytes says how many are needed (0 when more would not help).
PeExtent readPeExtent(const std::string& headers, uint64_t fileSize);

enum class SealState { None, Sealed, Damaged };
struct PatchSeal {
    SealState state = SealState::None;
    std::string digest;  // the 32 bytes, when sealed
};
// tail: the bytes between the image's end and the certificate table. Nothing, or anything that
// does not start with the tag, is no seal; the tag with anything but the digest and a signing
// tool's zeros after it is a damaged one.
PatchSeal parsePatchSeal(const std::string& tail);
// Bytes after the image worth reading to look for a seal.
constexpr uint64_t patchSealTailLimit = 4096;

// The program's own name, as make_patch.sh lists it in SHA256SUMS.
constexpr const char* patchProgramName = "VelnariPatchSetup.exe";
// SHA256SUMS without the lines for the program (each with its line end): what the seal's digest
// is taken of. Any other line, and any byte of the file, counts.
std::string sealedListBytes(const std::string& sums);
