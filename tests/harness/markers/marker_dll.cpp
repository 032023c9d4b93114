// Test helper: a marker DLL, planted beside the installer under the name of a system DLL
// (tests/e2e/planted_dlls.sh). Loading it is what must never happen: it records every load in
// "<its own path>.loaded" with the path of the program that loaded it. Built once as a plain
// marker and once per delay-loaded system DLL with that DLL's exports (cmake/delay_load/*.def),
// so the program's calls would resolve against it; every export fails.
#include <windows.h>

extern "C" long markerStub() { return (long)E_FAIL; }

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t record[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(self, record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    lstrcpyW(record + length, L".loaded");
    wchar_t host[MAX_PATH];
    DWORD hostLength = GetModuleFileNameW(nullptr, host, MAX_PATH);
    char line[3 * MAX_PATH + 2];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, host, (int)hostLength, line, sizeof line - 2, nullptr, nullptr);
    line[bytes++] = '\n';
    HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, (DWORD)bytes, &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
