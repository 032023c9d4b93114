// Everything an install does in the game folder, relative to one handle of it.
//
// Sections: the system calls (ntdll, resolved at run time), the checks a handle must pass, the
// folder itself, the game's archives, the temp files, and the move.
//
// Why by handle: a path is looked up again at every use, and between two uses anyone who may
// write the folder (every user, in a typical Steam library) can put a symbolic link, a junction
// or a hard link at a name, or swap the folder itself for a junction to another one. A name
// opened relative to the held folder is looked up in that folder only, and FILE_OPEN_REPARSE_POINT
// keeps the system from following whatever is at it.
#include "install/game_folder_win32.h"

#include <winternl.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "install/install.h"
#include "install/install_job.h"
#include "install/install_seams_win32.h"
#include "location/location.h"

namespace {

// ---- The system calls -------------------------------------------------------------------
// Taken from ntdll at run time, which every process has loaded, rather than from an import of
// it (the import table names KnownDLLs only). NtCreateFile is the one call that opens a name
// relative to a folder handle; the rename takes the folder handle as well.

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);

struct Ntdll {
    NtCreateFileCall createFile = nullptr;
    NtSetInformationFileCall setInformationFile = nullptr;
    RtlNtStatusToDosErrorCall statusToError = nullptr;
};

const Ntdll& ntdll() {
    static const Ntdll calls = [] {
        Ntdll n;
        HMODULE module = GetModuleHandleW(L"ntdll.dll");
        if (module) {
            n.createFile = (NtCreateFileCall)(void*)GetProcAddress(module, "NtCreateFile");
            n.setInformationFile = (NtSetInformationFileCall)(void*)GetProcAddress(module, "NtSetInformationFile");
            n.statusToError = (RtlNtStatusToDosErrorCall)(void*)GetProcAddress(module, "RtlNtStatusToDosError");
        }
        return n;
    }();
    return calls;
}

DWORD errorOf(NTSTATUS status) {
    DWORD code = ntdll().statusToError ? ntdll().statusToError(status) : ERROR_GEN_FAILURE;
    return code ? code : ERROR_GEN_FAILURE;
}

constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr NTSTATUS noSuchCall = (NTSTATUS)0xC000007A;  // STATUS_PROCEDURE_NOT_FOUND

// One name in the folder: no separator, no stream, not the folder or its parent.
bool isBareName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find_first_of(L"\\/:") == std::wstring::npos && name.size() < 32767;
}

