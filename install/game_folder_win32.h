// The game folder as an install holds it: opened once, and every file in it created, read,
// removed or renamed relative to that handle by its bare name, never by a path looked up again.
// The installer may run with administrator rights in a folder every user of the machine can
// write, so whatever is found there is taken for hostile: nothing at a name is followed (a
// symbolic link, a junction, a mount point is opened as itself and refused), a file is used only
// once its handle shows it is a plain file of this folder, and the temp files are created new
// and shared with nobody. This is the only code that touches the game folder during an install.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct InstallJob;

// An archive's temp file, from its creation to its move. Its handle is the only way to it: the
// data is written, flushed, checked and finally moved through it. A write or flush that never
// came back holds it too (see ArchiveWriter); the last holder to let go removes the file unless
// it became the archive, and closes the handle.
struct TempFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::atomic<int> holders{1};
    std::atomic<bool> moved{false};
};
void holdTemp(TempFile* temp);
void releaseTemp(TempFile* temp);

struct HeldFile {
    std::wstring name;  // the archive's name
    HANDLE handle = INVALID_HANDLE_VALUE;
    TempFile* temp = nullptr;
};

struct GameFolder {
    HANDLE dir = INVALID_HANDLE_VALUE;
    // Why it could not be opened: every operation on it then fails with this code.
    DWORD openError = 0;
    std::wstring path;  // as it was given: for the log and the test seams only
    // What the system calls the folder for handles in it, without the volume; a file opened in it
    // must be called this plus its own name, or the name led somewhere else.
    std::wstring systemName;
    DWORD volume = 0;
    // The game's copies of archives read by the install, from the check to the rebuild.
    std::vector<HeldFile> archives;
    // Temp files written and not yet moved.
    std::vector<HeldFile> temps;
};

// Opens the folder the path names now; a junction or link on the way (a library moved to another
// drive) is followed this once. Never null: a folder that could not be opened keeps its error.
GameFolder* openGameFolder(const std::wstring& path);
// Lets go of everything still held: temps that were not moved are removed.
void closeGameFolder(GameFolder* folder);
// The job's folder: the one the checks before the install opened, or else opened from
// job.target now, once; closeJobFolder lets it go when the install is over.
GameFolder& jobFolder(InstallJob& job);
void closeJobFolder(InstallJob& job);

bool folderOpen(const GameFolder& folder);
// The game's executable or main archive is in the held folder.
bool folderHoldsGame(GameFolder& folder);
// 1 a new file can be made in it, 0 access denied, -1 undetermined.
int probeFolderWrite(GameFolder& folder);

// The game's copy of an archive, opened for reading (shared for reading and deletion, so the
// copy cannot be changed while it is held) and checked to be a plain file of this folder; the
// same handle until it is let go. ERROR_FILE_NOT_FOUND when there is none, notAFolderFile when
// the name is a link or leads elsewhere.
HANDLE gameArchive(GameFolder& folder, const std::wstring& name, DWORD& error);
void releaseGameArchive(GameFolder& folder, const std::wstring& name);
// A read that never came back still uses the handle: it is forgotten, never closed.
void abandonGameArchive(GameFolder& folder, const std::wstring& name);
// Whether the game's archive of that name is the very file the handle reads (the installer
// started from inside the game folder).
bool isGameArchive(GameFolder& folder, const std::wstring& name, HANDLE file);

// The archive's temp file, created new: never opened if anything is at its name. A file left
// there by an interrupted run is removed first when it passes removeLeftover's check. The temp
// is shared with nobody, so no other program can write, rename or delete it while it is held.
TempFile* createTemp(GameFolder& folder, const std::wstring& name, DWORD& error);
TempFile* heldTemp(GameFolder& folder, const std::wstring& name);
// Removes the temp through its handle (or leaves that to a piece that still holds it).
void removeTemp(GameFolder& folder, const std::wstring& name);

enum class Leftover { none, removed, kept };
// What an interrupted run left at the archive's temp name goes only when a handle to it shows a
// plain file of this folder with no other name; anything else (a link, a hard link to a file
// elsewhere, a folder) is left as it is, and the temp cannot be made while it is there.
Leftover removeLeftover(GameFolder& folder, const std::wstring& name);

// 0 when nothing keeps the archive's name from being replaced, else the Windows error code.
DWORD archiveReplaceable(GameFolder& folder, const std::wstring& name);
enum class MoveOutcome { moved, failed, wrongFile };
// The held temp becomes the archive: renamed by its own handle, so what is moved is what was
// written and checked. A plain read-only archive has its attribute cleared first (and restored
// when the move fails); a link at the name is replaced itself, its target never touched. Then
// the archive at the name must be that file with the archive's size (wrongFile when not). On
// failure the temp stays held; the caller removes it.
MoveOutcome moveTemp(GameFolder& folder, const std::wstring& name, int64_t size, DWORD& error);

// What a file that is not a plain file of the game folder is refused with: a name that is a
// link or leads elsewhere, or a temp with another name.
constexpr DWORD notAFolderFile = ERROR_CANT_ACCESS_FILE;
