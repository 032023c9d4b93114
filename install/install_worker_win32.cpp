// The install worker thread: writes every archive's temp file, then moves them all into place,
// and reports the outcome once.
#include <windows.h>

#include <atomic>
#include <vector>

#include "core/log.h"
#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"

namespace {

DWORD WINAPI workerMain(void* parameter) {
    installWorker(*(InstallJob*)parameter);
    return 0;
}

// A cancel is reported as such, never as what the next step would have met (a disk that is
// nearly full, say).
bool cancelled(InstallJob& job) {
    if (!job.cancel.load(std::memory_order_relaxed)) return false;
    job.errorKey = "cancel";
    job.errorDetail.clear();
    return true;
}

}  // namespace

void installWorker(InstallJob& job) {
    // Everything below happens in this folder, held since the checks before the install chose it.
    jobFolder(job);
    // The game's own archives are looked at first: a delta's base that is not the one it was made
    // from refuses the whole install before anything is written.
    bool failed = cancelled(job) || !checkInstalledCopies(job);
    job.phase.store(InstallWriting, std::memory_order_release);
    std::vector<bool> withTemp(job.files.size(), false);
    int64_t before = 0;
    for (size_t i = 0; !failed && i < job.files.size(); ++i) {
        const PayloadFile& file = job.files[i];
        if (file.current) continue;
        if (cancelled(job) || !(file.delta ? writeDeltaTemp(job, file, before) : writePayloadTemp(job, file, before))) {
            failed = true;
            break;
        }
        withTemp[i] = true;
        if (file.delta)
            logLine(L"rebuilt %s from %s", file.name.c_str(), file.deltaName.c_str());
        if (!file.sha256.empty()) logLine(L"verified %s", file.name.c_str());
        before = addBytes(before, file.size);
    }
    // Up to here the game's archives are all as they were: a cancel that came during the last
    // flush, or an archive another program holds, still leaves them so. Each temp is still open,
    // shared with nobody, and moves by that handle: what replaces an archive is what was checked.
    if (!failed) failed = cancelled(job) || !targetsReplaceable(job);
    for (size_t i = 0; !failed && i < job.files.size(); ++i) {
        if (!withTemp[i]) continue;
        // A failed move removes its own temp.
        withTemp[i] = false;
        if (!movePayloadTemp(job, job.files[i]))
            failed = true;
        else
            logLine(L"installed %s", job.files[i].name.c_str());
    }
    if (failed) {
        for (size_t i = 0; i < job.files.size(); ++i)
            if (withTemp[i]) removePayloadTemp(job, job.files[i]);
        logLine(L"install failed: %S %s", job.errorKey.c_str(), job.errorDetail.c_str());
        closeJobFolder(job);
        // The result goes last: the UI thread reads the key and detail once it sees it.
        job.result.exchange(job.errorKey == "cancel" ? InstallCancelled : InstallFailed);
        return;
    }
    closeJobFolder(job);
    job.bytesDone.store(job.writeTotalBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    job.result.exchange(InstallSucceeded);
}

void startInstallWorker(InstallJob& job) {
    HANDLE thread = CreateThread(nullptr, 0, workerMain, &job, 0, nullptr);
    if (!thread) {
        // Without a worker the job would stay "running" for ever; report it like a failed copy.
        DWORD code = GetLastError();
        closeJobFolder(job);
        job.errorKey = "errGeneric";
        job.errorDetail = errorCodeDetail(code);
        logLine(L"install failed: %S %s", job.errorKey.c_str(), job.errorDetail.c_str());
        job.result.exchange(InstallFailed);
        return;
    }
    job.thread = thread;
}

void joinInstallWorker(InstallJob& job) {
    if (!job.thread) return;
    // The worker ends right after storing its result, so this wait is short; it has no time
    // limit because the job must outlive every access the thread makes to it.
    WaitForSingleObject((HANDLE)job.thread, INFINITE);
    CloseHandle((HANDLE)job.thread);
    job.thread = nullptr;
}

bool waitInstallWorker(InstallJob& job, unsigned milliseconds) {
    return !job.thread || WaitForSingleObject((HANDLE)job.thread, milliseconds) == WAIT_OBJECT_0;
}

void cancelInstall(InstallJob* job) {
    if (job) job->cancel.exchange(1);
}
