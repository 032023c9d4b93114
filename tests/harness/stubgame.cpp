// Test helper standing in for the game: copied into a fake game folder as Velnari.exe, it
// leaves "launched.txt" (its command line, UTF-8) beside itself and exits at once.
#include <windows.h>

int wmain() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash || (size_t)(slash - path) + 14 >= MAX_PATH) return 1;
    wcscpy(slash + 1, L"launched.txt");
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    char text[4096];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, text, sizeof text, nullptr, nullptr);
    DWORD written = 0;
    if (bytes > 1) WriteFile(f, text, (DWORD)bytes - 1, &written, nullptr);
    CloseHandle(f);
    return 0;
}
