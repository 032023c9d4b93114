// Attribute queries, directory search and whole-file reads for the location rules.
#include <windows.h>

#include "location/location_platform.h"

namespace {

// A path with an embedded zero would be queried up to the zero: some other path.
bool usablePath(const std::wstring& path) { return !path.empty() && path.find(L'\0') == std::wstring::npos; }

}  // namespace

PathKind pathKind(const std::wstring& path) {
    if (!usablePath(path)) return PathKind::Missing;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool findStoredName(const std::wstring& path, std::wstring& name) {
    if (!usablePath(path)) return false;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    data.cFileName[MAX_PATH - 1] = 0;
    name = data.cFileName;
    FindClose(search);
    return true;
}

bool readFileBytes(const std::wstring& path, uint64_t sizeLimit, std::string& bytes) {
    bytes.clear();
    if (!usablePath(path)) return false;
    // Steam may hold its files open for writing; share everything.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || (uint64_t)size.QuadPart >= sizeLimit ||
        (uint64_t)size.QuadPart > 0xFFFFFFFFu) {
        CloseHandle(file);
        return false;
    }
    bytes.resize((size_t)size.QuadPart);
    DWORD got = 0;
    BOOL ok = ReadFile(file, &bytes[0], (DWORD)size.QuadPart, &got, nullptr);
    CloseHandle(file);
    if (!ok) {
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    return true;
}
