// Test helper: stands in for another program.
//   holdopen FILE [SECONDS]   opens FILE without sharing, prints "held", keeps it open
//   holdopen - [SECONDS]      just stays alive (copied as the game's executable)
// Either way it ends after SECONDS (default 120) or when it is killed.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    DWORD seconds = argc > 2 ? (DWORD)_wtoi(argv[2]) : 120;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (wcscmp(argv[1], L"-") != 0) {
        file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            printf("open failed %lu\n", GetLastError());
            return 1;
        }
    }
    printf("held\n");
    fflush(stdout);
    Sleep(seconds * 1000);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
