// What the patch is once its patch list has been read against the files beside the installer,
// and what the game's own copy of an archive means for the install. Portable: the Win32 side
// scans, reads and hashes; the decisions are made here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/payload_file.h"
#include "patch/patch_list.h"

// A *.delta file beside the installer.
struct DeltaFile {
    std::wstring fullPath;
    std::wstring name;
    int64_t size = 0;
};

struct PatchMatch {
    std::string key;    // empty when the files and the list agree
    std::wstring name;  // the file the refusal names
};

// archives: the whole *.xp3 files beside the installer, as scanned; deltas: the *.delta files
// there; list: the patch list, or null when there is none. Every archive beside the installer
// must have its line as an archive shipped whole, with its size (errListUnlisted, errCorrupt);
// every line's file must be there (errSumsMissing); every delta file must be named by a line
// (errListUnlisted), and a delta file without any list means the list is missing (errSumsMissing
// naming it). On success `archives` is the patch:
// each whole archive with the list's SHA-256, and one entry per delta line.
PatchMatch planPatch(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas);

// As above, but never refuses: what start-up shows before the checks have spoken. A delta file
// the list does not account for is still counted (at its own size), so that Install can be
// clicked and its checks say what is wrong.
void planPatchLeniently(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas);

// What the game's copy of an archive is, found before anything is written.
enum class InstalledCopy {
    write,      // to be written (a delta: rebuilt from it)
    current,    // already the archive this patch installs: left as it is
    repair,     // the archive's own size but other bytes: a damaged copy, written again
    wrongBase,  // a delta's archive that is not the version the delta was made from
};
// Only a copy whose size could make it current or a delta's base is worth reading whole.
bool installedCopyNeedsHash(const PayloadFile& file, int64_t installedSize);
// installedSize is -1 when the game folder has no such file; digest is empty when it was not hashed.
InstalledCopy judgeInstalledCopy(const PayloadFile& file, int64_t installedSize, const std::string& digest);
