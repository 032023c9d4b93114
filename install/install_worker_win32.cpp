// The install worker thread: copies the archives in order and reports the outcome once.
#include <windows.h>

#include <atomic>

#include "core/log.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/sha256.h"

namespace {

DWORD WINAPI workerMain(void* parameter) {
    installWorker(*(InstallJob*)parameter);
    return 0;
}

}  // namespace

void installWorker(InstallJob& job) {
    int64_t before = 0;
    for (const PayloadFile& file : job.files) {
        if (!copyPayloadFile(job, file, before)) {
            logLine(L"install failed: %S %s", job.errorKey.c_str(), job.errorDetail.c_str());
            // The result goes last: the UI thread reads the key and detail once it sees it.
            job.result.exchange(job.errorKey == "cancel" ? InstallCancelled : InstallFailed);
            return;
        }
        if (!file.sha256.empty()) logLine(L"verified %s", file.name.c_str());
        logLine(L"installed %s", file.name.c_str());
        before += file.size;
    }
    job.bytesDone.store(job.totalBytes, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    job.result.exchange(InstallSucceeded);
}

void startInstallWorker(InstallJob& job) {
    for (const PayloadFile& file : job.files)
        if (!file.sha256.empty()) {
            sha256Prepare();
            break;
        }
    HANDLE thread = CreateThread(nullptr, 0, workerMain, &job, 0, nullptr);
    if (!thread) {
        // Without a worker the job would stay "running" for ever; report it like a failed copy.
        DWORD code = GetLastError();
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
