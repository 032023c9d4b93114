// The record shared by the install worker and the UI thread. Portable: the thread handle is
// kept opaque so the poll logic is testable natively.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/payload_file.h"

enum InstallPhase : int32_t { InstallChecking = 0, InstallWriting = 1 };
enum InstallResult : int32_t { InstallRunning = 0, InstallSucceeded = 1, InstallFailed = 2, InstallCancelled = 3 };

struct InstallJob {
    // Written by the starter before the worker exists.
    std::vector<PayloadFile> files;
    int64_t totalBytes = 0;
    std::wstring target;
    // The versions the patch brings and updates, for what a refusal tells.
    std::string targetVersion;
    std::vector<std::string> updates;
    // The game folder as the install holds it (a GameFolder, Win32 side): handed over by the checks
    // before the install, used and let go by the worker alone.
    void* folder = nullptr;
    // Written only by the worker; single 64-bit stores so the UI thread never sees a torn value.
    // First the game's own archives are checked (phase 0: what is read of them, against what
    // there is to read), then the archives are written (phase 1: bytes written, against the
    // bytes of the archives that are not current already).
    std::atomic<int32_t> phase{InstallChecking};
    std::atomic<int64_t> checkBytesDone{0};
    std::atomic<int64_t> checkTotalBytes{0};
    std::atomic<int64_t> writeTotalBytes{0};
    std::atomic<int64_t> bytesDone{0};
    // Written only by the UI thread, read once per chunk by the worker.
    std::atomic<int32_t> cancel{0};
    // Written once by the worker, after everything below is in place.
    std::atomic<int32_t> result{InstallRunning};
    std::string errorKey;
    std::wstring errorDetail;
    void* thread = nullptr;  // HANDLE; only the UI thread reads it
};
