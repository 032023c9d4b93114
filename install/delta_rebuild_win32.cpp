// The rebuild of an archive from the game's own copy and the delta beside the installer, as a
// source of the archive writer: the delta says what to copy from the old archive and what to
// add, and the new archive comes out front to back, one block at a time, while the writer
// writes and hashes the block before. The game's copy is only read, through the handle its check
// opened; until the move it stays as it was.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "install/archive_writer_win32.h"
#include "install/delta_apply.h"
#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/piece_thread_win32.h"
#include "install/sha256.h"

namespace {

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

// What a read that never comes back may still touch: left to it, never freed.
struct Reading {
    BYTE* buffer = nullptr;
    ReadAt read;
};

struct Rebuild {
    InstallJob& job;
    ArchiveWriter& writer;
    Reading* reading;
    PieceThread* reader = nullptr;
    BYTE* blocks[2] = {nullptr, nullptr};
    int current = 0;
    DWORD fill = 0;
    bool readerStuck = false;
    // Why a callback said no, when it was not the delta's fault.
    bool cancelled = false;
    DWORD readError = 0;
    bool readFromOld = false;
    bool wrongDigest = false;

    bool stopAsked() {
        if (job.cancel.load(std::memory_order_relaxed)) cancelled = true;
        return cancelled;
    }

    bool readAt(HANDLE handle, uint64_t offset, uint8_t* data, size_t size) {
        while (size > 0) {
            if (stopAsked()) return false;
            const DWORD piece = size < readPiece ? (DWORD)size : readPiece;
            reading->read.file = handle;
            reading->read.offset = offset;
            reading->read.wanted = piece;
            beginPiece(*reader, runReadAt, &reading->read);
            if (!waitPieceUnless(*reader, job.cancel, INFINITE)) {
                cancelled = true;
                readerStuck = !cancelStuckPiece(*reader, cancelWaitMs);
                return false;
            }
            if (reading->read.error || reading->read.got != piece) {
                readError = reading->read.error ? reading->read.error : ERROR_HANDLE_EOF;
                return false;
            }
            std::memcpy(data, reading->buffer, piece);
            data += piece;
            offset += piece;
            size -= piece;
        }
        return true;
    }

    // The block is handed to the writer; the other one, which it has given back, is filled next.
    bool handOver() {
        if (!writeBlock(writer, blocks[current], fill)) return false;
        current = 1 - current;
        fill = 0;
        return true;
    }

    bool writeNew(const uint8_t* data, size_t size) {
        while (size > 0) {
            if (stopAsked()) return false;
            const DWORD room = archiveBlockSize - fill;
            const DWORD piece = size < room ? (DWORD)size : room;
            std::memcpy(blocks[current] + fill, data, piece);
            fill += piece;
            data += piece;
            size -= piece;
            if (fill == archiveBlockSize && !handOver()) return false;
        }
        return true;
    }

    // After the last byte: the rest written, flushed and checked.
    bool finish() {
        if (fill && !handOver()) return false;
        const ArchiveEnd end = finishArchive(writer);
        wrongDigest = end == ArchiveEnd::wrongDigest;
        return end == ArchiveEnd::written;
    }