// Opens `name` in the held folder, never following what is at it, never a folder. Synchronous,
// so reads and writes keep a file position like any CreateFileW handle. FILE_OPEN_REPARSE_POINT
// is left out only for readFiltered (see gameArchive).
constexpr ULONG readFiltered = 0x80000000;
HANDLE openIn(GameFolder& folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options, DWORD& error, ULONG attributes = FILE_ATTRIBUTE_NORMAL) {
    error = 0;
    if (folder.dir == INVALID_HANDLE_VALUE) {
        error = folder.openError ? folder.openError : ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    if (!isBareName(name)) {
        error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    if (!ntdll().createFile) {
        error = ERROR_PROC_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = (USHORT)(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder.dir, nullptr);
    // Should a name ever lead to a named pipe, its server learns who opened it and nothing more:
    // it cannot act with the installer's rights.
    SECURITY_QUALITY_OF_SERVICE quality = {sizeof quality, SecurityIdentification, SECURITY_STATIC_TRACKING, FALSE};
    object.SecurityQualityOfService = &quality;
    IO_STATUS_BLOCK io = {};
    HANDLE handle = INVALID_HANDLE_VALUE;
    const ULONG reparse = (options & readFiltered) ? 0 : FILE_OPEN_REPARSE_POINT;
    NTSTATUS status = ntdll().createFile(
        &handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
        (options & ~readFiltered) | FILE_NON_DIRECTORY_FILE | reparse | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (!NT_SUCCESS(status)) {
        error = errorOf(status);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

bool setDisposition(HANDLE file) {
    FILE_DISPOSITION_INFO remove = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove) != FALSE;
}

// ---- What a handle must show --------------------------------------------------------------

struct FileIdentity {
    DWORD volume = 0, high = 0, low = 0;
    bool known = false;
};

FileIdentity identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION* out = nullptr) {
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity id;
    if (!GetFileInformationByHandle(file, &info)) return id;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
    if (out) *out = info;
    return id;
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.high == b.high && a.low == b.low;
}

// The name the system gives the file behind a handle, without the volume.
bool systemNameOf(HANDLE file, std::wstring& name) {
    std::vector<BYTE> buffer(sizeof(FILE_NAME_INFO) + 65536);
    FILE_NAME_INFO* info = (FILE_NAME_INFO*)buffer.data();
    if (!GetFileInformationByHandleEx(file, FileNameInfo, info, (DWORD)buffer.size())) return false;
    name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
    return true;
}

bool sameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

std::wstring systemNameIn(const GameFolder& folder, const std::wstring& name) {
    const std::wstring& dir = folder.systemName;
    return dir + (!dir.empty() && dir.back() == L'\\' ? L"" : L"\\") + name;
}

// Links of every kind (symbolic links, junctions, mount points) are reparse points of the kind
// that stands for another name; they are never followed here. The other kinds (a file the system
// compressed, deduplicated or keeps in the cloud) are the file itself, served by a filter.
bool isLink(HANDLE file, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return true;
    return IsReparseTagNameSurrogate(tag.ReparseTag);
}

// 0 when the handle is a plain file (no link of any kind, no device) of the held folder by that
// name and, with oneName, no other name anywhere and no reparse point at all (a temp is made
// plain): a hard link would let a write through it reach a file outside. The name matters where
// links are not seen as such (Wine follows a symbolic link even when asked not to, and then
// reports the target's name).
DWORD checkFolderFile(const GameFolder& folder, HANDLE file, const std::wstring& name, bool oneName,
                      BY_HANDLE_FILE_INFORMATION* out = nullptr) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
    if (out) *out = info;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || isLink(file, info.dwFileAttributes)) return notAFolderFile;
    if (oneName && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return notAFolderFile;
    if (GetFileType(file) != FILE_TYPE_DISK) return notAFolderFile;
    if (info.dwVolumeSerialNumber != folder.volume) return notAFolderFile;
    if (oneName && info.nNumberOfLinks != 1) return notAFolderFile;
    std::wstring actual;
    if (!systemNameOf(file, actual) || !sameText(actual, systemNameIn(folder, name))) return notAFolderFile;
    return 0;
}

std::vector<HeldFile>::iterator findHeld(std::vector<HeldFile>& list, const std::wstring& name) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (sameText(it->name, name)) return it;
    return list.end();
}

std::wstring tempNameOf(const std::wstring& name) { return name + tempNameSuffix; }

}  // namespace

// ---- Temp files ------------------------------------------------------------------------------

void holdTemp(TempFile* temp) { temp->holders.fetch_add(1); }

void releaseTemp(TempFile* temp) {
    if (!temp || temp->holders.fetch_sub(1) != 1) return;
    if (!temp->moved.load()) setDisposition(temp->handle);
    CloseHandle(temp->handle);
    delete temp;
}

// ---- The folder ------------------------------------------------------------------------------

GameFolder* openGameFolder(const std::wstring& path) {
    GameFolder* folder = new GameFolder();
    folder->path = path;
    if (path.empty()) {
        folder->openError = ERROR_PATH_NOT_FOUND;
        return folder;
    }
    // Shared with everyone: holding the folder must not keep Steam or the player from anything;
    // what is done in it no longer depends on its path. The path may lead anywhere (the folder
    // swapped for a junction before this open), so whatever answers learns no more than who asked,
    // and must then be a folder on a disk.
    HANDLE dir = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, shareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A folder that is not there is, for each file the install would make in it, a path not found.
        folder->openError = code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : (code ? code : ERROR_GEN_FAILURE);
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(dir, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        GetFileType(dir) != FILE_TYPE_DISK || !systemNameOf(dir, folder->systemName)) {
        CloseHandle(dir);
        folder->openError = ERROR_DIRECTORY;
        return folder;
    }
    folder->volume = info.dwVolumeSerialNumber;
    folder->dir = dir;
    return folder;
}

void closeGameFolder(GameFolder* folder) {
    if (!folder) return;
    for (HeldFile& held : folder->archives) CloseHandle(held.handle);
    for (HeldFile& held : folder->temps) releaseTemp(held.temp);
    if (folder->dir != INVALID_HANDLE_VALUE) CloseHandle(folder->dir);
    delete folder;
}

GameFolder& jobFolder(InstallJob& job) {
    if (!job.folder) job.folder = openGameFolder(job.target);
    return *(GameFolder*)job.folder;
}

void closeJobFolder(InstallJob& job) {
    closeGameFolder((GameFolder*)job.folder);
    job.folder = nullptr;
}

bool folderOpen(const GameFolder& folder) { return folder.dir != INVALID_HANDLE_VALUE; }

bool folderHoldsGame(GameFolder& folder) {
    for (const wchar_t* name : {gameExeName, gameDataName}) {
        DWORD error = 0;
        HANDLE file = openIn(folder, name, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, error);
        if (file == INVALID_HANDLE_VALUE) continue;
        CloseHandle(file);
        return true;
    }
    return false;
}

int probeFolderWrite(GameFolder& folder) {
    wchar_t name[64];
    swprintf(name, 64, L".hgpatch_probe_%u", (unsigned)GetTickCount());
    DWORD error = 0;
    // Delete-on-close: the probe leaves nothing behind, even if the process dies here.
    HANDLE probe = openIn(folder, name, GENERIC_WRITE | DELETE, 0, FILE_CREATE, FILE_DELETE_ON_CLOSE, error,
                          FILE_ATTRIBUTE_TEMPORARY);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return 1;
    }
    return error == ERROR_ACCESS_DENIED ? 0 : -1;
}

