#include "install/archive_writer_win32.h"

#include <atomic>
#include <string>

#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/install_seams_win32.h"
#include "install/piece_thread_win32.h"
#include "install/sha256.h"

namespace {

// Each block reaches the file in calls of this size. Under Wine on Linux, write calls of 1 MiB
// and more made the whole copy 2 to 4 times slower whenever the memory the page cache takes next
// had been freed in smaller pieces (by any program copying before): the time went into the
// kernel's copy into the page cache. Calls of 64 to 512 KiB kept the platform copy's speed after
// anything (bench/install_speed.sh).
constexpr DWORD writeCallSize = 262144;
// The system keeps written data in its cache and writes it out when it likes; a flush at the end
// of a large archive could then take tens of seconds on a slow disk, time in which a cancel is not
// looked at. So a flush is started every time this much more is written, on a thread of its own
// while the writes go on, and each is waited for before the next starts: what is not on the disk
// yet stays below twice this, a second or two of a slow disk's writing. (A flush waited for in
// line with the writes made the copy a fifth slower, bench/install_speed.sh.) The flush goes
// through the temp's one handle: on Windows a write then waits for a flush under way on it (both
// take the same file object), which is the price of a temp no other handle may reach; the reads
// and the hash still go on beside it.
constexpr int64_t flushEvery = 33554432;
// A write or flush that does not return after a cancel is given this long, then left to itself.
constexpr DWORD cancelWaitMs = 500;

// A write or a flush of the temp on a helper thread. On the heap: one that never comes back is
// left to itself, holding the temp, and lets go of both once it returns.
struct TempPiece {
    TempFile* temp = nullptr;
    const BYTE* data = nullptr;
    DWORD size = 0;
    bool flush = false;
    DWORD error = 0;
    std::atomic<int> state{0};  // 0 under way, 1 left to itself, 2 returned
};

void runTempPiece(void* request) {
    TempPiece* piece = (TempPiece*)request;
    // The flush goes through its seam, so that a test can hold one under way.
    if (piece->flush)
        piece->error = installSeams.flushFileBuffers(piece->temp->handle)
                           ? 0
                           : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    else
        piece->error = piece->size ? writeAll(piece->temp->handle, piece->data, piece->size) : 0;
    if (piece->state.exchange(2) == 1) {
        releaseTemp(piece->temp);
        delete piece;
    }
}

void beginTempPiece(PieceThread& helper, TempPiece& piece) {
    piece.error = 0;
    piece.state.store(0);
    beginPiece(helper, runTempPiece, &piece);
}

// Waits for the piece, looking at the cancel flag. After a cancel it gets a moment more; one that
// still has not returned is left to itself (piece becomes null, stuck is set) and false comes
// back. True when it returned, cancelled or not.
bool pieceBack(PieceThread& helper, TempPiece*& piece, const std::atomic<int32_t>& cancel, bool& stuck) {
    if (waitPieceUnless(helper, cancel, INFINITE)) return true;
    const std::atomic<int32_t> noStop{0};
    if (waitPieceUnless(helper, noStop, cancelWaitMs)) return true;
    holdTemp(piece->temp);
    if (piece->state.exchange(1) == 2) {
        // It returned just now after all.
        releaseTemp(piece->temp);
        waitPiece(helper);
        return true;
    }
    piece = nullptr;
    stuck = true;
    return false;
}

}  // namespace

struct ArchiveWriter {
    InstallJob* job = nullptr;
    const PayloadFile* file = nullptr;
    int64_t bytesBefore = 0;
    GameFolder* folder = nullptr;
    TempFile* temp = nullptr;
    PieceThread* writer = nullptr;  // none when the caller's thread writes
    PieceThread* flusher = nullptr;
    PieceThread* hasher = nullptr;  // none without a digest to check
    TempPiece* write = nullptr;
    TempPiece* flush = nullptr;
    HashRequest hashing;
    Sha256 hash;
    bool writing = false;   // a block is with the writer (and the hasher)
    bool flushing = false;
    int64_t written = 0;    // bytes back from the writer
    int64_t flushedAt = 0;  // ... as of the last flush started
    bool failed = false;
    bool finished = false;
    bool writerStuck = false, flusherStuck = false;
};

namespace {

bool fail(ArchiveWriter& w, const char* key, const std::wstring& detail) {
    if (!w.failed) {
        w.job->errorKey = key;
        w.job->errorDetail = detail;
    }
    w.failed = true;
    return false;
}

void startFlush(ArchiveWriter& w) {
    beginTempPiece(*w.flusher, *w.flush);
    w.flushing = true;
}

bool flushBack(ArchiveWriter& w) {
    if (!w.flushing) return true;
    const bool back = pieceBack(*w.flusher, w.flush, w.job->cancel, w.flusherStuck);
    w.flushing = false;
    if (!back) return fail(w, "cancel", L"");
    if (w.flush->error) return fail(w, errorKeyFor(w.flush->error), L"");
    return true;
}

}  // namespace

// A write may succeed with fewer bytes than asked (Wine does so when it crosses the end of
// the free space, which a sparse reservation does not catch). Keep writing the rest until
// everything is written or the system names a real failure.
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

