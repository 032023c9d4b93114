// Test helper: runs a program with its low addresses taken, so that what it allocates lies above
// them: below 2 GiB for a 32-bit program (which must then be large-address-aware), below 4 GiB for
// a 64-bit one. Code that keeps a pointer in a 32-bit integer, or compares addresses as signed
// numbers, then loses the pointer's top bit. Build it for the architecture of the program.
//   highmem PROGRAM [ARGUMENT...]
// The program starts suspended; every free stretch below the line is reserved in it; then it
// runs. Prints "reserved N MiB below LINE" and, once it has ended, "private above LINE: at most
// N MiB" (its own memory committed above the line, looked at every 50 ms). Exits with the
// program's exit code, 100 + n when it could not start it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const uint64_t line = sizeof(void*) == 4 ? 0x80000000ull : 0x100000000ull;
const char* const lineName = sizeof(void*) == 4 ? "2 GiB" : "4 GiB";

uint64_t reserveBelowLine(HANDLE process) {
    uint64_t reserved = 0;
    MEMORY_BASIC_INFORMATION info;
    for (uint64_t at = 0x10000; at < line;) {
        if (VirtualQueryEx(process, (const void*)(uintptr_t)at, &info, sizeof info) != sizeof info) break;
        const uint64_t base = (uint64_t)(uintptr_t)info.BaseAddress, end = base + info.RegionSize;
        if (end <= at) break;
        if (info.State == MEM_FREE) {
            // Reservations start on the 64 KiB allocation granularity.
            const uint64_t from = (base + 0xFFFF) & ~0xFFFFull, to = end < line ? end : line;
            if (to > from &&
                VirtualAllocEx(process, (void*)(uintptr_t)from, (SIZE_T)(to - from), MEM_RESERVE, PAGE_NOACCESS))
                reserved += to - from;
        }
        at = end;
    }
    return reserved;
}

uint64_t privateAboveLine(HANDLE process) {
    uint64_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (uint64_t at = line; VirtualQueryEx(process, (const void*)(uintptr_t)at, &info, sizeof info) == sizeof info;) {
        const uint64_t base = (uint64_t)(uintptr_t)info.BaseAddress, end = base + info.RegionSize;
        if (end <= at) break;
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        at = end;
    }
    return total;
}

// The most seen so far; written by the watching thread only.
volatile LONG64 mostPrivate = 0;

DWORD WINAPI watch(void* process) {
    do {
        const LONG64 now = (LONG64)privateAboveLine((HANDLE)process);
        if (now > mostPrivate) InterlockedExchange64(&mostPrivate, now);
    } while (WaitForSingleObject((HANDLE)process, 50) == WAIT_TIMEOUT);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: highmem PROGRAM [ARGUMENT...]\n");
        return 100;
    }
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int i = 2; i < argc; i++) commandLine += L" \"" + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(argv[1], &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                        &pi)) {
        printf("cannot start %ls: error %lu\n", argv[1], GetLastError());
        return 101;
    }
    printf("reserved %llu MiB below %s\n", (unsigned long long)(reserveBelowLine(pi.hProcess) >> 20), lineName);
    fflush(stdout);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    HANDLE watcher = CreateThread(nullptr, 0, watch, pi.hProcess, 0, nullptr);
    WaitForSingleObject(pi.hProcess, INFINITE);
    // A look that meets the program in its last moments can wait long for its answer under Wine;
    // the looks before it are what counts.
    if (watcher) WaitForSingleObject(watcher, 2000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    printf("private above %s: at most %llu MiB\n", lineName,
           (unsigned long long)((uint64_t)InterlockedCompareExchange64(&mostPrivate, 0, 0) >> 20));
    fflush(stdout);
    ExitProcess(code);
}
