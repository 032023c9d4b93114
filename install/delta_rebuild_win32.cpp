// Rebuilds an archive from the game's own copy and the delta beside the installer, into the
// temp file beside the archive, as the copy engine writes a whole one: sized first, written in
// order, hashed on the way, flushed as it goes and checked before the worker may move it in.
// The game's copy is only read; until the move it stays as it was.
#include <windows.h>

#include <cstring>

#include "core/log.h"
#include "install/delta_apply.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/install_seams_win32.h"
#include "install/piece_thread_win32.h"
#include "install/sha256.h"

namespace {

// What the rebuild hands to the writer and the hasher at a time; while they work on one block
// the delta fills the other, so building, hashing and writing overlap.
constexpr DWORD blockSize = 2097152;
// As in the copy: a flush is started each time this much more is written, so that what waits for
// the disk stays bounded and a cancel is not held up by a long final flush.
constexpr int64_t flushEvery = 33554432;
// Reads larger than this go to the reader in pieces: its buffer is its own, so that a read that
// never comes back never writes into memory given to something else.
constexpr DWORD readPiece = 1048576;
constexpr DWORD cancelWaitMs = 1000;

struct ReadAt {
    HANDLE file = INVALID_HANDLE_VALUE;
    uint64_t offset = 0;
    BYTE* buffer = nullptr;
    DWORD wanted = 0;
    DWORD got = 0;
    DWORD error = 0;
};

void runReadAt(void* request) {
    ReadAt& read = *(ReadAt*)request;
    OVERLAPPED at = {};
    at.Offset = (DWORD)read.offset;
    at.OffsetHigh = (DWORD)(read.offset >> 32);
    read.got = 0;
    read.error = 0;
    if (!read.buffer)
        read.error = ERROR_NOT_ENOUGH_MEMORY;
    else if (!ReadFile(read.file, read.buffer, read.wanted, &read.got, &at))
        read.error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
}

struct WriteBlock {
    HANDLE file = INVALID_HANDLE_VALUE;
    const BYTE* data = nullptr;
    DWORD size = 0;
    bool flushAfter = false;
    DWORD error = 0;
};

void runWrite(void* request) {
    WriteBlock& block = *(WriteBlock*)request;
    block.error = block.size ? writeAll(block.file, block.data, block.size) : 0;
    if (!block.error && block.flushAfter && !FlushFileBuffers(block.file))
        block.error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
}

// Everything a piece that never comes back may still touch: it is left to that piece, never freed.
struct Rig {
    BYTE* readBuffer = nullptr;
    ReadAt read;
    BYTE* blocks[2] = {nullptr, nullptr};
    WriteBlock write;
    HashRequest hashing;
    HANDLE old = INVALID_HANDLE_VALUE, delta = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
};

struct Rebuild {
    Rebuild(InstallJob& job, const PayloadFile& file, int64_t bytesBefore, Rig* rig)
        : job(job), file(file), bytesBefore(bytesBefore), rig(rig) {}
    InstallJob& job;
    const PayloadFile& file;
    int64_t bytesBefore;
    Rig* rig;
    PieceThread* reader = nullptr;
    PieceThread* writer = nullptr;
    PieceThread* hasher = nullptr;
    Sha256 hash;
    int current = 0;
    DWORD fill = 0;
    bool writing = false;  // a block is with the writer and the hasher
    int64_t handed = 0;    // bytes given to the writer so far
    int64_t flushed = 0;   // ... as of the last flush it was asked for
    bool readerStuck = false, writerStuck = false;
    // Why a callback said no, when it was not the delta's fault.
    bool cancelled = false;
    DWORD readError = 0;
    bool readFromOld = false;
    DWORD writeError = 0;

    bool stopAsked() {
        if (job.cancel.load(std::memory_order_relaxed)) cancelled = true;
        return cancelled;
    }

    bool readAt(HANDLE handle, uint64_t offset, uint8_t* data, size_t size) {
        while (size > 0) {
            if (stopAsked()) return false;
            const DWORD piece = size < readPiece ? (DWORD)size : readPiece;
            rig->read.file = handle;
            rig->read.offset = offset;
            rig->read.wanted = piece;
            beginPiece(*reader, runReadAt, &rig->read);
            if (!waitPieceUnless(*reader, job.cancel, INFINITE)) {
                cancelled = true;
                readerStuck = !cancelStuckPiece(*reader, cancelWaitMs);
                return false;
            }
            if (rig->read.error || rig->read.got != piece) {
                readError = rig->read.error ? rig->read.error : ERROR_HANDLE_EOF;
                return false;
            }
            std::memcpy(data, rig->readBuffer, piece);
            data += piece;
            offset += piece;
            size -= piece;
        }
        return true;
    }