ArchiveWriter* startArchive(InstallJob& job, const PayloadFile& file, int64_t bytesBefore, WriteOn writeOn) {
    GameFolder& folder = jobFolder(job);
    DWORD error = 0;
    TempFile* temp = createTemp(folder, file.name, error);
    if (!temp) {
        job.errorKey = errorKeyFor(error);
        job.errorDetail = errorCodeDetail(error);
        return nullptr;
    }
    // The final length first: the file system allocates it once, and a full disk is reported
    // before any data is written. A pointer that could not be moved there skips the reservation.
    LARGE_INTEGER position;
    position.QuadPart = file.size;
    DWORD sizeError = 0;
    if (SetFilePointerEx(temp->handle, position, nullptr, FILE_BEGIN) && !SetEndOfFile(temp->handle))
        sizeError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    position.QuadPart = 0;
    if (!sizeError && !SetFilePointerEx(temp->handle, position, nullptr, FILE_BEGIN))
        sizeError = GetLastError() ? GetLastError() : ERROR_SEEK;
    if (sizeError) {
        removeTemp(folder, file.name);
        job.errorKey = errorKeyFor(sizeError);
        job.errorDetail = errorCodeDetail(sizeError);
        return nullptr;
    }

    ArchiveWriter* w = new ArchiveWriter();
    w->job = &job;
    w->file = &file;
    w->bytesBefore = bytesBefore;
    w->folder = &folder;
    w->temp = temp;
    if (writeOn == WriteOn::ownThread) w->writer = startPieceThread();
    w->flusher = startPieceThread();
    // Hashing takes about as long as writing: on a thread of its own it runs beside the write of
    // the same block and the source's work on the next, instead of after either.
    if (!file.sha256.empty()) {
        w->hasher = startPieceThread();
        sha256Begin(w->hash);
    }
    w->write = new TempPiece();
    w->write->temp = temp;
    w->flush = new TempPiece();
    w->flush->temp = temp;
    w->flush->flush = true;
    return w;
}

bool writeBlock(ArchiveWriter& w, const BYTE* data, DWORD size) {
    if (!waitBlock(w)) return false;
    if (size == 0) return true;
    // The blocks reach the hash in order: each is hashed while it is written, and the next is
    // handed over only once this one is done.
    if (w.hasher) {
        w.hashing.hash = &w.hash;
        w.hashing.data = data;
        w.hashing.size = size;
        beginHash(*w.hasher, w.hashing);
    }
    w.write->data = data;
    w.write->size = size;
    if (w.writer)
        beginTempPiece(*w.writer, *w.write);
    else
        runTempPiece(w.write);
    w.writing = true;
    return true;
}

bool waitBlock(ArchiveWriter& w) {
    if (w.failed) return false;
    if (!w.writing) return true;
    InstallJob& job = *w.job;
    const bool back = !w.writer || pieceBack(*w.writer, w.write, job.cancel, w.writerStuck);
    // The hasher only computes: it always returns, and the block is its until then.
    if (w.hasher) waitPiece(*w.hasher);
    w.writing = false;
    if (!back) return fail(w, "cancel", L"");
    if (w.write->error) return fail(w, errorKeyFor(w.write->error), errorCodeDetail(w.write->error));
    w.written += w.write->size;
    job.bytesDone.store(w.bytesBefore + w.written, std::memory_order_relaxed);
    if (w.written - w.flushedAt >= flushEvery) {
        if (!flushBack(w)) return false;
        startFlush(w);
        w.flushedAt = w.written;
    }
    if (job.cancel.load(std::memory_order_relaxed)) return fail(w, "cancel", L"");
    return true;
}

ArchiveEnd finishArchive(ArchiveWriter& w) {
    // The last flush: everything written since the one before.
    if (!waitBlock(w) || !flushBack(w)) return ArchiveEnd::failed;
    startFlush(w);
    if (!flushBack(w)) return ArchiveEnd::failed;
    if (installSeams.afterFlush) installSeams.afterFlush(w.temp->handle);
    // A cancel that came during the flush is still in time: the old archive is in place.
    if (w.job->cancel.load(std::memory_order_relaxed)) return fail(w, "cancel", L""), ArchiveEnd::failed;
    // Checked on the temp's own handle while the old archive is still in place: a wrong length
    // then costs only this temp, never a good archive.
    LARGE_INTEGER length;
    if (w.written != w.file->size || !GetFileSizeEx(w.temp->handle, &length) || length.QuadPart != w.file->size)
        return fail(w, "errVerify", L""), ArchiveEnd::failed;
    // Before the move: a damaged archive never replaces the old one.
    if (w.hasher) {
        std::string digest;
        if (!sha256Finish(w.hash, digest))
            return fail(w, "errGeneric", errorCodeDetail(w.hash.error ? w.hash.error : ERROR_INVALID_FUNCTION)),
                   ArchiveEnd::failed;
        if (digest != w.file->sha256) {
            w.failed = true;
            return ArchiveEnd::wrongDigest;
        }
    }
    w.finished = true;
    return ArchiveEnd::written;
}

bool archiveFailed(const ArchiveWriter& w) { return w.failed; }

bool endArchive(ArchiveWriter* w) {
    if (!w) return false;
    // A block or a flush may still be under way when the source stopped early (its read failed):
    // it ends before its temp goes.
    if (w->writing) {
        if (w->writer) pieceBack(*w->writer, w->write, w->job->cancel, w->writerStuck);
        if (w->hasher) waitPiece(*w->hasher);
    }
    if (w->flushing) pieceBack(*w->flusher, w->flush, w->job->cancel, w->flusherStuck);
    stopPieceThread(w->hasher);
    // A piece left to itself keeps its thread and its request; they are never freed.
    if (!w->writerStuck) {
        stopPieceThread(w->writer);
        delete w->write;
    }
    if (!w->flusherStuck) {
        stopPieceThread(w->flusher);
        delete w->flush;
    }
    // Removed at once, or by the last piece that holds it when that returns.
    if (!w->finished) removeTemp(*w->folder, w->file->name);
    const bool keepsBlock = w->writerStuck;
    delete w;
    return keepsBlock;
}
