// What the game's copy of one archive means for the install, found before anything is written:
// already the archive, a version the patch has a way from, or a copy the patch cannot bring to
// its version (and then nothing at all is written). Portable: the Win32 side reads and hashes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/payload_file.h"

enum class Verdict {
    current,   // the archive itself: nothing to write
    fromBase,  // a listed version with a delta: rebuilt from it
    whole,     // written from the archive shipped whole, whatever the copy was
    missing,   // no copy, and nothing shipped whole
    damaged,   // the size of the archive or of a listed version, but none of their digests
    unknown,   // any other size: a version the patch does not know (maybe one newer than it brings)
};

struct ArchiveVerdict {
    Verdict verdict = Verdict::unknown;
    // fromBase: what the copy is; whole: what the copy was (fromBase, missing, damaged, unknown).
    Verdict was = Verdict::unknown;
    int base = -1;        // the base (an index into the file's bases) of fromBase, or the one it was
    bool repair = false;  // whole over a copy of the archive's own size with other bytes
};

// Whether the game's copy is worth reading whole: only a size the archive or one of its listed
// versions has can make a digest say more. installedSize is -1 when the game has no such file.
bool verdictNeedsHash(const PayloadFile& file, int64_t installedSize);
// digest: the copy's SHA-256 (32 bytes), given whenever verdictNeedsHash says so; empty otherwise.
ArchiveVerdict judgeArchive(const PayloadFile& file, int64_t installedSize, const std::string& digest);
// Missing, damaged and unknown copies refuse the whole install.
bool verdictRefuses(const ArchiveVerdict& verdict);
// The message key of a refusing verdict (errArchiveMissing, errArchiveDamaged, errArchiveUnknown).
const char* verdictErrorKey(const ArchiveVerdict& verdict);
// What the log says after "verdict NAME: ": "current", "from 1.1 via data.xp3.1.1.delta",
// "whole (was from 1.1)", "missing", ...
std::wstring verdictText(const PayloadFile& file, const ArchiveVerdict& verdict);
// The file set to be installed as the verdict found: left as it is, rebuilt from its base's delta
// (delta, fullPath and the base's fields), or written whole (a repair or not).
void takeVerdict(PayloadFile& file, const ArchiveVerdict& verdict);

// The sheet's argument for a refusing verdict: the archive, the versions the patch updates
// ("1.1、1.2") and the version it brings, joined by verdictDetailSeparator; the sheet splits it.
constexpr wchar_t verdictDetailSeparator = L'|';
std::wstring verdictDetail(const std::wstring& name, const std::string& target, const std::vector<std::string>& updates);
