// Patch payload, installed state and the install itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/payload_file.h"
#include "core/ui_language.h"

struct InstallJob;

// What an archive is written to before it is moved over the old one, beside it.
constexpr const wchar_t* tempNameSuffix = L".hgtmp";

// Extra room the space check asks for beyond the patch size.
constexpr int64_t spaceMargin = 67108864;

// UI thread, once at start-up: every *.xp3 file with a length beside the installer, and the
// archives its patch list rebuilds from delta files there.
Payload scanPayload(const std::wstring& folder);
struct DeltaFile;
// The *.delta files in the folder; none for an empty folder name.
std::vector<DeltaFile> scanDeltaFiles(const std::wstring& folder);
// Far beyond any list of archives; a bigger file is not a list worth reading whole.
constexpr int64_t listFileLimit = 16777216;
// A list beside the installer (SHA256SUMS, the patch list), read whole.
struct ListFile {
    bool present = false;  // there, though perhaps unreadable
    bool opened = false;   // ... and could be opened
    uint32_t error = 0;    // why it could not be opened or read (a Windows error code)
    std::string bytes;
};
ListFile readListFile(const std::wstring& path);
// The patch list beside the installer; none for an empty folder name.
ListFile readPatchListFile(const std::wstring& folder);
// Size of a file by path; -1 when there is no such file (or a folder of that name) or it cannot
// be queried.
int64_t fileSizeOf(const std::wstring& path);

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
bool isGameRunning();
bool hasEnoughSpace();                              // from app.freeBytes and the payload total
int probeWriteAccess(const std::wstring& folder);  // 1 writable, 0 access denied, -1 undetermined
// Whether a folder is the installer's own (app.selfDir), by whatever path it is reached.
bool isProgramFolder(const std::wstring& folder);

// What the checks before an install found, in the order they run; the first refusal ends them.
enum PreflightVerdict : int {
    PreflightReady = 0,
    PreflightNoPayload,    // key noPayload
    PreflightNoTarget,     // no chosen game folder, or one that is not (or no longer) the game's
    PreflightGameRunning,  // key errRunning
    PreflightNoSpace,      // key errNoSpace; detail: the room the check asks for
    PreflightNoAccess,     // key errAccess: the folder refuses writes
    PreflightBadChecksums, // SHA256SUMS unreadable (errSumsRead), a bad line (errSumsLine; detail: its
                           // number), a listed archive missing (errSumsMissing) or an archive not
                           // listed (errSumsUnlisted; detail: the file's name), no SHA-256 from the
                           // system to check them with (errSumsHash), the patch list's own refusals
                           // (errList...), or a file beside the installer whose name the file name
                           // rules refuse (errName; detail: that name)
    PreflightPatchChanged, // key errChanged: the program is sealed, and SHA256SUMS is not the list it
                           // was signed with, or its signature no longer covers it
    PreflightInGameFolder, // the program lies in the game's folder (noPayloadGame; detail: that folder),
                           // or the folder chosen as the game's is the program's own (errSameDir)
};
struct Preflight {
    PreflightVerdict verdict = PreflightReady;
    std::string key;      // the message key of a refusal; empty when ready or for NoTarget
    std::wstring detail;
};
struct GameFolder;
// Removes what a killed install of this payload left in the folder (each archive's temporary
// file, nothing else), before the space check counts it; only a plain file of the folder with
// no other name goes. Each removal, and each file left because it is something else, is logged.
void removeLeftovers(const Payload& payload, GameFolder& folder);
// For a program make_patch.sh sealed and signed: its signature still covers it and the list
// beside it (SHA256SUMS, or SHA256SUMS.txt) is the one it was signed with. A program without a
// seal passes, and the log says the patch is not vouched for. False with the refusal in check.
bool checkPatchSeal(Preflight& check, const ListFile& sums);
// Runs the checks for app.gamePath and the payload; refreshes the disk figures on the way.
// With a SHA256SUMS beside the installer, gives each archive of app.payload its digest. Once the
// checks that choose the folder have passed, the folder is opened and held: the remaining checks
// look at it, and a ready verdict keeps it for beginInstall.
Preflight checkInstall();
// Creates the job for the payload and app.gamePath, hands it the folder the checks held, and
// starts its worker.
void beginInstall();

// Restarts the program with administrator rights for the current folder, language and mute
// state; logs the attempt and a refusal.
struct Relaunch {
    bool started = false;
    bool declined = false;  // the user said no to the elevation prompt
    uint32_t error = 0;
};
Relaunch relaunchElevated();

// Worker side. An install is all or nothing: every archive is written to its temp file and
// checked first; only then do the temps replace the archives, one short move each. Everything in
// the game folder goes through the job's held folder (install/game_folder_win32.h); these paths
// only name files for the log and the tests.
std::wstring payloadTargetPath(const InstallJob& job, const PayloadFile& file);
// Before anything is written: each archive's copy in the game folder is hashed where it may be
// current already (then marked so) or is a delta's base (which must match), and each delta file
// against SHA256SUMS. False with the job's error key (errBase: the game's archive is not the one
// a delta updates; errCorrupt: a damaged delta file; cancel) and nothing written.
bool checkInstalledCopies(InstallJob& job);
// The two sources of the one archive writer (install/archive_writer_win32.h). Each leaves the
// archive's temp file written, flushed, its length and SHA-256 checked, and held open for its
// move; false with the job's error key and detail set and no temp file left.
// A delta's archive rebuilt from the game's copy (the one its check read).
bool writeDeltaTemp(InstallJob& job, const PayloadFile& file, int64_t bytesBefore);
std::wstring payloadTempPath(const InstallJob& job, const PayloadFile& file);
// The archive shipped whole, copied; its digest checked when a list gives one.
bool writePayloadTemp(InstallJob& job, const PayloadFile& file, int64_t bytesBefore);
// False (key errInUse and the like) when an archive of the job is held so that its move would fail.
bool targetsReplaceable(InstallJob& job);
// The held temp file replaces the archive, whose size is then checked. On failure the old
// archive stays and the temp is removed.
bool movePayloadTemp(InstallJob& job, const PayloadFile& file);
void removePayloadTemp(InstallJob& job, const PayloadFile& file);
// One archive on its own: written, then moved.
bool copyPayloadFile(InstallJob& job, const PayloadFile& file, int64_t bytesBefore);
void installWorker(InstallJob& job);
void startInstallWorker(InstallJob& job);
// Waits until the worker thread has really ended and releases its handle.
void joinInstallWorker(InstallJob& job);
// Waits at most that long for the worker to end; true when it has (the handle stays).
bool waitInstallWorker(InstallJob& job, unsigned milliseconds);

// How an install came out, handed to the UI thread once its worker has ended.
struct InstallOutcome {
    int32_t result = 0;  // an InstallResult; InstallRunning while nothing has ended
    std::string errorKey;
    std::wstring errorDetail;
};
// Per frame on the UI thread: samples the speed, holds the full bar a moment after success,
// and once the worker has ended joins it, frees the job and returns how it ended.
InstallOutcome pollInstall();
// Asks the job's worker to stop: sets its cancel flag to 1 with an atomic exchange, nothing more.
void cancelInstall(InstallJob* job);
