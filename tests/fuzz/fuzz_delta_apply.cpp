// Any bytes as a delta, applied to a small old archive with the sizes its head states: the
// patch library must stay inside the delta and the old archive (the sanitizers watch it, and it is
// built with the fuzzer's coverage), and the rebuild must write only in order, never past the
// stated size, and report ok only with every byte written and checked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install/delta_apply.h"
#include "libHDiffPatch/HPatch/patch.h"

namespace {

// A delta can make gigabytes from a few bytes by copying the old archive again and again;
// heads stating more than this are left alone so that each run stays short.
constexpr uint64_t largestOld = 256u << 10;
constexpr uint64_t largestNew = 4u << 20;

std::string oldArchive(size_t size) {
    std::string out(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = (char)x;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hpatch_TStreamInput head;
    mem_as_hStreamInput(&head, data, data + size);
    hpatch_compressedDiffInfo info;
    if (!getCompressedDiffInfo(&info, &head)) return 0;
    if (info.oldDataSize > largestOld || info.newDataSize > largestNew) return 0;
    static const std::string old = oldArchive(largestOld);

    uint64_t written = 0;
    bool checked = false;
    DeltaStreams streams;
    streams.oldSize = info.oldDataSize;
    streams.readOld = [&](uint64_t offset, uint8_t* out, size_t n) {
        if (offset > streams.oldSize || n > streams.oldSize - offset) abort();
        std::memcpy(out, old.data() + offset, n);
        return true;
    };
    streams.deltaSize = size;
    streams.readDelta = [&](uint64_t offset, uint8_t* out, size_t n) {
        if (offset > size || n > size - offset) abort();
        std::memcpy(out, data + offset, n);
        return true;
    };
    streams.newSize = info.newDataSize;
    streams.writeNew = [&](uint64_t offset, const uint8_t*, size_t n) {
        if (checked || offset != written || n > streams.newSize - written) abort();
        written += n;
        return true;
    };
    streams.checkNew = [&] {
        if (checked || written != streams.newSize) abort();
        checked = true;
        return true;
    };
    streams.memory = deltaLeastMemory;
    DeltaResult result = applyDelta(streams);
    if ((result == DeltaResult::ok) != checked) abort();
    return 0;
}