// ---- The game's archives -----------------------------------------------------------------

HANDLE gameArchive(GameFolder& folder, const std::wstring& name, DWORD& error) {
    error = 0;
    auto held = findHeld(folder.archives, name);
    if (held != folder.archives.end()) return held->handle;
    HANDLE file = openIn(folder, name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_OPEN, 0, error);
    if (file == INVALID_HANDLE_VALUE) return file;
    // Hard links are no matter here: the archive is only read, and its move replaces this name alone.
    BY_HANDLE_FILE_INFORMATION info;
    if ((error = checkFolderFile(folder, file, name, false, &info)) != 0) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    // A compressed or deduplicated archive reads as itself only through its filter, which an
    // open of the reparse point passes by: it is opened again the ordinary way, and must be the
    // same file.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        HANDLE served = openIn(folder, name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_OPEN,
                               readFiltered, error);
        const bool same = served != INVALID_HANDLE_VALUE && sameIdentity(identityOf(served), identityOf(file));
        CloseHandle(file);
        if (!same) {
            if (served != INVALID_HANDLE_VALUE) CloseHandle(served);
            error = notAFolderFile;
            return INVALID_HANDLE_VALUE;
        }
        file = served;
    }
    folder.archives.push_back({name, file, nullptr});
    return file;
}

void releaseGameArchive(GameFolder& folder, const std::wstring& name) {
    auto held = findHeld(folder.archives, name);
    if (held == folder.archives.end()) return;
    CloseHandle(held->handle);
    folder.archives.erase(held);
}

void abandonGameArchive(GameFolder& folder, const std::wstring& name) {
    auto held = findHeld(folder.archives, name);
    if (held != folder.archives.end()) folder.archives.erase(held);
}

bool isGameArchive(GameFolder& folder, const std::wstring& name, HANDLE file) {
    DWORD error = 0;
    HANDLE archive = openIn(folder, name, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, error);
    if (archive == INVALID_HANDLE_VALUE) return false;
    const bool same = sameIdentity(identityOf(archive), identityOf(file));
    CloseHandle(archive);
    return same;
}

// ---- Temp files in the folder ----------------------------------------------------------------

