// How the program ends, for a script that started it. A test install ends with the code of its
// outcome; every other run ends with 0, or with 1 when it could not start. Portable.
#pragma once

enum ExitCode : int {
    ExitInstalled = 0,
    ExitCannotStart = 1,  // no Direct2D, DirectWrite or WIC, or no window
    ExitCopyFailed = 2,   // the install began and a copy failed; earlier archives stay installed
    ExitCancelled = 3,
    // Refused before any file was touched:
    ExitNoPayload = 4,
    ExitNotGameFolder = 5,
    ExitGameRunning = 6,
    ExitNoSpace = 7,
    ExitNoAccess = 8,
    ExitBadChecksums = 9,  // SHA256SUMS or the patch list unreadable, malformed, or not matching the files present
    // Refused after reading, before any file was written: the game's copy of an archive is
    // missing, damaged or of a version the patch does not know (errArchiveMissing,
    // errArchiveDamaged, errArchiveUnknown), or a base changed after its check (errBase).
    ExitWrongBase = 10,
    // Refused before anything was written: the program is sealed, and the patch beside it is not
    // the one it was signed with, or its signature no longer covers the program.
    ExitPatchChanged = 11,
    // Refused before anything beside the program was read: it lies in the game's folder, where
    // nothing is the patch, or the folder chosen as the game's is the program's own.
    ExitInGameFolder = 12,
};
