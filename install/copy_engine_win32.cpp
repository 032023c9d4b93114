// Writes one archive so the game never sees a half-written file: the data goes to a temporary
// file beside the target that is sized first, filled with the next read overlapped with the
// current write, flushed and checked; the worker moves it over the old archive only once every
// archive of the patch has got that far.
#include <windows.h>

#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/install_seams_win32.h"
#include "install/piece_thread_win32.h"
#include "install/sha256.h"

InstallSeams installSeams;

namespace {

// What the reader reads while the worker writes the chunk before; progress and the cancel check
// come once per chunk. Chunks of 2 MiB copied as fast as chunks of 8 MiB and 1 MiB ones a tenth
// slower (each chunk is one turn of the reader); a cancel still comes within a few calls when the
// disk takes long for each.
constexpr DWORD chunkSize = 2097152;
// Each chunk reaches the file in calls of this size. Under Wine on Linux, write calls of 1 MiB
// and more made the whole copy 2 to 4 times slower whenever the memory the page cache takes next
// had been freed in smaller pieces (by any program copying before): the time went into the
// kernel's copy into the page cache. Calls of 64 to 512 KiB kept the platform copy's speed after
// anything (bench/install_speed.sh).
constexpr DWORD writeCallSize = 262144;
// The system keeps written data in its cache and writes it out when it likes; a flush at the end
// of a large archive could then take tens of seconds on a slow disk, time in which a cancel is not
// looked at. So the copy starts a flush every time this much more is written, on a thread and a
// handle of its own while the writes go on, and waits for each before it starts the next: what
// is not on the disk yet stays below twice this, a second or two of a slow disk's writing. (A
// flush waited for in line with the writes made the copy a fifth slower, bench/install_speed.sh.)
constexpr int64_t flushEvery = 33554432;
// A flush that does not return after a cancel is given this long, then left to itself.
constexpr DWORD cancelFlushWaitMs = 500;
// A read that does not come back while the copy has already failed is given this long.
constexpr DWORD failedReadWaitMs = 2000;
// And this long once the system has been asked to cancel it.
constexpr DWORD cancelReadWaitMs = 1000;
constexpr DWORD fullPathCapacity = 520;

// Paths whose full form does not fit count as different: a real clash then surfaces at the
// open or the move.
bool sameFile(const std::wstring& a, const std::wstring& b) {
    wchar_t fullA[fullPathCapacity], fullB[fullPathCapacity];
    DWORD lengthA = GetFullPathNameW(a.c_str(), fullPathCapacity, fullA, nullptr);
    DWORD lengthB = GetFullPathNameW(b.c_str(), fullPathCapacity, fullB, nullptr);
    if (lengthA == 0 || lengthA >= fullPathCapacity || lengthB == 0 || lengthB >= fullPathCapacity) return false;
    return CompareStringOrdinal(fullA, (int)lengthA, fullB, (int)lengthB, TRUE) == CSTR_EQUAL;
}

void fail(InstallJob& job, const char* key, const std::wstring& detail) {
    job.errorKey = key;
    job.errorDetail = detail;
}


}  // namespace

// A write may succeed with fewer bytes than asked (Wine does so when it crosses the end of
// the free space, which a sparse reservation does not catch). Keep writing the rest until
// everything is written or the system names a real failure. Returns 0 or the error code.
DWORD writeAll(HANDLE file, const BYTE* data, DWORD count) {
    while (count > 0) {
        DWORD written = 0;
        const DWORD call = count < writeCallSize ? count : writeCallSize;
        if (!installSeams.writeFile(file, data, call, &written, nullptr)) {
            DWORD code = GetLastError();
            return code ? code : ERROR_WRITE_FAULT;
        }
        if (written == 0) {
            // Success without progress would loop for ever; the device is not taking data. The
            // call succeeded, so the last error is an earlier call's: it says nothing here.
            return ERROR_WRITE_FAULT;
        }
        data += written;
        count -= written;
    }
    return 0;
}

std::wstring payloadTargetPath(const InstallJob& job, const PayloadFile& file) {
    return job.target + L"\\" + file.name;
}

