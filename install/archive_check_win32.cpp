// The step before anything is written: the game's own copy of every listed archive is read and
// hashed where its size says it may be the archive this patch installs (left alone then) or a
// version the patch knows, and judged; one archive the patch has no way to bring to its version
// refuses the whole install, with every archive's verdict in the log. Then the delta file each
// rebuild takes is hashed against SHA256SUMS. Progress and cancel as in the copy. The game's
// copies are opened once, in the held game folder; a base stays open for its rebuild, so the
// bytes checked are the bytes the rebuild reads.
#include <windows.h>

#include "core/log.h"
#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "patch/archive_verdict.h"
#include "install/piece_thread_win32.h"
#include "install/sha256.h"

namespace {

constexpr DWORD chunkSize = 2097152;
// A read that does not come back once the system has been asked to cancel it is given this long.
constexpr DWORD cancelReadWaitMs = 1000;


enum class HashOutcome { ok, cancelled, failed };

// SHA-256 of the whole file from its start, read by the reader while the chunk before is hashed.
// Fails when the file cannot be read or its length is not `size` (it changed since it was looked
// at). stuck: a read that never came back still has the handle, which must then stay open.
HashOutcome hashWholeFile(InstallJob& job, HANDLE file, int64_t size, int64_t before, std::string& digest,
                          DWORD& error, bool& stuck) {
    error = 0;
    stuck = false;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        error = GetLastError() ? GetLastError() : ERROR_SEEK;
        return HashOutcome::failed;
    }
    Sha256 hash;
    sha256Begin(hash);
    ReadChunks* chunks = allocReadChunks(file, chunkSize);
    PieceThread* reader = startPieceThread();
    HashOutcome outcome = HashOutcome::failed;
    int64_t done = 0;
    int current = 0;
    auto readBack = [&] {
        if (waitPieceUnless(*reader, job.cancel, INFINITE)) return true;
        stuck = !cancelStuckPiece(*reader, cancelReadWaitMs);
        return false;
    };
    beginRead(*reader, chunks->reads[0]);
    for (;;) {
        if (!readBack()) {
            outcome = HashOutcome::cancelled;
            break;
        }
        const ReadRequest& last = chunks->reads[current];
        if (!last.ok) {
            // The read ran on the reader's thread, whose last error this thread cannot see.
            error = ERROR_READ_FAULT;
            break;
        }
        if (last.got == 0) {
            if (done == size && sha256Finish(hash, digest)) outcome = HashOutcome::ok;
            break;
        }
        if (done + last.got > size) break;
        beginRead(*reader, chunks->reads[1 - current]);
        sha256Add(hash, last.buffer, last.got);
        done += last.got;
        job.checkBytesDone.store(before + done, std::memory_order_relaxed);
        if (job.cancel.load(std::memory_order_relaxed)) {
            readBack();
            outcome = HashOutcome::cancelled;
            break;
        }
        current = 1 - current;
    }
    if (!stuck) {
        stopPieceThread(reader);
        freeReadChunks(chunks);
    }
    if (outcome == HashOutcome::failed && !error) error = ERROR_HANDLE_EOF;
    return outcome;
}

void fail(InstallJob& job, const char* key, const std::wstring& detail) {
    job.errorKey = key;
    job.errorDetail = detail;
}

// The delta files a rebuild of this copy could take: the ones of the versions of its size.
int64_t deltaBytesToHash(const PayloadFile& file, int64_t installedSize) {
    int64_t most = 0;
    for (const PayloadBase& base : file.bases)
        if (base.size == installedSize && !base.deltaName.empty() && !base.deltaSha256.empty() && base.deltaSize > most)
            most = base.deltaSize;
    return most;
}

}  // namespace

