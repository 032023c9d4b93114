// The platform's own copy, the yardstick for the copy engine on the same system: copies archives
// into a folder with CopyFileExW and flushes every copy to the disk, all of them once the last is
// copied (as cp followed by sync), or with --flush-each each one right after its copy (as the
// engine must, before an archive replaces the old one). Prints "copy <seconds>" for the whole,
// flushes included.
//   system_copy.exe [--flush-each] TARGET-FOLDER ARCHIVE...   (built with the Windows tree)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool flush(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    DWORD code = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!flushed) std::printf("failed: flush %lu\n", code);
    return flushed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool flushEach = argc > 1 && wcscmp(argv[1], L"--flush-each") == 0;
    if (flushEach) {
        --argc;
        ++argv;
    }
    if (argc < 3) return 2;
    std::vector<std::wstring> copies;
    for (int i = 2; i < argc; ++i) {
        const wchar_t* slash = wcsrchr(argv[i], L'\\');
        copies.push_back(std::wstring(argv[1]) + L"\\" + (slash ? slash + 1 : argv[i]));
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 2; i < argc; ++i) {
        if (!CopyFileExW(argv[i], copies[i - 2].c_str(), nullptr, nullptr, nullptr, 0)) {
            std::printf("failed: copy %lu\n", GetLastError());
            return 1;
        }
        if (flushEach && !flush(copies[i - 2])) return 1;
    }
    if (!flushEach)
        for (const std::wstring& copy : copies)
            if (!flush(copy)) return 1;
    QueryPerformanceCounter(&end);
    std::printf("copy %.3f\n", double(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    return 0;
}
