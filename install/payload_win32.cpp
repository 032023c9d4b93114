// The archives beside the installer, and what the game folder already holds of them.
#include <windows.h>

#include "core/app_state.h"
#include "install/install.h"
#include "patch/file_names.h"
#include "install/install_math.h"
#include "patch/patch_plan.h"

int64_t fileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return ((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

Payload scanPayload(const std::wstring& folder) {
    Payload payload;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*.xp3").c_str(), &entry);
    // No archive shipped whole is no patch yet: its archives may all come as deltas.
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &entry) != FALSE) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!isArchiveName(entry.cFileName)) continue;
        int64_t size = ((int64_t)entry.nFileSizeHigh << 32) | entry.nFileSizeLow;
        if (size == 0) continue;
        PayloadFile file;
        file.fullPath = folder + L"\\" + entry.cFileName;
        file.name = entry.cFileName;
        file.size = size;
        payload.files.push_back(file);
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    // What the patch list makes of the files, as far as it can be read; the checks before an
    // install read it again and refuse what does not fit.
    ListFile listFile = readPatchListFile(folder);
    PatchList list;
    if (listFile.present && !listFile.error) list = parsePatchList(listFile.bytes);
    const bool usable = listFile.present && !listFile.error && !list.badLine;
    planPatchLeniently(usable ? &list : nullptr, payload.files, scanDeltaFiles(folder));
    payload.target = list.target;
    payload.updates = list.updates;
    payload.totalBytes = patchTotalBytes(payload.files);
    return payload;
}

std::vector<DeltaFile> scanDeltaFiles(const std::wstring& folder) {
    std::vector<DeltaFile> deltas;
    if (folder.empty()) return deltas;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*" + deltaNameSuffix).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return deltas;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The search also matches short names; the long one decides.
        if (!isDeltaName(entry.cFileName)) continue;
        int64_t size = ((int64_t)entry.nFileSizeHigh << 32) | entry.nFileSizeLow;
        deltas.push_back({folder + L"\\" + entry.cFileName, entry.cFileName, size});
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return deltas;
}

ListFile readPatchListFile(const std::wstring& folder) {
    return folder.empty() ? ListFile{} : readListFile(folder + L"\\" + patchListFileName);
}

ListFile readListFile(const std::wstring& path) {
    ListFile file;
    HANDLE list = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (list == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        file.present = code != ERROR_FILE_NOT_FOUND;
        file.error = file.present ? code : 0;
        return file;
    }
    file.present = true;
    file.opened = true;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(list, &size))
        file.error = GetLastError();
    else if (size.QuadPart > listFileLimit)
        file.error = ERROR_FILE_TOO_LARGE;
    else {
        file.bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        if (!file.bytes.empty() && !ReadFile(list, &file.bytes[0], (DWORD)file.bytes.size(), &got, nullptr))
            file.error = GetLastError();
        else if (got != file.bytes.size())
            file.error = ERROR_HANDLE_EOF;
    }
    CloseHandle(list);
    return file;
}

SpaceFigures freeSpaceOf(const std::wstring& folder) {
    std::wstring root = folder;
    if (root.empty() || root.back() != L'\\') root += L'\\';
    ULARGE_INTEGER available, total;
    SpaceFigures figures;
    if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
        figures.freeBytes = (int64_t)available.QuadPart;
        figures.totalBytes = (int64_t)total.QuadPart;
    }
    return figures;
}

// A name the file name rules refuse (the install refuses it too) is not looked up in the game
// folder at all: it could be a device or stand for another file there.
int64_t existingPayloadBytes(const Payload& payload, const std::wstring& folder) {
    int64_t sum = 0;
    for (const PayloadFile& file : payload.files) {
        if (!isInstallableName(file.name)) continue;
        int64_t size = fileSizeOf(folder + L"\\" + file.name);
        if (size > 0) sum = addBytes(sum, size);
    }
    return sum;
}

bool isPatchInstalled(const Payload& payload, const std::wstring& folder) {
    if (payload.files.empty() || folder.empty()) return false;
    for (const PayloadFile& file : payload.files)
        if (!isInstallableName(file.name) || fileSizeOf(folder + L"\\" + file.name) != file.size) return false;
    return true;
}

void refreshInstallState() {
    layerDirty = true;
    app.freeBytes = -1;
    app.diskTotalBytes = -1;
    app.existingBytes = 0;
    app.patchInstalled = false;
    if (app.gamePath.empty()) return;
    if (app.locationState != Found && app.locationState != Picked && app.locationState != Forced) return;
    SpaceFigures space = freeSpaceOf(app.gamePath);
    app.freeBytes = space.freeBytes;
    app.diskTotalBytes = space.totalBytes;
    app.existingBytes = existingPayloadBytes(app.payload, app.gamePath);
    // The archives beside the program, compared with themselves, would look installed.
    app.patchInstalled = !isProgramFolder(app.gamePath) && isPatchInstalled(app.payload, app.gamePath);
}
