// Rebuilding an archive from the player's own copy and a delta the publisher made with
// HDiffPatch's `hdiffz -s-64` (its compressed diff format, with zlib or uncompressed). The old
// archive and the delta are read by offset, and the new archive is written in order, one piece
// at a time: memory stays within the working memory given, whatever the archives' sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

enum class DeltaResult {
    ok,
    badDelta,           // not such a delta, or damaged or cut short
    wrongOld,           // made from an old archive of another size
    wrongNewSize,       // rebuilds an archive of another size than the caller expects
    unknownCompression, // compressed with something other than zlib
    noMemory,           // the working memory could not be had
    readOldFailed,      // a callback said no (or threw); what it reported is the caller's
    readDeltaFailed,
    writeNewFailed,     // also how a caller stops a rebuild (a cancel): its write says no
    wrongNew,           // every byte was written, but checkNew says they are not the listed ones
    notChecked,         // no checkNew was given, so nothing was rebuilt
};

const char* deltaResultName(DeltaResult result);

// Each read fills all `size` bytes from `offset` or returns false; each write takes the next
// `size` bytes of the new archive, at `offset`, which is where the last one ended. A callback that
// throws counts as one that returned false.
using DeltaRead = std::function<bool(uint64_t offset, uint8_t* data, size_t size)>;
using DeltaWrite = std::function<bool(uint64_t offset, const uint8_t* data, size_t size)>;

// The buffers the old archive and the delta are read into and the new archive is written from,
// in one block; HDiffPatch also keeps there what it can of the delta's copy list and of the
// stretches of the old archive it will read again. Below the least it can work with, that least
// is taken instead. Beside it, each zlib stream of the delta (four at most) holds about 60 KiB.
constexpr size_t deltaDefaultMemory = 4u << 20;
constexpr size_t deltaLeastMemory = 256u << 10;

struct DeltaStreams {
    uint64_t oldSize = 0;
    DeltaRead readOld;
    uint64_t deltaSize = 0;
    DeltaRead readDelta;
    uint64_t newSize = 0;  // what the patch list says the rebuilt archive holds
    DeltaWrite writeNew;
    // Called once, after the last byte was written: true when the bytes writeNew received are
    // the listed archive's (the caller's SHA-256 of them against the patch list's). See below.
    std::function<bool()> checkNew;
    size_t memory = deltaDefaultMemory;
};

// Sizes are checked against the delta's own before the first write. The format carries no
// checksum of what it rebuilds (its zlib data is raw deflate, without a check value either):
// damage to the bytes a delta adds, most of its size, rebuilds a wrong archive of the right
// size without any complaint from HDiffPatch. So ok needs both a well-formed delta with exactly
// newSize bytes written and checkNew's yes; there is no ok without a check.
DeltaResult applyDelta(const DeltaStreams& streams);