std::wstring payloadTempPath(const InstallJob& job, const PayloadFile& file) {
    return payloadTargetPath(job, file) + tempNameSuffix;
}

bool writePayloadTemp(InstallJob& job, const PayloadFile& file, int64_t bytesBefore) {
    const std::wstring dest = payloadTargetPath(job, file);
    const std::wstring temp = payloadTempPath(job, file);

    if (sameFile(dest, file.fullPath)) {
        fail(job, "errSameDir", L"");
        return false;
    }

    // With a SHA256SUMS beside the installer the hash grows with every chunk as it is written, so
    // a damaged download is caught without a second pass over the archive.
    Sha256 hash;
    const bool verify = !file.sha256.empty();
    if (verify) sha256Begin(hash);

    HANDLE source = CreateFileW(file.fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        fail(job, "errRead", file.fullPath);
        return false;
    }

    // CREATE_ALWAYS truncates a temp file left behind by an interrupted run. Shared for writing
    // only with the copy's own flush handle (opened next, before anyone else could), and for
    // deletion so that a flush left to itself never keeps the file from being removed.
    HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        CloseHandle(source);
        fail(job, errorKeyFor(code), errorCodeDetail(code));
        return false;
    }

    // Reserving the final length lets the file system allocate once and reports a full
    // disk before any data is written.
    LARGE_INTEGER position;
    position.QuadPart = file.size;
    if (SetFilePointerEx(out, position, nullptr, FILE_BEGIN) && !SetEndOfFile(out)) {
        DWORD code = GetLastError();
        CloseHandle(out);
        CloseHandle(source);
        DeleteFileW(temp.c_str());
        fail(job, errorKeyFor(code), errorCodeDetail(code));
        return false;
    }
    position.QuadPart = 0;
    SetFilePointerEx(out, position, nullptr, FILE_BEGIN);

    ReadChunks* chunks = allocReadChunks(source, chunkSize);
    // Even the first read goes through the reader: a source that stalls at once must not hold a cancel.
    PieceThread* reader = startPieceThread();
    // Hashing takes about as long as writing: on a thread of its own it runs beside the write of
    // the same chunk and the read of the next, instead of after either.
    PieceThread* hasher = verify ? startPieceThread() : nullptr;
    // Without a handle of its own the flushes run in line on the copy's handle.
    FlushRequest* flush = new FlushRequest();
    flush->file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    PieceThread* flusher = flush->file != INVALID_HANDLE_VALUE ? startPieceThread() : new PieceThread();
    if (flush->file == INVALID_HANDLE_VALUE) flush->file = out;
    bool flushing = false;
    int current = 0;
    int64_t copied = 0, flushed = 0;
    bool ok = false;
    bool readerStuck = false, flusherStuck = false;
    const std::atomic<int32_t> noStop{0};

    // After a cancel the flush under way gets a moment to return; one that has not is left to the
    // flusher, which closes its handle and frees the request once it does.
    auto letFlushGo = [&] {
        if (!waitPieceUnless(*flusher, noStop, cancelFlushWaitMs)) {
            if (abandonFlush(flush))
                waitPiece(*flusher);
            else
                flusherStuck = true;
        }
        flushing = false;
    };
    // Waits for the flush under way. False when the install was cancelled meanwhile.
    auto flushBack = [&] {
        if (!flushing) return true;
        if (waitPieceUnless(*flusher, job.cancel, INFINITE)) {
            flushing = false;
            return true;
        }
        letFlushGo();
        return false;
    };
    auto startFlush = [&] {
        beginFlush(*flusher, *flush);
        flushing = true;
    };

    // Waits for the read under way. False when it did not come back: the install was cancelled, or
    // (failing) the copy has failed already and the read would only delay saying so.
    auto readBack = [&](bool failing) {
        if (waitPieceUnless(*reader, job.cancel, failing ? failedReadWaitMs : INFINITE)) return true;
        readerStuck = !cancelStuckPiece(*reader, cancelReadWaitMs);
        return false;
    };

    beginRead(*reader, chunks->reads[0]);
    if (!readBack(false)) fail(job, "cancel", L"");
    else for (;;) {
        const ReadRequest& last = chunks->reads[current];
        if (!last.ok) {
            fail(job, "errRead", file.fullPath);
            break;
        }
        if (last.got == 0) {
            if (copied != file.size) {
                // The source changed length while it was being copied.
                fail(job, "errRead", file.fullPath);
                break;
            }
            // The last flush: everything written since the one before.
            if (!flushBack()) {
                fail(job, "cancel", L"");
                break;
            }
            if (!flush->error) {
                startFlush();
                if (!flushBack()) {
                    fail(job, "cancel", L"");
                    break;
                }
            }
            if (flush->error) {
                fail(job, errorKeyFor(flush->error), L"");
                break;
            }
            if (installSeams.afterFlush) installSeams.afterFlush(out);
            // A cancel that came during the flush is still in time: the old archive is in place.
            if (job.cancel.load(std::memory_order_relaxed)) {
                fail(job, "cancel", L"");
                break;
            }
            // Checked on the temp file's own handle while the old archive is still in place: a
            // wrong length (a seek back to the start that failed unnoticed, say) then costs only
            // this temp file, never a good archive.
            LARGE_INTEGER length;
            if (!GetFileSizeEx(out, &length) || length.QuadPart != file.size) {
                fail(job, "errVerify", L"");
                break;
            }
            // Before the move: a damaged archive never replaces the old one.
            std::string digest;
            if (verify && !sha256Finish(hash, digest)) {
                fail(job, "errGeneric", errorCodeDetail(hash.error));
                break;
            }
            if (verify && digest != file.sha256) {
                fail(job, "errCorrupt", file.name);
                break;
            }
            ok = true;
            break;
        }

        beginRead(*reader, chunks->reads[1 - current]);
        // The chunks reach the hash in order: each is hashed while it is written, and the next
        // is handed over only once this one is done.
        HashRequest piece;
        piece.hash = &hash;
        piece.data = last.buffer;
        piece.size = last.got;
        if (verify) beginHash(*hasher, piece);

        DWORD writeError = writeAll(out, (const BYTE*)last.buffer, last.got);
        bool stop = false;
        if (!writeError && copied + last.got - flushed >= flushEvery) {
            if (!flushBack())
                stop = true;
            else if (flush->error)
                writeError = flush->error;
            else {
                startFlush();
                flushed = copied + last.got;
            }
        }
        if (writeError) fail(job, errorKeyFor(writeError), errorCodeDetail(writeError));

        // The other buffer and the source handle stay the reader's until it has served the chunk,
        // and this buffer the hasher's until it has hashed it.
        if (verify) waitPiece(*hasher);
        const bool read = readBack(writeError != 0);

        copied += last.got;
        job.bytesDone.store(bytesBefore + copied, std::memory_order_relaxed);

        if (writeError) break;
        if (stop || !read || job.cancel.load(std::memory_order_relaxed)) {
            fail(job, "cancel", L"");
            break;
        }
        current = 1 - current;
    }

    stopPieceThread(hasher);
    // A flush may still be under way when the copy ended early. A cancel does not wait it out, as
    // on a slow disk that takes seconds; after a failure it ends before its handle closes.
    if (!flusherStuck && flushing) {
        if (job.errorKey == "cancel")
            letFlushGo();
        else
            waitPiece(*flusher);
    }
    if (!flusherStuck) {
        stopPieceThread(flusher);
        if (flush->file != out) CloseHandle(flush->file);
        delete flush;
    }
    if (!readerStuck) {
        stopPieceThread(reader);
        freeReadChunks(chunks);
        CloseHandle(source);
    }
    // Else the read, its buffers and the source handle stay with the stuck reader: freeing them
    // under a read that may still return would let it write into memory given to something else.
    CloseHandle(out);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

bool copyPayloadFile(InstallJob& job, const PayloadFile& file, int64_t bytesBefore) {
    return writePayloadTemp(job, file, bytesBefore) && movePayloadTemp(job, file);
}