    // Whether the game's copy, read through the handle the rebuild used (which has let no writer in
    // since it was opened), is still the base its check found. Only asked when the rebuild came out
    // wrong: a copy changed after its check without changing its size rebuilds wrong bytes too,
    // and that is the game folder's doing, not the download's.
    enum class Base { same, changed, unread };
    Base baseAsChecked(HANDLE old, int64_t size, const std::string& baseSha256) {
        Sha256 check;
        sha256Begin(check);
        std::string piece(readPiece, '\0');
        uint8_t* data = (uint8_t*)&piece[0];
        for (int64_t at = 0; at < size;) {
            const DWORD n = size - at < (int64_t)readPiece ? (DWORD)(size - at) : readPiece;
            if (!readAt(old, (uint64_t)at, data, n)) return Base::unread;
            sha256Add(check, data, n);
            at += n;
        }
        std::string digest;
        if (!sha256Finish(check, digest)) return Base::unread;
        return digest == baseSha256 ? Base::same : Base::changed;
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
    // A digest is what proves a rebuilt archive (the delta format carries none); the lists always
    // give one for a delta, and without it nothing is rebuilt.
    if (file.sha256.empty()) {
        fail(job, "errCorrupt", file.deltaName);
        return false;
    }
    GameFolder& folder = jobFolder(job);
    DWORD openError = 0;
    // Held since the check found it to be the base; opened now only when nothing checked it.
    HANDLE old = gameArchive(folder, file.name, openError);
    if (old == INVALID_HANDLE_VALUE) {
        // Gone, or a link where the base was: not the archive the delta was made from.
        if (openError == ERROR_FILE_NOT_FOUND || openError == notAFolderFile)
            fail(job, "errBase", file.name);
        else
            fail(job, errorKeyFor(openError), errorCodeDetail(openError));
        return false;
    }
    HANDLE delta = CreateFileW(file.fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (delta == INVALID_HANDLE_VALUE) {
        releaseGameArchive(folder, file.name);
        fail(job, "errRead", file.fullPath);
        return false;
    }
    // The base was checked by size and digest a moment ago; a copy that changed since is refused.
    const int64_t oldSize = sizeOfHandle(old), deltaSize = sizeOfHandle(delta);
    if (oldSize != file.baseSize || deltaSize < 0) {
        releaseGameArchive(folder, file.name);
        CloseHandle(delta);
        fail(job, oldSize != file.baseSize ? "errBase" : "errRead", oldSize != file.baseSize ? file.name : file.fullPath);
        return false;
    }
    ArchiveWriter* writer = startArchive(job, file, bytesBefore, WriteOn::ownThread);
    if (!writer) {
        releaseGameArchive(folder, file.name);
        CloseHandle(delta);
        return false;
    }

    Reading* reading = new Reading();
    reading->buffer = (BYTE*)VirtualAlloc(nullptr, readPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    reading->read.buffer = reading->buffer;
    Rebuild rebuild{job, *writer, reading};
    for (BYTE*& block : rebuild.blocks)
        block = (BYTE*)VirtualAlloc(nullptr, archiveBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    rebuild.reader = startPieceThread();

    DeltaResult result = DeltaResult::noMemory;
    if (reading->buffer && rebuild.blocks[0] && rebuild.blocks[1]) {
        DeltaStreams streams;
        streams.oldSize = (uint64_t)oldSize;
        streams.readOld = [&](uint64_t offset, uint8_t* data, size_t size) {
            rebuild.readFromOld = true;
            return rebuild.readAt(old, offset, data, size);
        };
        streams.deltaSize = (uint64_t)deltaSize;
        streams.readDelta = [&](uint64_t offset, uint8_t* data, size_t size) {
            rebuild.readFromOld = false;
            return rebuild.readAt(delta, offset, data, size);
        };
        streams.newSize = (uint64_t)file.size;
        streams.writeNew = [&](uint64_t, const uint8_t* data, size_t size) { return rebuild.writeNew(data, size); };
        streams.checkNew = [&] { return rebuild.finish(); };
        result = applyDelta(streams);
    }

    const bool ok = result == DeltaResult::ok;
    if (!ok && rebuild.wrongDigest) {
        const Rebuild::Base base = rebuild.baseAsChecked(old, oldSize, file.baseSha256);
        if (base == Rebuild::Base::same)
            fail(job, "errCorrupt", file.deltaName);
        else if (rebuild.cancelled)
            fail(job, "cancel", L"");
        else if (rebuild.readError)
            fail(job, errorKeyFor(rebuild.readError), errorCodeDetail(rebuild.readError));
        else {
            logLine(L"base check: %s changed after its check", file.name.c_str());
            fail(job, "errBase", file.name);
        }
    } else if (!ok && !archiveFailed(*writer)) {
        if (rebuild.cancelled)
            fail(job, "cancel", L"");
        else if (rebuild.readError && rebuild.readFromOld)
            fail(job, errorKeyFor(rebuild.readError), errorCodeDetail(rebuild.readError));
        else if (rebuild.readError)
            fail(job, "errRead", file.fullPath);
        else if (result == DeltaResult::noMemory)
            fail(job, "errGeneric", errorCodeDetail(ERROR_NOT_ENOUGH_MEMORY));
        else
            fail(job, "errCorrupt", file.deltaName);
    }
    if (!ok && job.errorKey == "errCorrupt") {
        // Damaged, cut short, made from another archive, or rebuilding other bytes than listed.
        logLine(L"rebuild: %s from %s: %S", file.name.c_str(), file.deltaName.c_str(), deltaResultName(result));
    }

    const bool blockKept = endArchive(writer);
    if (!rebuild.readerStuck) stopPieceThread(rebuild.reader);
    // What a stuck piece may still touch stays with it: the reader's buffer and the handles it
    // reads, the block a write still has.
    if (!rebuild.readerStuck) {
        releaseGameArchive(folder, file.name);
        CloseHandle(delta);
        VirtualFree(reading->buffer, 0, MEM_RELEASE);
        delete reading;
    } else {
        abandonGameArchive(folder, file.name);
    }
    if (!blockKept)
        for (BYTE* block : rebuild.blocks)
            if (block) VirtualFree(block, 0, MEM_RELEASE);
    if (!ok) removeTemp(folder, file.name);
    return ok;
}
