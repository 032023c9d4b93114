// Patch payload, installed state and the install itself.
#pragma once
#include <cstdint>
#include <string>

#include "install/payload_file.h"
#include "render/ui_language.h"

struct InstallJob;

// Extra room the space check asks for beyond the patch size.
constexpr int64_t spaceMargin = 67108864;

// UI thread, once at start-up: every *.xp3 file with a length beside the installer.
Payload scanPayload(const std::wstring& folder);

// Disk figures and the installed flag for the current game folder (UI thread).
void refreshInstallState();
struct SpaceFigures {
    int64_t freeBytes = -1;   // available to this user; -1 when unknown
    int64_t totalBytes = -1;  // size of the volume; -1 when unknown
};
SpaceFigures freeSpaceOf(const std::wstring& folder);
int64_t existingPayloadBytes(const Payload& payload, const std::wstring& folder);
bool isPatchInstalled(const Payload& payload, const std::wstring& folder);

// Preflight and start (UI thread).
void startInstall();
bool isGameRunning();
bool hasEnoughSpace();                              // from app.freeBytes and the payload total
int probeWriteAccess(const std::wstring& folder);  // 1 writable, 0 access denied, -1 undetermined
void relaunchElevated();

// Worker side.
bool copyPayloadFile(InstallJob& job, const PayloadFile& file, int64_t bytesBefore);
void installWorker(InstallJob& job);
void startInstallWorker(InstallJob& job);
// Waits until the worker thread has really ended and releases its handle.
void joinInstallWorker(InstallJob& job);

// Per frame on the UI thread.
void pollInstall();
// Asks the job's worker to stop: sets its cancel flag to 1 with an atomic exchange, nothing more.
void cancelInstall(InstallJob* job);
