// Test helper standing in for the game: copied into a fake game folder as Velnari.exe, it
// leaves "launched.txt" (its command line, UTF-8) beside itself and "started.txt" (its working
// folder and the id of the process that started it, one a line, UTF-8), then exits at once.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

bool writeBeside(const wchar_t* self, size_t folderLength, const wchar_t* name, const std::wstring& text) {
    std::wstring path(self, folderLength);
    path += name;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char utf8[8192];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    DWORD written = 0;
    if (bytes > 1) WriteFile(f, utf8, (DWORD)bytes - 1, &written, nullptr);
    CloseHandle(f);
    return true;
}

DWORD parentProcessId() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    DWORD parent = 0, self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

}  // namespace

int wmain() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash) return 1;
    size_t folderLength = (size_t)(slash - path) + 1;
    if (!writeBeside(path, folderLength, L"launched.txt", GetCommandLineW())) return 1;

    wchar_t folder[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring started(folder, length < MAX_PATH ? length : 0);
    started += L"\n" + std::to_wstring(parentProcessId()) + L"\n";
    return writeBeside(path, folderLength, L"started.txt", started) ? 0 : 1;
}
