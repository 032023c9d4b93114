// SHA256SUMS beside the installer: the publisher's SHA-256 of every archive, in the format
// sha256sum writes ("<64 hex digits><two spaces or space-asterisk><file name>", one a line,
// LF or CR LF), as UTF-8 or as the UTF-16 that Windows tools save. Reading it and matching it
// to the archives is portable; the hashing itself happens in the copy engine.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/payload_file.h"
#include "patch/file_names.h"

// The manifest's own name, beside the installer, and the name Notepad gives it by default
// (Explorer hides the extension, so the publisher sees no difference); the first wins.
constexpr const wchar_t* checksumFileName = L"SHA256SUMS";
constexpr const wchar_t* checksumTextFileName = L"SHA256SUMS.txt";

struct ChecksumEntry {
    std::wstring name;
    std::string digest;  // the 32 bytes the hex digits stand for
};

// Both lists beside the installer: far more lines than any patch has files. A list that goes on
// past it is refused at its first line beyond, and read no further.
constexpr int listLineLimit = 10000;
// The longest path Windows has, in UTF-16 units: a line for any other file names no more.
constexpr size_t longestListedPath = 32767;

struct ChecksumList {
    std::vector<ChecksumEntry> entries;
    int badLine = 0;       // the first line (from 1) that is not a well-formed entry; 0 when none is
    bool tooLong = false;  // ... because the list goes on past listLineLimit
};

// Reads the whole file: UTF-8 with or without a byte-order mark, or UTF-16 in either byte
// order when a byte-order mark says which. Empty lines and lines starting with "#" are
// skipped; spaces, tabs and dots after a name are dropped, as Windows drops them from file
// names. Any other line that is not an entry, text that is not valid in its encoding, a name of
// an archive or a delta file (ending in .xp3 or .delta) that the file name rules refuse, a name
// longer than any Windows path, a name listed twice (letter case aside) or a line past
// listLineLimit makes the list unusable and names that line. Time and memory grow with the
// file's length alone.
ChecksumList parseChecksumList(const std::string& bytes);

// A SHA-256 as sha256sum writes it: 64 hex digits, either case.
constexpr size_t sha256HexDigits = 64;
// The 32 bytes the 64 hex digits at text[from] stand for; false when they are not all there.
bool readHexDigest(const std::string& text, size_t from, std::string& digest);

// What the list says about the archives beside the installer.
struct ChecksumMatch {
    std::string key;     // empty when every archive is listed and every listed archive is there
    std::wstring name;   // the file the refusal names
};
// Every file of the patch must be listed (an archive shipped whole by its name, a delta by its
// delta file's) and every listed archive or delta file (a name ending in .xp3 or .delta) must be
// there; lines for other files are ignored. A whole archive whose patch list digest is another
// is refused as damaged. On success each archive gets its expected digest, each delta its
// delta file's.
ChecksumMatch matchChecksums(const ChecksumList& list, std::vector<PayloadFile>& archives);
// The line for that file, letter case aside; null when there is none.
const ChecksumEntry* findChecksum(const ChecksumList& list, const std::wstring& name);
