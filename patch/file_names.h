// What a name from a list beside the installer, or of a file found there, must be before the
// installer writes by it: one plain file name that Windows creates as given and that stands for
// no other file. The lists' readers and the payload scan share these rules; portable.
#pragma once
#include <cstddef>
#include <string>

// NTFS holds 255 UTF-16 units in a name; an archive's temp file adds ".hgtmp" to it.
constexpr size_t longestFileName = 249;

enum class NameProblem {
    none,
    empty,
    tooLong,             // more UTF-16 units than longestFileName
    badCharacter,        // one of <>:"/\|?*, a control character, half a surrogate pair: a path or no name
    trailingDotOrSpace,  // Windows drops it, so the name would mean another (also "." and "..")
    device,              // CON, NUL, COM1, ... with any extension: Windows opens the device
    shortNameForm,       // "~" and a digit, as in DATA~1.XP3: it may be another file's 8.3 name
    caseOutsideAscii,    // a letter with case outside ASCII: each disk folds those its own way
};

NameProblem fileNameProblem(const std::wstring& name);
inline bool isInstallableName(const std::wstring& name) { return fileNameProblem(name) == NameProblem::none; }

// A device name Windows reserves in every folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM and
// LPT with 0 to 9, ¹, ² or ³; any letter case, with any extension and spaces before it.
bool isDeviceName(const std::wstring& name);
// Whether the code point has a letter case (an upper or lower form, or is an upper-, lower- or
// title-case letter) in Unicode 14; ASCII letters included.
bool hasLetterCase(char32_t c);

// The name as every Windows file system compares it, for names that pass the rules above: ASCII
// letters folded to upper case, nothing else changed. Two such names are one file exactly when
// their keys are equal. For other names letters outside ASCII compare exactly.
std::wstring fileNameKey(const std::wstring& name);
bool sameFileName(const std::wstring& a, const std::wstring& b);

// Whether a file is a patch archive by its own (long) name: it ends in ".xp3" in any letter
// case. A directory search for *.xp3 also matches "data.xp3_old" through its short name.
bool isArchiveName(const std::wstring& name);
