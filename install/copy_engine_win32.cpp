// The archive shipped whole as a source of the archive writer: read from beside the installer by
// a reader thread one block ahead, while this thread writes the block before and the writer's
// hasher hashes it, so that reading, hashing and writing overlap.
// The game sees no half-written archive: the worker moves the temp over the old archive only once
// every archive of the patch has been written and checked.
#include <windows.h>

#include "install/archive_writer_win32.h"
#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_seams_win32.h"
#include "install/piece_thread_win32.h"

InstallSeams installSeams;

namespace {

// What the reader reads while the writer writes the block before. Blocks of 2 MiB copied as fast
// as blocks of 8 MiB and 1 MiB ones a tenth slower (each block is one turn of the reader); a
// cancel still comes within a few calls when the disk takes long for each.
constexpr DWORD chunkSize = archiveBlockSize;
// A read that does not come back while the copy has already failed is given this long.
constexpr DWORD failedReadWaitMs = 2000;
// And this long once the system has been asked to cancel it.
constexpr DWORD cancelReadWaitMs = 1000;

void fail(InstallJob& job, const char* key, const std::wstring& detail) {
    job.errorKey = key;
    job.errorDetail = detail;
}

}  // namespace

std::wstring payloadTargetPath(const InstallJob& job, const PayloadFile& file) {
    return job.target + L"\\" + file.name;
}

std::wstring payloadTempPath(const InstallJob& job, const PayloadFile& file) {
    return payloadTargetPath(job, file) + tempNameSuffix;
}

bool writePayloadTemp(InstallJob& job, const PayloadFile& file, int64_t bytesBefore) {
    HANDLE source = CreateFileW(file.fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        fail(job, "errRead", file.fullPath);
        return false;
    }
    // An installer started from inside the game folder would write an archive over itself. Told
    // by the files themselves, not their paths: a link or another spelling of the folder is no way
    // around it.
    if (isGameArchive(jobFolder(job), file.name, source)) {
        CloseHandle(source);
        fail(job, "errSameDir", L"");
        return false;
    }
    ArchiveWriter* writer = startArchive(job, file, bytesBefore, WriteOn::callerThread);
    if (!writer) {
        CloseHandle(source);
        return false;
    }

    ReadChunks* chunks = allocReadChunks(source, chunkSize);
    // Even the first read goes through the reader: a source that stalls at once must not hold a cancel.
    PieceThread* reader = startPieceThread();
    bool readerStuck = false;
    bool ok = false;
    int current = 0;
    int64_t copied = 0;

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
        // A source that changed length since the scan is not the archive that was listed.
        if (!last.ok || copied + last.got > file.size || (last.got == 0 && copied != file.size)) {
            if (!archiveFailed(*writer)) fail(job, "errRead", file.fullPath);
            break;
        }
        if (last.got == 0) {
            const ArchiveEnd end = finishArchive(*writer);
            if (end == ArchiveEnd::wrongDigest) fail(job, "errCorrupt", file.name);
            ok = end == ArchiveEnd::written;
            break;
        }
        // The other buffer's block was written and hashed before this one was read: the next read
        // goes into it while this block is written (and hashed beside).
        beginRead(*reader, chunks->reads[1 - current]);
        const bool written = writeBlock(*writer, (const BYTE*)last.buffer, last.got) && waitBlock(*writer);
        copied += last.got;
        const bool read = readBack(!written);
        if (!written) break;
        if (!read) {
            fail(job, "cancel", L"");
            break;
        }
        current = 1 - current;
    }

    const bool blockKept = endArchive(writer);
    if (!readerStuck) stopPieceThread(reader);
    // Else the read, its buffers and the source handle stay with the stuck reader: freeing them
    // under a read that may still return would let it write into memory given to something else.
    // The same for a block that a write that never came back still reads.
    if (!readerStuck && !blockKept) freeReadChunks(chunks);
    if (!readerStuck) CloseHandle(source);
    return ok;
}

bool copyPayloadFile(InstallJob& job, const PayloadFile& file, int64_t bytesBefore) {
    return writePayloadTemp(job, file, bytesBefore) && movePayloadTemp(job, file);
}
