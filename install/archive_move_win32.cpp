// The short last step of an install: each written and checked temp file replaces its archive in
// one move. Before the first move every archive is tried for what would stop its move, so a
// held archive fails the install while the game's archives are all still the old ones.
#include <windows.h>

#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/install_seams_win32.h"

bool targetsReplaceable(InstallJob& job) {
    for (const PayloadFile& file : job.files) {
        if (file.current) continue;  // left as it is
        const std::wstring dest = payloadTargetPath(job, file);
        // Replacing a file deletes it: a program that holds it open without sharing deletion (the
        // game, a scanner, a player's hex editor) makes the move fail, and so does this open.
        HANDLE held = CreateFileW(dest.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
            continue;
        }
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) continue;  // a new archive: nothing is in its way
        DWORD attributes = GetFileAttributesW(dest.c_str());
        // The move clears a read-only attribute itself.
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY))
            continue;
        job.errorKey = moveErrorKeyFor(code);
        job.errorDetail = errorCodeDetail(code);
        return false;
    }
    return true;
}

bool movePayloadTemp(InstallJob& job, const PayloadFile& file) {
    const std::wstring dest = payloadTargetPath(job, file);
    const std::wstring temp = payloadTempPath(job, file);
    DWORD oldAttributes = GetFileAttributesW(dest.c_str());
    bool clearedReadOnly = false;
    if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY))
        clearedReadOnly = SetFileAttributesW(dest.c_str(), oldAttributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;

    if (!MoveFileExW(temp.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD code = GetLastError();
        // The old archive stays exactly as it was, attribute included.
        if (clearedReadOnly) SetFileAttributesW(dest.c_str(), oldAttributes);
        job.errorKey = moveErrorKeyFor(code);
        job.errorDetail = errorCodeDetail(code);
        DeleteFileW(temp.c_str());
        return false;
    }
    if (installSeams.afterMove) installSeams.afterMove(dest);
    WIN32_FILE_ATTRIBUTE_DATA data;
    int64_t size = -1;
    if (GetFileAttributesExW(dest.c_str(), GetFileExInfoStandard, &data))
        size = ((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    if (size == file.size) return true;
    job.errorKey = "errVerify";
    job.errorDetail.clear();
    return false;
}

void removePayloadTemp(const InstallJob& job, const PayloadFile& file) {
    DeleteFileW(payloadTempPath(job, file).c_str());
}