    // Waits for the block with the writer and the hasher. False on a cancel or a failed write.
    bool blockBack() {
        if (!writing) return true;
        if (!waitPieceUnless(*writer, job.cancel, INFINITE)) {
            cancelled = true;
            const std::atomic<int32_t> noStop{0};
            writerStuck = !waitPieceUnless(*writer, noStop, cancelWaitMs);
        }
        waitPiece(*hasher);
        writing = false;
        if (writerStuck || cancelled) return false;
        if (rig->write.error) {
            writeError = rig->write.error;
            return false;
        }
        job.bytesDone.store(bytesBefore + handed, std::memory_order_relaxed);
        return true;
    }

    bool handOver(bool last) {
        if (!blockBack()) return false;
        rig->write.file = rig->out;
        rig->write.data = rig->blocks[current];
        rig->write.size = fill;
        rig->write.flushAfter = last || handed + fill - flushed >= flushEvery;
        if (rig->write.flushAfter) flushed = handed + fill;
        rig->hashing.hash = &hash;
        rig->hashing.data = rig->blocks[current];
        rig->hashing.size = fill;
        beginHash(*hasher, rig->hashing);
        beginPiece(*writer, runWrite, &rig->write);
        writing = true;
        handed += fill;
        current = 1 - current;
        fill = 0;
        return true;
    }

    bool writeNew(const uint8_t* data, size_t size) {
        while (size > 0) {
            if (stopAsked()) return false;
            const DWORD room = blockSize - fill;
            const DWORD piece = size < room ? (DWORD)size : room;
            std::memcpy(rig->blocks[current] + fill, data, piece);
            fill += piece;
            data += piece;
            size -= piece;
            if (fill == blockSize && !handOver(false)) return false;
        }
        return true;
    }

    // After the last byte: the rest written and flushed, the length and the digest checked.
    bool finish() {
        if (!handOver(true) || !blockBack()) return false;
        if (installSeams.afterFlush) installSeams.afterFlush(rig->out);
        // A cancel that came during the flush is still in time: the old archive is in place.
        if (stopAsked()) return false;
        LARGE_INTEGER length;
        if (!GetFileSizeEx(rig->out, &length) || length.QuadPart != file.size) {
            writeError = ERROR_FILE_INVALID;
            return false;
        }
        std::string digest;
        if (!sha256Finish(hash, digest)) {
            writeError = hash.error ? hash.error : ERROR_INVALID_FUNCTION;
            return false;
        }
        return digest == file.sha256;
    }

    // Whether the game's copy, read through the handle the rebuild used (which has let no writer in
    // since it was opened), is still the base its check found. Only asked when the rebuild came out
    // wrong: a copy changed after its check without changing its size rebuilds wrong bytes too,
    // and that is the game folder's doing, not the download's.
    enum class Base { same, changed, unread };
    Base baseAsChecked(int64_t size) {
        Sha256 check;
        sha256Begin(check);
        std::string piece(readPiece, '\0');
        uint8_t* data = (uint8_t*)&piece[0];
        for (int64_t at = 0; at < size;) {
            const DWORD n = size - at < (int64_t)readPiece ? (DWORD)(size - at) : readPiece;
            if (!readAt(rig->old, (uint64_t)at, data, n)) return Base::unread;
            sha256Add(check, data, n);
            at += n;
        }
        std::string digest;
        if (!sha256Finish(check, digest)) return Base::unread;
        return digest == file.baseSha256 ? Base::same : Base::changed;
    }
};

void fail(InstallJob& job, const char* key, const std::wstring& detail) {
    job.errorKey = key;
    job.errorDetail = detail;
}

int64_t sizeOfHandle(HANDLE handle) {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
}

}  // namespace

