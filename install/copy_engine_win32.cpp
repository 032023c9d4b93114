// Installs one archive so the game never sees a half-written file: the data goes to a
// temporary file beside the target that is sized first, filled with the next read
// overlapped with the current write, flushed, and only then moved over the old archive.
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

void fail(InstallJob& job, const char* key, const std::wstring& detail) {
    job.errorKey = key;
    job.errorDetail = detail;
}

}  // namespace

bool copyPayloadFile(InstallJob& job, const PayloadFile& file, int64_t bytesBefore) {
    const std::wstring dest = job.target + L"\\" + file.name;
    const std::wstring temp = dest + tempNameSuffix;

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

    // CREATE_ALWAYS truncates a temp file left behind by an interrupted run.
    HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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

    BYTE* buffers[2] = {
        (BYTE*)VirtualAlloc(nullptr, chunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
        (BYTE*)VirtualAlloc(nullptr, chunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
    };

    ReadRequest last;
    last.source = source;
    last.buffer = buffers[0];
    last.wanted = chunkSize;
    readChunk(last);
    PieceThread reader;
    startPieceThread(reader);
    // Hashing takes about as long as writing: on a thread of its own it runs beside the write of
    // the same chunk and the read of the next, instead of after either.
    PieceThread hasher;
    if (verify) startPieceThread(hasher);
    int current = 0;
    int64_t copied = 0;
    bool ok = false;

    for (;;) {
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
            if (!FlushFileBuffers(out)) {
                fail(job, errorKeyFor(GetLastError()), L"");
                break;
            }
            if (installSeams.afterFlush) installSeams.afterFlush(out);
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

        ReadRequest next = last;
        next.buffer = buffers[1 - current];
        beginRead(reader, next);
        // The chunks reach the hash in order: each is hashed while it is written, and the next
        // is handed over only once this one is done.
        HashRequest piece;
        piece.hash = &hash;
        piece.data = buffers[current];
        piece.size = last.got;
        if (verify) beginHash(hasher, piece);

        DWORD writeError = writeAll(out, buffers[current], last.got);
        if (writeError) fail(job, errorKeyFor(writeError), errorCodeDetail(writeError));

        // The other buffer and the source handle stay the reader's until it has served the chunk,
        // and this buffer the hasher's until it has hashed it.
        waitPiece(reader);
        if (verify) waitPiece(hasher);

        copied += last.got;
        job.bytesDone.store(bytesBefore + copied, std::memory_order_relaxed);

        if (job.cancel.load(std::memory_order_relaxed)) {
            fail(job, "cancel", L"");
            break;
        }
        if (writeError) break;

        last = next;
        current = 1 - current;
    }

    stopPieceThread(reader);
    stopPieceThread(hasher);
    for (BYTE* buffer : buffers)
        if (buffer) VirtualFree(buffer, 0, MEM_RELEASE);
    CloseHandle(source);
    CloseHandle(out);

    if (ok) {
        DWORD oldAttributes = GetFileAttributesW(dest.c_str());
        bool clearedReadOnly = false;
        if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY))
            clearedReadOnly = SetFileAttributesW(dest.c_str(), oldAttributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;

        if (!MoveFileExW(temp.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DWORD code = GetLastError();
            // The old archive stays exactly as it was, attribute included.
            if (clearedReadOnly) SetFileAttributesW(dest.c_str(), oldAttributes);
            fail(job, moveErrorKeyFor(code), errorCodeDetail(code));
        } else {
            if (installSeams.afterMove) installSeams.afterMove(dest);
            WIN32_FILE_ATTRIBUTE_DATA data;
            int64_t size = -1;
            if (GetFileAttributesExW(dest.c_str(), GetFileExInfoStandard, &data))
                size = ((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
            if (size == file.size) return true;
            fail(job, "errVerify", L"");
        }
    }

    DeleteFileW(temp.c_str());
    return false;
}