bool checkInstalledCopies(InstallJob& job) {
    GameFolder& folder = jobFolder(job);
    std::vector<int64_t> installed(job.files.size(), -1);
    std::vector<HANDLE> copies(job.files.size(), INVALID_HANDLE_VALUE);
    std::vector<DWORD> openErrors(job.files.size(), 0);
    int64_t total = 0;
    for (size_t i = 0; i < job.files.size(); ++i) {
        const PayloadFile& file = job.files[i];
        // Absent, a link, or not readable: no copy of the game's to keep or to rebuild from.
        copies[i] = gameArchive(folder, file.name, openErrors[i]);
        LARGE_INTEGER size;
        if (copies[i] != INVALID_HANDLE_VALUE && GetFileSizeEx(copies[i], &size)) installed[i] = size.QuadPart;
        if (openErrors[i] && openErrors[i] != ERROR_FILE_NOT_FOUND)
            logLine(L"check: %s is not a file of the game folder that can be read (%lu)", file.name.c_str(),
                    (unsigned long)openErrors[i]);
        if (verdictNeedsHash(file, installed[i])) total = addBytes(total, installed[i]);
        total = addBytes(total, deltaBytesToHash(file, installed[i]));
    }
    job.checkTotalBytes.store(total, std::memory_order_relaxed);
    int64_t before = 0;
    // Every archive is judged, so that the log tells all that stands in the way at once.
    std::vector<ArchiveVerdict> verdicts(job.files.size());
    int refusing = -1;
    for (size_t i = 0; i < job.files.size(); ++i) {
        const PayloadFile& file = job.files[i];
        std::string digest;
        DWORD error = 0;
        bool stuck = false;
        // A copy that is there but cannot be read (another program holds it) is no verdict on
        // its version, and an archive that ships no whole copy has no way round it.
        const DWORD openError = openErrors[i];
        if (!file.whole && openError && openError != ERROR_FILE_NOT_FOUND && openError != notAFolderFile)
            return fail(job, errorKeyFor(openError), errorCodeDetail(openError)), false;
        if (verdictNeedsHash(file, installed[i])) {
            HashOutcome outcome = hashWholeFile(job, copies[i], installed[i], before, digest, error, stuck);
            if (stuck) abandonGameArchive(folder, file.name);
            if (outcome == HashOutcome::cancelled) return fail(job, "cancel", L""), false;
            if (outcome == HashOutcome::failed) {
                logLine(L"check: cannot read %s (%lu)", payloadTargetPath(job, file).c_str(), (unsigned long)error);
                return fail(job, errorKeyFor(error), errorCodeDetail(error)), false;
            }
            before = addBytes(before, installed[i]);
        }
        verdicts[i] = judgeArchive(file, installed[i], digest);
        // Only a base to rebuild from stays open, for the rebuild; the others are let go at once.
        if (verdicts[i].verdict != Verdict::fromBase) releaseGameArchive(folder, file.name);
        logLine(L"verdict %s: %s", file.name.c_str(), verdictText(file, verdicts[i]).c_str());
        if (refusing < 0 && verdictRefuses(verdicts[i])) refusing = (int)i;
    }
    if (refusing >= 0) {
        const PayloadFile& file = job.files[(size_t)refusing];
        return fail(job, verdictErrorKey(verdicts[(size_t)refusing]), verdictDetail(file.name, job.targetVersion, job.updates)),
               false;
    }
    // What the delta files really take to hash, now that the verdicts chose them.
    int64_t checked = before;
    for (size_t i = 0; i < job.files.size(); ++i) {
        if (verdicts[i].verdict != Verdict::fromBase) continue;
        const PayloadBase& base = job.files[i].bases[(size_t)verdicts[i].base];
        if (!base.deltaSha256.empty()) checked = addBytes(checked, base.deltaSize);
    }
    job.checkTotalBytes.store(checked, std::memory_order_relaxed);
    int64_t writeTotal = 0;
    for (size_t i = 0; i < job.files.size(); ++i) {
        PayloadFile& file = job.files[i];
        takeVerdict(file, verdicts[i]);
        if (file.current) continue;
        // A damaged download is the patch's fault, whatever the game holds.
        if (file.delta && !file.deltaSha256.empty()) {
            std::string digest;
            DWORD error = 0;
            bool stuck = false;
            HANDLE delta = CreateFileW(file.fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            HashOutcome outcome = delta == INVALID_HANDLE_VALUE
                                      ? HashOutcome::failed
                                      : hashWholeFile(job, delta, file.deltaSize, before, digest, error, stuck);
            if (delta != INVALID_HANDLE_VALUE && !stuck) CloseHandle(delta);
            if (outcome == HashOutcome::cancelled) return fail(job, "cancel", L""), false;
            if (outcome == HashOutcome::failed) return fail(job, "errRead", file.fullPath), false;
            if (digest != file.deltaSha256) {
                logLine(L"check: %s does not match SHA256SUMS", file.deltaName.c_str());
                return fail(job, "errCorrupt", file.deltaName), false;
            }
            before = addBytes(before, file.deltaSize);
        }
        writeTotal = addBytes(writeTotal, file.size);
    }
    job.writeTotalBytes.store(writeTotal, std::memory_order_relaxed);
    return true;
}
