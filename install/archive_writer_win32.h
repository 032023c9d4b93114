// The one writer of the game's archives. Whatever an archive comes from (the archive shipped
// whole, or one rebuilt from the game's own copy and a delta), its bytes reach the game folder
// only through this: a temp file made new beside the archive and given its final length first,
// the blocks written in order on a thread of their own while the source prepares the next and a
// second thread hashes them, a flush started every 32 MiB so that little waits for the disk
// when the archive is done, then the last flush, and the length and the digest checked on the
// temp's own handle before anything may move it. The temp stays held, shared with nobody, until
// the worker moves it by that handle.
#pragma once
#include <windows.h>

#include <cstdint>

struct InstallJob;
struct PayloadFile;
struct ArchiveWriter;

// What a source hands over at a time suits the page cache and the hash alike; a cancel is
// looked at after each.
constexpr DWORD archiveBlockSize = 2097152;

enum class ArchiveEnd {
    written,     // the temp holds the archive, checked; it waits in the game folder for its move
    failed,      // the job's error key and detail say why (a write, the disk, a cancel, the length)
    wrongDigest, // every byte written, but not the listed archive's: the source names the culprit
};

// Where the blocks are written. A source whose own thread only waits for its reads (the copy)
// writes on that thread, as the fewest threads to wake per block do it fastest; a source that
// computes its bytes (the rebuild) hands them to a thread of the writer's and goes on.
enum class WriteOn { callerThread, ownThread };

// Makes the archive's temp file and reserves its length (a disk without room says so before any
// data is written). Null, with the job's error key and detail set, when it cannot.
ArchiveWriter* startArchive(InstallJob& job, const PayloadFile& file, int64_t bytesBefore, WriteOn writeOn);
// Hands the archive's next bytes to the writer and the hasher: written now on the caller's thread,
// or by the writer's own while the caller prepares the next block. Either way the caller leaves
// these bytes as they are until the writer is done with them (the next writeBlock, waitBlock or
// finishArchive). Each of those first waits for the block before, stores the progress and looks
// at the cancel flag. False once the archive has failed.
bool writeBlock(ArchiveWriter& writer, const BYTE* data, DWORD size);
bool waitBlock(ArchiveWriter& writer);
// After the archive's last byte.
ArchiveEnd finishArchive(ArchiveWriter& writer);
// Whether the archive has failed already: its key is then the writer's, not the source's.
bool archiveFailed(const ArchiveWriter& writer);
// Ends the writer; the temp of an archive that was not written is removed. True when the block
// handed over last is still with a write that never came back: its bytes then belong to that
// write for the rest of the process, and the caller must never free or reuse them.
bool endArchive(ArchiveWriter* writer);

// Writes all of it, in calls the page cache takes well, continuing a write that took less than
// asked. 0, or the Windows error code.
DWORD writeAll(HANDLE file, const BYTE* data, DWORD count);
