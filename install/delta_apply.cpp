#include "install/delta_apply.h"

#include <cstring>
#include <memory>
#include <new>

#include "libHDiffPatch/HPatch/patch.h"

// install/delta_zlib.c, in the patch library.
extern "C" hpatch_TDecompress* hpatchZlibDecompressor(void);

namespace {

// HDiffPatch only says yes or no; the streams remember whose no it was.
struct ReadStream {
    hpatch_TStreamInput base;
    const DeltaRead* read;
    bool failed = false;
};

struct WriteStream {
    hpatch_TStreamOutput base;
    const DeltaWrite* write;
    uint64_t size = 0;
    uint64_t written = 0;
    bool failed = false;
};

// The callbacks are called from C: nothing may be thrown through it.
hpatch_BOOL readThrough(const hpatch_TStreamInput* stream, hpatch_StreamPos_t offset, unsigned char* data,
                        unsigned char* end) {
    ReadStream& self = *static_cast<ReadStream*>(stream->streamImport);
    size_t size = (size_t)(end - data);
    // The library checks every offset a delta gives before it reads; a request past the end is
    // still the delta's fault, never handed to the caller's reader.
    if (offset > self.base.streamSize || size > self.base.streamSize - offset) return hpatch_FALSE;
    bool ok = false;
    try {
        ok = (*self.read)(offset, data, size);
    } catch (...) {
        ok = false;
    }
    if (!ok) self.failed = true;
    return ok ? hpatch_TRUE : hpatch_FALSE;
}

hpatch_BOOL writeThrough(const hpatch_TStreamOutput* stream, hpatch_StreamPos_t offset, const unsigned char* data,
                         const unsigned char* end) {
    WriteStream& self = *static_cast<WriteStream*>(stream->streamImport);
    size_t size = (size_t)(end - data);
    // The caller writes a file front to back and hashes it on the way: anything but the next
    // piece, or a piece past the size the patch list gives, would break that.
    if (offset != self.written || size > self.size - offset) return hpatch_FALSE;
    if (size == 0) return hpatch_TRUE;
    bool ok = false;
    try {
        ok = (*self.write)(offset, data, size);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        self.failed = true;
        return hpatch_FALSE;
    }
    self.written += size;
    return hpatch_TRUE;
}

void initRead(ReadStream& stream, uint64_t size, const DeltaRead& read) {
    std::memset(&stream.base, 0, sizeof stream.base);
    stream.base.streamImport = &stream;
    stream.base.streamSize = size;
    stream.base.read = readThrough;
    stream.read = &read;
}

}  // namespace

const char* deltaResultName(DeltaResult result) {
    switch (result) {
        case DeltaResult::ok: return "ok";
        case DeltaResult::badDelta: return "badDelta";
        case DeltaResult::wrongOld: return "wrongOld";
        case DeltaResult::wrongNewSize: return "wrongNewSize";
        case DeltaResult::unknownCompression: return "unknownCompression";
        case DeltaResult::noMemory: return "noMemory";
        case DeltaResult::readOldFailed: return "readOldFailed";
        case DeltaResult::readDeltaFailed: return "readDeltaFailed";
        case DeltaResult::writeNewFailed: return "writeNewFailed";
        case DeltaResult::wrongNew: return "wrongNew";
        case DeltaResult::notChecked: return "notChecked";
    }
    return "?";
}

DeltaResult applyDelta(const DeltaStreams& streams) {
    if (!streams.checkNew) return DeltaResult::notChecked;
    ReadStream delta, old;
    initRead(delta, streams.deltaSize, streams.readDelta);
    initRead(old, streams.oldSize, streams.readOld);

    hpatch_compressedDiffInfo head;
    if (!getCompressedDiffInfo(&head, &delta.base))
        return delta.failed ? DeltaResult::readDeltaFailed : DeltaResult::badDelta;
    if (head.oldDataSize != streams.oldSize) return DeltaResult::wrongOld;
    if (head.newDataSize != streams.newSize) return DeltaResult::wrongNewSize;
    hpatch_TDecompress* decompressor = nullptr;
    if (head.compressedCount > 0) {
        decompressor = hpatchZlibDecompressor();
        if (!decompressor->is_can_open(head.compressType)) return DeltaResult::unknownCompression;
    }

    const size_t memorySize = streams.memory < deltaLeastMemory ? deltaLeastMemory : streams.memory;
    std::unique_ptr<unsigned char[]> memory(new (std::nothrow) unsigned char[memorySize]);
    if (!memory) return DeltaResult::noMemory;

    WriteStream out;
    std::memset(&out.base, 0, sizeof out.base);
    out.base.streamImport = &out;
    out.base.streamSize = streams.newSize;
    out.base.write = writeThrough;
    out.write = &streams.writeNew;
    out.size = streams.newSize;

    bool ok = patch_decompress_with_cache(&out.base, &old.base, &delta.base, decompressor, memory.get(),
                                          memory.get() + memorySize);
    if (old.failed) return DeltaResult::readOldFailed;
    if (delta.failed) return DeltaResult::readDeltaFailed;
    if (out.failed) return DeltaResult::writeNewFailed;
    if (!ok || out.written != streams.newSize) return DeltaResult::badDelta;
    bool listed = false;
    try {
        listed = streams.checkNew();
    } catch (...) {
        listed = false;
    }
    return listed ? DeltaResult::ok : DeltaResult::wrongNew;
}