Leftover removeLeftover(GameFolder& folder, const std::wstring& name) {
    const std::wstring tempName = tempNameOf(name);
    DWORD error = 0;
    HANDLE file = openIn(folder, tempName, DELETE | FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, error);
    if (file == INVALID_HANDLE_VALUE)
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || !folderOpen(folder) ? Leftover::none
                                                                                                      : Leftover::kept;
    // Removing through a handle removes what the handle is: under Wine, a handle to a symbolic
    // link is one to its target. So only what passes the check goes.
    const bool ours = checkFolderFile(folder, file, tempName, true) == 0;
    const bool marked = ours && setDisposition(file);
    CloseHandle(file);
    if (!marked) return Leftover::kept;
    // Seen gone, not merely asked to go (a folder that refuses deletions can report success).
    HANDLE still = openIn(folder, tempName, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, error);
    if (still == INVALID_HANDLE_VALUE) return Leftover::removed;
    CloseHandle(still);
    return Leftover::kept;
}

TempFile* createTemp(GameFolder& folder, const std::wstring& name, DWORD& error) {
    const std::wstring tempName = tempNameOf(name);
    if (installSeams.beforeTemp) installSeams.beforeTemp(folder.path + L"\\" + tempName);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2 && file == INVALID_HANDLE_VALUE; ++attempt) {
        // Shared with nobody: no other program can open it for writing, rename it or delete it
        // while it is held, from its first byte to its move.
        file = openIn(folder, tempName, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, FILE_CREATE,
                      FILE_SEQUENTIAL_ONLY, error);
        const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if (file == INVALID_HANDLE_VALUE && (!taken || attempt > 0 || removeLeftover(folder, name) != Leftover::removed))
            return nullptr;
    }
    // Made new, so this holds unless the folder's name now leads elsewhere (Wine names a file by
    // the folder's path, which may have been swapped for a link since it was opened).
    if ((error = checkFolderFile(folder, file, tempName, true)) != 0) {
        setDisposition(file);
        CloseHandle(file);
        return nullptr;
    }
    TempFile* temp = new TempFile();
    temp->handle = file;
    folder.temps.push_back({name, file, temp});
    return temp;
}

TempFile* heldTemp(GameFolder& folder, const std::wstring& name) {
    auto held = findHeld(folder.temps, name);
    return held == folder.temps.end() ? nullptr : held->temp;
}

void removeTemp(GameFolder& folder, const std::wstring& name) {
    auto held = findHeld(folder.temps, name);
    if (held == folder.temps.end()) return;
    TempFile* temp = held->temp;
    folder.temps.erase(held);
    releaseTemp(temp);
}

// ---- The move --------------------------------------------------------------------------------

DWORD archiveReplaceable(GameFolder& folder, const std::wstring& name) {
    // Replacing a file deletes it: a program that holds it open without sharing deletion (the
    // game, a scanner, a player's hex editor) makes the move fail, and so does this open.
    DWORD error = 0;
    HANDLE held = openIn(folder, name, DELETE | FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, error);
    if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
        return 0;
    }
    if (error == ERROR_FILE_NOT_FOUND) return 0;  // a new archive: nothing is in its way
    if (error == ERROR_ACCESS_DENIED) {
        // A read-only archive refuses deletion; the move clears the attribute itself.
        DWORD other = 0;
        HANDLE look = openIn(folder, name, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, other);
        BY_HANDLE_FILE_INFORMATION info;
        const bool readOnly = look != INVALID_HANDLE_VALUE && GetFileInformationByHandle(look, &info) &&
                              (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
        if (look != INVALID_HANDLE_VALUE) CloseHandle(look);
        if (readOnly) return 0;
    }
    return error;
}

namespace {

bool setAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic = {};  // times of 0 are left as they are
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

NTSTATUS renameInto(GameFolder& folder, HANDLE file, const std::wstring& name) {
    if (!ntdll().setInformationFile) return noSuchCall;
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
    FILE_RENAME_INFORMATION* info = (FILE_RENAME_INFORMATION*)buffer.data();
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = folder.dir;
    info->FileNameLength = (ULONG)(name.size() * sizeof(wchar_t));
    memcpy(info->FileName, name.data(), info->FileNameLength);
    IO_STATUS_BLOCK io = {};
    return ntdll().setInformationFile(file, &io, info, (ULONG)buffer.size(), FileRenameInformation);
}

}  // namespace

