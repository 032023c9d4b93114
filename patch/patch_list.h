// The patch list beside the installer: what each archive of the patch becomes and, for an
// archive shipped as a delta, which archive of the game it is rebuilt from. The publisher's tool
// writes it; UTF-8 (a byte-order mark allowed), LF or CR LF line ends, fields split by one tab:
//
//   velnari-patch 1
//   data.xp3<TAB>rebuilt size<TAB>rebuilt SHA-256                        (shipped whole)
//   data.xp3<TAB>rebuilt size<TAB>rebuilt SHA-256<TAB>base size<TAB>base SHA-256<TAB>delta file
//
// Sizes are decimal bytes, digests 64 hex digits. Empty lines and lines starting with "#" are
// skipped. Reading it is portable; hashing and matching it to the files happen elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* patchListFormatLine = "velnari-patch 1";
// Its name beside the installer, and how a delta file's name ends (the publisher's tool names
// each after its archive: data.xp3.delta), so that one the list does not name is still seen.
constexpr const wchar_t* patchListFileName = L"PATCHLIST";
constexpr const wchar_t* deltaNameSuffix = L".delta";

struct PatchListEntry {
    std::wstring name;       // the archive in the game folder, ending in .xp3
    uint64_t size = 0;       // of the archive once installed
    std::string sha256;      // its 32 bytes
    bool delta = false;      // rebuilt from the game's own archive of that name:
    uint64_t baseSize = 0;   //   the size and SHA-256 that archive must have,
    std::string baseSha256;
    std::wstring deltaName;  //   and the delta file beside the installer
};

struct PatchList {
    std::vector<PatchListEntry> entries;
    int badLine = 0;           // the first line (from 1) that is not well formed; 0 when none is
    bool newerFormat = false;  // line 1 names a later format than this installer reads
    bool tooLong = false;      // the list goes on past listLineLimit (checksum_list.h) lines
};

// Strict: a line that is not one of the two forms, a size of 0 or past 2^63, a name the file
// name rules refuse (file_names.h: one Windows cannot create, a path (a delta file is read from
// beside the installer and nowhere else), a device, a short-name form, a letter with case
// outside ASCII), an archive name not ending in .xp3, a delta name ending in it (the payload
// scan would take the delta for an archive), a name used twice (as an archive or a delta,
// letter case aside) or a line past listLineLimit makes the whole list unusable and names that
// line. Time and memory grow with the list's length alone.
PatchList parsePatchList(const std::string& bytes);

// Whether a file beside the installer is a delta by its name: it ends in ".delta", letter case aside.
bool isDeltaName(const std::wstring& name);
