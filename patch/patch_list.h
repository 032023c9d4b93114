// The patch list beside the installer: which version the patch brings, what each archive of it
// becomes and, per version of the game the patch knows, what that version's copy is and the delta
// file that rebuilds the archive from it. The publisher's tool writes it; UTF-8 (a byte-order
// mark allowed), LF or CR LF line ends, fields split by one tab, empty lines and lines starting
// with "#" skipped:
//
//   velnari-patch 2
//   target<TAB>1.3
//   archive<TAB>data.xp3<TAB>size<TAB>SHA-256<TAB>-            (no whole copy ships)
//   from<TAB>1.1<TAB>size<TAB>SHA-256<TAB>data.xp3.1.1.delta   (1.1's copy, and its delta)
//   from<TAB>1.2<TAB>size<TAB>SHA-256<TAB>-                    (1.2's copy is the archive itself)
//   archive<TAB>voice.xp3<TAB>size<TAB>SHA-256<TAB>whole       (ships whole under its name)
//
// and the older form, still read, as patches of it are out there:
//
//   velnari-patch 1
//   data.xp3<TAB>rebuilt size<TAB>rebuilt SHA-256                        (shipped whole)
//   data.xp3<TAB>rebuilt size<TAB>rebuilt SHA-256<TAB>base size<TAB>base SHA-256<TAB>delta file
//
// Sizes are decimal bytes, digests 64 hex digits. Reading it is portable; hashing and matching it
// to the files happen elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* patchListFormatLine = "velnari-patch 2";
constexpr const char* patchListFormat1Line = "velnari-patch 1";
// Its name beside the installer, and how a delta file's name ends (the publisher's tool names
// each after its archive: data.xp3.delta), so that one the list does not name is still seen.
constexpr const wchar_t* patchListFileName = L"PATCHLIST";
constexpr const wchar_t* deltaNameSuffix = L".delta";
// A version's label: ASCII letters, digits and . _ - +, not starting or ending with a dot.
constexpr size_t longestLabel = 32;

// One version of the game's copy of an archive (a "from" line).
struct PatchBase {
    std::string label;       // empty in a format 1 list
    uint64_t size = 0;
    std::string sha256;      // its 32 bytes
    std::wstring deltaName;  // the delta file beside the installer; empty: none (the copy must be current)
};

struct PatchArchive {
    std::wstring name;   // the archive in the game folder, ending in .xp3
    uint64_t size = 0;   // of the archive once installed
    std::string sha256;  // its 32 bytes
    bool whole = false;  // ships whole beside the installer under its name
    std::vector<PatchBase> bases;
};

struct PatchList {
    int format = 0;      // 1 or 2 once read
    std::string target;  // the version the patch brings; empty in a format 1 list
    std::vector<PatchArchive> archives;
    std::vector<std::string> updates;  // the bases' labels, in order of first appearance
    int badLine = 0;           // the first line (from 1) that is not well formed; 0 when none is
    bool newerFormat = false;  // line 1 names a later format than this installer reads
    bool tooLong = false;      // the list goes on past listLineLimit (checksum_list.h) lines
};

// Strict: a line that is not one of the forms, a size of 0 or past 2^63, a label that is not one,
// a name the file name rules refuse (file_names.h: one Windows cannot create, a path (a delta
// file is read from beside the installer and nowhere else), a device, a short-name form, a letter
// with case outside ASCII), an archive name not ending in .xp3, a delta name ending in it (the
// payload scan would take the delta for an archive), an archive named twice or a delta file named
// under two archives (letter case aside), or a line past listLineLimit makes the whole list
// unusable and names that line. In format 2 also: a target missing (named at the first archive
// line, or at the end), given twice or after an archive; a "from" line before any archive, of the
// target's label, or of a label its archive has already; a delta under an archive that ships
// whole; a base without a delta that is not the archive itself; an archive that ships no whole
// copy and has no "from" line (named at its own line). Time and memory grow with the list's
// length alone.
PatchList parsePatchList(const std::string& bytes);

// Whether a file beside the installer is a delta by its name: it ends in ".delta", letter case aside.
bool isDeltaName(const std::wstring& name);
// Whether text is a version's label as the list writes it.
bool isVersionLabel(const std::string& text);
