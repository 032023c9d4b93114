// What the patch is once its patch list has been read against the files beside the installer.
// Portable: the Win32 side scans and reads; the decisions are made here.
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
// every line's file must be there (errSumsMissing), and every delta file a base names; every
// delta file must be named by a base (errListUnlisted), and a delta file without any list means
// the list is missing (errSumsMissing naming it). On success `archives` is the patch, one entry
// per archive the list names, in its order: each with the list's size and SHA-256, the file
// shipped whole (fullPath) or none, and every base with its delta file beside the installer.
PatchMatch planPatch(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas);

// As above, but never refuses: what start-up shows before the checks have spoken. A delta file
// the list does not account for is still counted (at its own size), so that Install can be
// clicked and its checks say what is wrong.
void planPatchLeniently(const PatchList* list, std::vector<PayloadFile>& archives, const std::vector<DeltaFile>& deltas);
