// Any bytes as the start of the program's own file, and as what follows its image: the header
// reader must stay inside its input and, when it accepts, give an image end and a certificate
// table that lie in order inside the file; the seal reader hands out a digest only of a seal;
// the sealed list only ever drops whole lines.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "patch/patch_seal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes((const char*)data, size);
    // The file may be longer than the bytes read from it; the first two bytes say by how much.
    const uint64_t fileSize = size + (size >= 2 ? (uint64_t)(data[0] | data[1] << 8) * 512 : 0);
    const PeExtent e = readPeExtent(bytes, fileSize);
    if (e.valid) {
        if (e.headerBytes > bytes.size() || e.imageEnd > e.certStart || e.certStart > fileSize) abort();
        if (e.certStart + e.certSize > fileSize) abort();
        if (e.certSize == 0 && e.certStart != fileSize) abort();
    } else if (e.headerBytes != 0 && (e.headerBytes <= bytes.size() || e.headerBytes > fileSize)) {
        abort();
    }

    const PatchSeal seal = parsePatchSeal(bytes);
    if ((seal.state == SealState::Sealed) != (seal.digest.size() == 32)) abort();
    if (seal.state == SealState::Sealed && memcmp(data + patchSealTagSize, seal.digest.data(), 32) != 0) abort();
    if (seal.state != SealState::None && memcmp(data, patchSealTag, patchSealTagSize) != 0) abort();

    // What is kept is the input with some of its lines taken out, in order.
    const std::string kept = sealedListBytes(bytes);
    size_t at = 0;
    for (char c : kept) {
        at = bytes.find(c, at);
        if (at == std::string::npos) abort();
        ++at;
    }
    if (kept.size() != bytes.size() && (bytes.size() - kept.size()) < 66 + strlen(patchProgramName)) abort();
    return 0;
}