bool writeDeltaTemp(InstallJob& job, const PayloadFile& file, int64_t bytesBefore) {
    const std::wstring dest = payloadTargetPath(job, file);
    const std::wstring temp = payloadTempPath(job, file);
    Rig* rig = new Rig();
    rig->old = CreateFileW(dest.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (rig->old == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        delete rig;
        fail(job, errorKeyFor(code), errorCodeDetail(code));
        return false;
    }
    rig->delta = CreateFileW(file.fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (rig->delta == INVALID_HANDLE_VALUE) {
        CloseHandle(rig->old);
        delete rig;
        fail(job, "errRead", file.fullPath);
        return false;
    }
    // The base was checked by size and digest a moment ago; a copy that changed since is refused.
    const int64_t oldSize = sizeOfHandle(rig->old), deltaSize = sizeOfHandle(rig->delta);
    if (oldSize != file.baseSize || deltaSize < 0) {
        CloseHandle(rig->old);
        CloseHandle(rig->delta);
        delete rig;
        fail(job, oldSize != file.baseSize ? "errBase" : "errRead", oldSize != file.baseSize ? file.name : file.fullPath);
        return false;
    }
    // Shared for deletion so that a write left to itself never keeps the file from being removed.
    rig->out = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (rig->out == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        CloseHandle(rig->old);
        CloseHandle(rig->delta);
        delete rig;
        fail(job, errorKeyFor(code), errorCodeDetail(code));
        return false;
    }
    // The final length first: a disk without room says so before any data is written.
    LARGE_INTEGER position;
    position.QuadPart = file.size;
    DWORD sizeError = 0;
    if (!SetFilePointerEx(rig->out, position, nullptr, FILE_BEGIN) || !SetEndOfFile(rig->out)) sizeError = GetLastError();
    position.QuadPart = 0;
    if (!sizeError && !SetFilePointerEx(rig->out, position, nullptr, FILE_BEGIN)) sizeError = GetLastError();
    if (sizeError) {
        CloseHandle(rig->out);
        CloseHandle(rig->old);
        CloseHandle(rig->delta);
        DeleteFileW(temp.c_str());
        delete rig;
        fail(job, errorKeyFor(sizeError), errorCodeDetail(sizeError));
        return false;
    }

    rig->readBuffer = (BYTE*)VirtualAlloc(nullptr, readPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    rig->read.buffer = rig->readBuffer;
    for (BYTE*& block : rig->blocks) block = (BYTE*)VirtualAlloc(nullptr, blockSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);

    Rebuild rebuild(job, file, bytesBefore, rig);
    rebuild.reader = startPieceThread();
    rebuild.writer = startPieceThread();
    rebuild.hasher = startPieceThread();
    sha256Begin(rebuild.hash);

    DeltaResult result = DeltaResult::noMemory;
    if (rig->readBuffer && rig->blocks[0] && rig->blocks[1]) {
        DeltaStreams streams;
        streams.oldSize = (uint64_t)oldSize;
        streams.readOld = [&](uint64_t offset, uint8_t* data, size_t size) {
            rebuild.readFromOld = true;
            return rebuild.readAt(rig->old, offset, data, size);
        };
        streams.deltaSize = (uint64_t)deltaSize;
        streams.readDelta = [&](uint64_t offset, uint8_t* data, size_t size) {
            rebuild.readFromOld = false;
            return rebuild.readAt(rig->delta, offset, data, size);
        };
        streams.newSize = (uint64_t)file.size;
        streams.writeNew = [&](uint64_t, const uint8_t* data, size_t size) { return rebuild.writeNew(data, size); };
        streams.checkNew = [&] { return rebuild.finish(); };
        result = applyDelta(streams);
    }
    // A write or flush may still be under way when the rebuild failed: it ends before its handle closes.
    if (!rebuild.writerStuck && rebuild.writing) waitPiece(*rebuild.writer);

    bool ok = result == DeltaResult::ok;
    if (!ok) {
        if (rebuild.cancelled)
            fail(job, "cancel", L"");
        else if (rebuild.writeError)
            fail(job, errorKeyFor(rebuild.writeError), errorCodeDetail(rebuild.writeError));
        else if (rebuild.readError && rebuild.readFromOld)
            fail(job, errorKeyFor(rebuild.readError), errorCodeDetail(rebuild.readError));
        else if (rebuild.readError)
            fail(job, "errRead", file.fullPath);
        else if (result == DeltaResult::noMemory)
            fail(job, "errGeneric", errorCodeDetail(ERROR_NOT_ENOUGH_MEMORY));
        else if (result == DeltaResult::wrongNew && rebuild.baseAsChecked(oldSize) != Rebuild::Base::same) {
            if (rebuild.cancelled)
                fail(job, "cancel", L"");
            else if (rebuild.readError)
                fail(job, errorKeyFor(rebuild.readError), errorCodeDetail(rebuild.readError));
            else {
                logLine(L"base check: %s changed after its check", file.name.c_str());
                fail(job, "errBase", file.name);
            }
        } else {
            // Damaged, cut short, made from another archive, or rebuilding other bytes than listed.
            logLine(L"rebuild: %s from %s: %S", file.name.c_str(), file.deltaName.c_str(), deltaResultName(result));
            fail(job, "errCorrupt", file.deltaName);
        }
    }

    stopPieceThread(rebuild.hasher);
    if (!rebuild.writerStuck) stopPieceThread(rebuild.writer);
    if (!rebuild.readerStuck) stopPieceThread(rebuild.reader);
    // What a stuck piece may still touch stays with it: its buffers and the handles it uses.
    if (!rebuild.readerStuck) {
        CloseHandle(rig->old);
        CloseHandle(rig->delta);
        VirtualFree(rig->readBuffer, 0, MEM_RELEASE);
    }
    if (!rebuild.writerStuck) {
        CloseHandle(rig->out);
        for (BYTE* block : rig->blocks)
            if (block) VirtualFree(block, 0, MEM_RELEASE);
    }
    if (!rebuild.readerStuck && !rebuild.writerStuck) delete rig;
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}
