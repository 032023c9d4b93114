// The checks before any file is touched, and the start of the worker.
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "core/app_state.h"
#include "core/log.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "location/location.h"
#include "render/strings.h"

bool isGameRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
        running = CompareStringOrdinal(entry.szExeFile, -1, gameExecutable, -1, TRUE) == CSTR_EQUAL;
    CloseHandle(snapshot);
    return running;
}

bool hasEnoughSpace() { return spaceSuffices(app.freeBytes, app.payload.totalBytes); }

int probeWriteAccess(const std::wstring& folder) {
    wchar_t name[64];
    swprintf(name, 64, L"\\.hgpatch_probe_%u", (unsigned)GetTickCount());
    // Delete-on-close: the probe leaves nothing behind, even if the process dies here.
    HANDLE probe = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return 1;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? 0 : -1;
}

void removeLeftovers(const Payload& payload, const std::wstring& folder) {
    for (const PayloadFile& file : payload.files) {
        std::wstring leftover = folder + L"\\" + file.name + tempNameSuffix;
        if (DeleteFileW(leftover.c_str()) && GetFileAttributesW(leftover.c_str()) == INVALID_FILE_ATTRIBUTES)
            logLine(L"leftover removed: %s", leftover.c_str());
    }
}

Preflight checkInstall() {
    Preflight check;
    if (app.payload.files.empty()) {
        check.verdict = PreflightNoPayload;
        check.key = "noPayload";
        return check;
    }
    bool chosen = app.locationState == Found || app.locationState == Picked || app.locationState == Forced;
    if (!chosen || app.gamePath.empty() || (app.locationState != Forced && !isGameFolder(app.gamePath))) {
        check.verdict = PreflightNoTarget;
        return check;
    }
    if (isGameRunning()) {
        check.verdict = PreflightGameRunning;
        check.key = "errRunning";
        return check;
    }
    removeLeftovers(app.payload, app.gamePath);
    refreshInstallState();
    if (!hasEnoughSpace()) {
        check.verdict = PreflightNoSpace;
        check.key = "errNoSpace";
        check.detail = formatBytes(app.payload.totalBytes + spaceMargin);
        return check;
    }
    if (probeWriteAccess(app.gamePath) == 0) {
        check.verdict = PreflightNoAccess;
        check.key = "errAccess";
    }
    return check;
}

void beginInstall() {
    InstallJob* job = new InstallJob();
    job->files = app.payload.files;
    job->totalBytes = app.payload.totalBytes;
    job->target = app.gamePath;

    app.installJob = job;
    app.installStartTime = app.frameTime;
    app.installPhase = 1;
    app.shownFraction = 0;
    app.speedSamples.clear();
    app.bytesPerSecond = 0;
    app.completionTime = -1;
    layerDirty = true;
    logLine(L"install -> %s (%lld bytes)", app.gamePath.c_str(), (long long)app.payload.totalBytes);
    startInstallWorker(*job);
}