MoveOutcome moveTemp(GameFolder& folder, const std::wstring& name, int64_t size, DWORD& error) {
    error = 0;
    auto held = findHeld(folder.temps, name);
    if (held == folder.temps.end()) {
        error = ERROR_FILE_NOT_FOUND;
        return MoveOutcome::failed;
    }
    TempFile* temp = held->temp;
    BY_HANDLE_FILE_INFORMATION tempInfo = {};
    const FileIdentity written = identityOf(temp->handle, &tempInfo);
    // A base still held for reading would keep its name from being replaced.
    releaseGameArchive(folder, name);
    if (!isBareName(name)) {
        error = ERROR_INVALID_NAME;
        return MoveOutcome::failed;
    }
    // Windows renames the file object itself; Wine renames by the path the handle was opened
    // with. So the temp's name must still lead to the temp, or the move would take another file.
    // And the temp still has no other name: a hard link made to it meanwhile would leave the new
    // archive open to writes through a name outside the folder.
    {
        HANDLE look = openIn(folder, tempNameOf(name), FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, error);
        const bool there = look != INVALID_HANDLE_VALUE && sameIdentity(identityOf(look), written) &&
                           tempInfo.nNumberOfLinks == 1;
        if (look != INVALID_HANDLE_VALUE) CloseHandle(look);
        if (!there) {
            error = notAFolderFile;
            return MoveOutcome::failed;
        }
    }

    // A plain read-only archive refuses to be replaced; its attribute is cleared through a handle
    // that showed it is that archive. A link keeps whatever it has: the move replaces the link
    // itself, and its target is never opened for a change.
    FileIdentity cleared;
    DWORD oldAttributes = 0;
    {
        DWORD ignored = 0;
        HANDLE dest = openIn(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, shareAll, FILE_OPEN, 0, ignored);
        BY_HANDLE_FILE_INFORMATION info;
        if (dest != INVALID_HANDLE_VALUE && checkFolderFile(folder, dest, name, false, &info) == 0 &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
            setAttributes(dest, info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY)) {
            oldAttributes = info.dwFileAttributes;
            cleared = identityOf(dest);
        }
        // Closed before the move: an open handle to the file it replaces would refuse it.
        if (dest != INVALID_HANDLE_VALUE) CloseHandle(dest);
    }

    if (installSeams.beforeMove) installSeams.beforeMove(folder.path + L"\\" + tempNameOf(name));
    NTSTATUS status = renameInto(folder, temp->handle, name);
    if (!NT_SUCCESS(status)) {
        error = errorOf(status);
        // The old archive stays exactly as it was, attribute included.
        if (cleared.known) {
            DWORD ignored = 0;
            HANDLE dest = openIn(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, shareAll, FILE_OPEN, 0, ignored);
            if (dest != INVALID_HANDLE_VALUE) {
                if (sameIdentity(identityOf(dest), cleared)) setAttributes(dest, oldAttributes);
                CloseHandle(dest);
            }
        }
        return MoveOutcome::failed;
    }
    // The temp is the archive now: its handle goes, the file stays.
    temp->moved.store(true);
    folder.temps.erase(held);
    releaseTemp(temp);

    if (installSeams.afterMove) installSeams.afterMove(folder.path + L"\\" + name);
    // What the game will open at the name: the file written, at its length.
    DWORD ignored = 0;
    HANDLE placed = openIn(folder, name, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, ignored);
    LARGE_INTEGER length = {};
    const bool ours = placed != INVALID_HANDLE_VALUE && sameIdentity(identityOf(placed), written) &&
                      GetFileSizeEx(placed, &length) && length.QuadPart == size;
    if (placed != INVALID_HANDLE_VALUE) CloseHandle(placed);
    return ours ? MoveOutcome::moved : MoveOutcome::wrongFile;
}
