// The checks before any file is touched, and the start of the worker.
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "core/app_state.h"
#include "core/log.h"
#include "install/game_folder_win32.h"
#include "patch/checksum_list.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "patch/patch_plan.h"
#include "install/sha256.h"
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
    GameFolder* held = openGameFolder(folder);
    int writable = folderOpen(*held) ? probeFolderWrite(*held) : held->openError == ERROR_ACCESS_DENIED ? 0 : -1;
    closeGameFolder(held);
    return writable;
}

namespace {

// The volume and index of a folder: the same for every path that leads to it.
bool folderIdentity(const std::wstring& folder, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool isProgramFolder(const std::wstring& folder) {
    if (folder.empty() || app.selfDir.empty()) return false;
    BY_HANDLE_FILE_INFORMATION chosen, own;
    if (folderIdentity(folder, chosen) && folderIdentity(app.selfDir, own))
        return chosen.dwVolumeSerialNumber == own.dwVolumeSerialNumber && chosen.nFileIndexHigh == own.nFileIndexHigh &&
               chosen.nFileIndexLow == own.nFileIndexLow;
    return sameIgnoringCase(normalizePath(folder), normalizePath(app.selfDir));
}

void removeLeftovers(const Payload& payload, GameFolder& folder) {
    for (const PayloadFile& file : payload.files) {
        const std::wstring leftover = folder.path + L"\\" + file.name + tempNameSuffix;
        switch (removeLeftover(folder, file.name)) {
        case Leftover::removed:
            logLine(L"leftover removed: %s", leftover.c_str());
            break;
        case Leftover::kept:
            // Not a temp file this installer made (a link, a file with other names, one held
            // open): left alone, and the install cannot write this archive while it is there.
            logLine(L"leftover kept: %s is not a plain file of the game folder alone", leftover.c_str());
            break;
        case Leftover::none:
            break;
        }
    }
}

namespace {

void refuseChecksums(Preflight& check, const char* key, const std::wstring& detail) {
    check.verdict = PreflightBadChecksums;
    check.key = key;
    check.detail = detail;
}

// Read afresh for every start, so a list the player replaced counts at the next try, and once:
// the seal and the checks below see the same bytes. Only a list that is absent lets the other
// name count: one that cannot be opened is refused, never passed over.
ListFile readChecksumFile(std::wstring& path) {
    path = app.selfDir + L"\\" + checksumFileName;
    const std::wstring textPath = app.selfDir + L"\\" + checksumTextFileName;
    ListFile list = readListFile(path);
    if (!list.present) {
        path = textPath;
        list = readListFile(path);
    } else if (list.opened && GetFileAttributesW(textPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        logLine(L"checksums: %s used, %s ignored", checksumFileName, checksumTextFileName);
    }
    return list;
}

// Without either file the archives are installed unchecked, as they always were. With a patch
// list beside the installer (patchListPresent), SHA256SUMS must give its digest.
bool checkChecksums(Preflight& check, const ListFile& list, const std::wstring& path, bool patchListPresent,
                    std::string& listDigest) {
    if (!list.present) return true;
    if (list.error) {
        logLine(list.opened ? L"checksums: cannot read %s (%lu)" : L"checksums: cannot open %s (%lu)", path.c_str(),
                (unsigned long)list.error);
        refuseChecksums(check, "errSumsRead", errorCodeDetail(list.error));
        return false;
    }
    ChecksumList parsed = parseChecksumList(list.bytes);
    if (parsed.badLine) {
        if (parsed.tooLong) logLine(L"checksums: %s goes on past %d lines", path.c_str(), listLineLimit);
        refuseChecksums(check, "errSumsLine", std::to_wstring(parsed.badLine));
        return false;
    }
    ChecksumMatch match = matchChecksums(parsed, app.payload.files);
    if (!match.key.empty()) {
        refuseChecksums(check, match.key.c_str(), match.name);
        return false;
    }
    // The patch list says what is written where: it is proven like the files it names.
    const ChecksumEntry* listLine = findChecksum(parsed, patchListFileName);
    if (patchListPresent && !listLine) {
        refuseChecksums(check, "errSumsUnlisted", patchListFileName);
        return false;
    }
    if (!patchListPresent && listLine) {
        refuseChecksums(check, "errSumsMissing", patchListFileName);
        return false;
    }
    if (listLine) listDigest = listLine->digest;
    logLine(L"checksums: %d archives listed in %s", (int)app.payload.files.size(), path.c_str());
    return true;
}

// Read afresh for every start, like SHA256SUMS. The archives shipped whole are the ones found
// at start-up; the delta files and the list are looked at again.
bool checkPatchList(Preflight& check, bool& listPresent, std::string& listBytes) {
    std::vector<PayloadFile> archives;
    for (PayloadFile file : app.payload.files) {
        if (!file.whole || !isArchiveName(file.name)) continue;
        file.sha256.clear();
        archives.push_back(file);
    }
    ListFile listFile = readPatchListFile(app.selfDir);
    listPresent = listFile.present;
    PatchList list;
    if (listFile.present) {
        if (listFile.error) {
            logLine(L"patch list: cannot read %s (%lu)", patchListFileName, (unsigned long)listFile.error);
            refuseChecksums(check, "errListRead", errorCodeDetail(listFile.error));
            return false;
        }
        list = parsePatchList(listFile.bytes);
        if (list.badLine) {
            if (list.tooLong)
                logLine(L"patch list: %s goes on past %d lines", patchListFileName, listLineLimit);
            else
                logLine(list.newerFormat ? L"patch list: %s is of a later format than this installer reads"
                                         : L"patch list: %s line %d is not well formed",
                        patchListFileName, list.badLine);
            refuseChecksums(check, "errListLine", std::to_wstring(list.badLine));
            return false;
        }
    }
    std::vector<DeltaFile> deltas = scanDeltaFiles(app.selfDir);
    PatchMatch match = planPatch(listFile.present ? &list : nullptr, archives, deltas);
    if (match.key == "errName") {
        logLine(L"patch: %s is not a file name to install by", match.name.c_str());
        refuseChecksums(check, match.key.c_str(), match.name);
        return false;
    }
    if (!match.key.empty()) {
        logLine(L"patch list: %S %s", match.key.c_str(), match.name.c_str());
        refuseChecksums(check, match.key.c_str(), match.name);
        return false;
    }
    app.payload.files = archives;
    app.payload.totalBytes = patchTotalBytes(archives);
    app.payload.target = list.target;
    app.payload.updates = list.updates;
    if (listFile.present) {
        int wholeCount = 0;
        for (const PayloadFile& file : archives) wholeCount += file.whole ? 1 : 0;
        logLine(L"patch list: format %d, %d archives, %d shipped whole", list.format, (int)archives.size(), wholeCount);
    }
    listBytes.swap(listFile.bytes);
    return true;
}

// The list's own bytes against the digest SHA256SUMS gives for it.
bool checkPatchListDigest(Preflight& check, const std::string& bytes, const std::string& digest) {
    if (digest.empty()) return true;
    Sha256 hash;
    sha256Begin(hash);
    if (!bytes.empty()) sha256Add(hash, bytes.data(), (uint32_t)bytes.size());
    std::string actual;
    if (sha256Finish(hash, actual) && actual == digest) return true;
    logLine(L"checksums: %s does not match its line", patchListFileName);
    refuseChecksums(check, "errCorrupt", patchListFileName);
    return false;
}

// The archives' SHA-256 comes from Windows; a system where it cannot be opened is told so before
// anything is written, not after a whole copy with a number that looks like a Windows error.
// listDigest: the patch list's own, from SHA256SUMS, which is hashed too.
bool hashReady(Preflight& check, bool listDigest) {
    // A delta always needs it: what it rebuilds is proven by the digest of the bytes written.
    bool listed = listDigest;
    for (const PayloadFile& file : app.payload.files) listed = listed || !file.sha256.empty() || !file.whole;
    if (!listed || sha256Prepare()) return true;
    logLine(L"checksums: no SHA-256 from bcrypt.dll (0x%08lx)", (unsigned long)sha256PrepareError());
    refuseChecksums(check, "errSumsHash", L"");
    return false;
}

// The game folder the last checks opened, for the install they let begin; UI thread only.
GameFolder* checkedFolder = nullptr;

// The checks on the folder itself, once it is held: what they see is what the install will write.
void checkHeldFolder(Preflight& check, GameFolder& folder) {
    // The folder may have lost the game, or been swapped for another, since it was judged by its path.
    if (folderOpen(folder) && app.locationState != Forced && !folderHoldsGame(folder)) {
        check.verdict = PreflightNoTarget;
        return;
    }
    if (isGameRunning()) {
        check.verdict = PreflightGameRunning;
        check.key = "errRunning";
        return;
    }
    removeLeftovers(app.payload, folder);
    refreshInstallState();
    if (!hasEnoughSpace()) {
        check.verdict = PreflightNoSpace;
        check.key = "errNoSpace";
        check.detail = formatBytes(addBytes(app.payload.totalBytes, spaceMargin));
        return;
    }
    // A folder that could not be opened is probed for the reason alone; any other failure than
    // access denied lets the install start, and the worker reports it with its own code.
    const int writable = folderOpen(folder) ? probeFolderWrite(folder) : folder.openError == ERROR_ACCESS_DENIED ? 0 : -1;
    if (writable == 0) {
        check.verdict = PreflightNoAccess;
        check.key = "errAccess";
    }
}

}  // namespace

Preflight checkInstall() {
    // One that a check before left for an install that never began.
    closeGameFolder(checkedFolder);
    checkedFolder = nullptr;
    Preflight check;
    // In the game's folder the lists and delta files are not even read: what lies there is the
    // game's, and no refusal may name one of its archives as a file that does not belong.
    if (app.startedInGame) {
        check.verdict = PreflightInGameFolder;
        check.key = "noPayloadGame";
        check.detail = app.selfDir;
        return check;
    }
    // The folder chosen as the game's is the program's own: its archives would be installed onto
    // themselves, and with the lists found current, an install that did nothing.
    if (locationChosen(app) && isProgramFolder(app.gamePath)) {
        check.verdict = PreflightInGameFolder;
        check.key = "errSameDir";
        return check;
    }
    bool listPresent = false;
    std::string listBytes, listDigest;
    if (!checkPatchList(check, listPresent, listBytes)) return check;
    if (app.payload.files.empty()) {
        check.verdict = PreflightNoPayload;
        check.key = "noPayload";
        return check;
    }
    std::wstring sumsPath;
    const ListFile sums = readChecksumFile(sumsPath);
    if (!checkPatchSeal(check, sums)) return check;
    if (!checkChecksums(check, sums, sumsPath, listPresent, listDigest)) return check;
    if (!hashReady(check, !listDigest.empty())) return check;
    if (!checkPatchListDigest(check, listBytes, listDigest)) return check;
    if (!locationChosen(app) || (app.locationState != Forced && !isGameFolder(app.gamePath))) {
        check.verdict = PreflightNoTarget;
        return check;
    }
    // Chosen: from here on the folder is held, not looked up. A junction at its path (a library
    // moved to another drive) is followed this once.
    GameFolder* folder = openGameFolder(app.gamePath);
    checkHeldFolder(check, *folder);
    if (check.verdict == PreflightReady)
        checkedFolder = folder;
    else
        closeGameFolder(folder);
    return check;
}

void beginInstall() {
    InstallJob* job = new InstallJob();
    job->files = app.payload.files;
    job->totalBytes = app.payload.totalBytes;
    job->writeTotalBytes.store(app.payload.totalBytes);
    job->target = app.gamePath;
    job->targetVersion = app.payload.target;
    job->updates = app.payload.updates;
    // The folder the checks looked at; without one (no checks ran) the worker opens it.
    job->folder = checkedFolder;
    checkedFolder = nullptr;

    app.installJob = job;
    app.installStartTime = app.frameTime;
    app.installPhase = 1;
    app.shownFraction = 0;
    app.shownFractionTime = -1;
    app.stepBytes = app.payload.totalBytes;
    app.stepFraction = 0;
    app.speedSamples.clear();
    app.bytesPerSecond = 0;
    app.completionTime = -1;
    app.doneKind = DoneWritten;
    app.doneRepaired.clear();
    layerDirty = true;
    logLine(L"install -> %s (%lld bytes)", app.gamePath.c_str(), (long long)app.payload.totalBytes);
    startInstallWorker(*job);
}
