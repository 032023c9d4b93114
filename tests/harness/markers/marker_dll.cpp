// Test helper: a marker DLL, planted beside the installer under the name of a system DLL
// (tests/e2e/planted_dlls.sh). Loading it is what must never happen: it records every load in
// "<its own path>.loaded" with the path of the program that loaded it. Built once as a plain
// marker and once per delay-loaded system DLL with that DLL's exports (cmake/delay_load/*.def),
// so the program's calls would resolve against it; every export fails.
#include <windows.h>

extern "C" long markerStub() { return (long)E_FAIL; }

#if defined(__i386__)
// The stdcall stubs of the i686 exports, one per argument size (markerStub24@24 takes 24 bytes
// off the stack on return, as a caller of waveOutOpen@24 expects).
template <int Bytes>
struct Arguments {
    char bytes[Bytes];
};
#define MARKER_STUB(bytes) \
    extern "C" long WINAPI markerStub##bytes(Arguments<bytes>) { return (long)E_FAIL; }
extern "C" long WINAPI markerStub0() { return (long)E_FAIL; }
MARKER_STUB(4)
MARKER_STUB(8)
MARKER_STUB(12)
MARKER_STUB(16)
MARKER_STUB(20)
MARKER_STUB(24)
MARKER_STUB(28)
MARKER_STUB(32)
#endif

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
