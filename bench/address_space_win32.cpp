// Samples another process's address space, for bench/address_space.sh and bench/delta_patch.sh.
// Build it for the architecture of the process it watches.
//   address_space NAME MS [UNIXPID LIMIT]  walks the address space of the running process whose
//                                     executable is NAME every MS milliseconds until it ends and
//                                     prints the peaks, one "key value" a line; LIMIT (MiB) is
//                                     where its address space ends: 2048 for a 32-bit program,
//                                     4096 for one that is large-address-aware
//   address_space --map NAME          prints every region of that process once
// Windows' account (MiB, the largest seen in one walk): in use (reserved or committed),
// committed (private, image, mapped) and the top of the highest region in use.
//
// Under Wine a 32-bit program shares its address space with Wine's Unix side: the GL driver
// (Mesa's llvmpipe with LLVM, a thread stack of 8 MiB per rendering thread) and the other Linux
// libraries are mapped among the program's own regions, below 2 GiB when the program is not
// large-address-aware, and Wine reports the stretches it leaves to them as reserved whether
// they are mapped or not. Given the Linux process id, the walk also reads /proc/UNIXPID/maps
// (through drive Z:) and counts what is really taken below the limit: every Linux mapping there
// except the stretches Windows calls free (Wine's own reservations, which Windows may use).
// It prints the most taken, the least left and the largest free block below the limit at that
// moment, and the Linux process's VmPeak and VmHWM.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Range {
    uint64_t start, end;
};

struct Walk {
    uint64_t privateBytes = 0, imageBytes = 0, mappedBytes = 0, reservedBytes = 0;
    uint64_t top = 0;          // end of the highest region in use
    std::vector<Range> free;   // Windows' free regions, in address order
    uint64_t committed() const { return privateBytes + imageBytes + mappedBytes; }
    uint64_t inUse() const { return committed() + reservedBytes; }
};

uint64_t limit = 0x80000000ull;  // where the watched address space ends

bool walk(HANDLE process, Walk& w, bool print) {
    w = Walk();
    uint64_t at = 0;
    MEMORY_BASIC_INFORMATION info;
    while (VirtualQueryEx(process, (const void*)(uintptr_t)at, &info, sizeof info) == sizeof info) {
        const uint64_t base = (uint64_t)(uintptr_t)info.BaseAddress, size = info.RegionSize;
        if (print)
            printf("%012llx %10llu KiB %s %s\n", (unsigned long long)base, (unsigned long long)(size / 1024),
                   info.State == MEM_FREE ? "free" : info.State == MEM_RESERVE ? "reserve" : "commit",
                   info.State != MEM_COMMIT ? ""
                   : info.Type == MEM_IMAGE ? "image"
                   : info.Type == MEM_MAPPED ? "mapped"
                                             : "private");
        if (info.State == MEM_FREE) {
            w.free.push_back({base, base + size});
        } else {
            if (info.State == MEM_RESERVE) w.reservedBytes += size;
            else if (info.Type == MEM_IMAGE) w.imageBytes += size;
            else if (info.Type == MEM_MAPPED) w.mappedBytes += size;
            else w.privateBytes += size;
            if (base + size > w.top) w.top = base + size;
        }
        if (size == 0 || base + size <= at) break;
        at = base + size;
    }
    return at > 0;
}

std::string readWhole(const std::wstring& path) {
    std::string text;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(f);
    return text;
}

// The Linux mappings below the limit, in address order.
std::vector<Range> linuxMappings(const std::string& maps) {
    std::vector<Range> out;
    for (size_t at = 0; at < maps.size();) {
        size_t end = maps.find('\n', at);
        if (end == std::string::npos) end = maps.size();
        char* rest = nullptr;
        uint64_t start = strtoull(maps.c_str() + at, &rest, 16);
        if (rest && *rest == '-') {
            uint64_t stop = strtoull(rest + 1, nullptr, 16);
            if (start < limit) out.push_back({start, std::min(stop, limit)});
        }
        at = end + 1;
    }
    return out;
}

struct Taken {
    uint64_t bytes = 0, largestFree = 0;
};

// What the mappings take below the limit once Windows' free regions are taken out of them, and
// the largest stretch left between what they take.
Taken takenBelowLimit(const std::vector<Range>& mappings, const std::vector<Range>& free) {
    std::vector<Range> taken;
    size_t f = 0;
    for (const Range& m : mappings) {
        uint64_t at = m.start;
        while (f < free.size() && free[f].end <= at) f++;
        for (size_t g = f; at < m.end; g++) {
            uint64_t next = g < free.size() ? std::max(free[g].start, at) : m.end;
            if (next > m.end) next = m.end;
            if (next > at) taken.push_back({at, next});
            if (g >= free.size()) break;
            at = std::max(at, free[g].end);
        }
    }
    Taken t;
    uint64_t last = 0x10000;  // the first 64 KiB are never available
    for (const Range& r : taken) {
        t.bytes += r.end - r.start;
        if (r.start > last && r.start - last > t.largestFree) t.largestFree = r.start - last;
        last = std::max(last, r.end);
    }
    // The top 64 KiB below the limit are never available either.
    if (limit - 0x10000 > last && limit - 0x10000 - last > t.largestFree) t.largestFree = limit - 0x10000 - last;
    return t;
}

uint64_t statusKiB(const std::string& status, const char* key) {
    size_t at = status.find(key);
    return at == std::string::npos ? 0 : strtoull(status.c_str() + at + strlen(key), nullptr, 10);
}

DWORD findProcess(const wchar_t* name) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snap, &entry); more && !found; more = Process32NextW(snap, &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
    CloseHandle(snap);
    return found;
}

double mib(uint64_t bytes) { return (double)bytes / 1048576.0; }

// The peaks so far; the sampling thread updates them after each whole walk.
struct Peaks {
    CRITICAL_SECTION lock;
    HANDLE process = nullptr;
    DWORD interval = 100;
    std::wstring proc;  // "Z:\proc\PID\", or empty
    uint64_t inUse = 0, committed = 0, privateBytes = 0, image = 0, mapped = 0, top = 0;
    Taken mostTaken;
    uint64_t vmPeak = 0, vmHwm = 0;
    int samples = 0, linuxSamples = 0;
} peaks;

DWORD WINAPI sample(void*) {
    Walk w;
    for (;;) {
        if (walk(peaks.process, w, false)) {
            std::string maps = peaks.proc.empty() ? std::string() : readWhole(peaks.proc + L"maps");
            std::string status = maps.empty() ? std::string() : readWhole(peaks.proc + L"status");
            Taken t = maps.empty() ? Taken() : takenBelowLimit(linuxMappings(maps), w.free);
            EnterCriticalSection(&peaks.lock);
            peaks.samples++;
            peaks.inUse = std::max(peaks.inUse, w.inUse());
            peaks.committed = std::max(peaks.committed, w.committed());
            peaks.privateBytes = std::max(peaks.privateBytes, w.privateBytes);
            peaks.image = std::max(peaks.image, w.imageBytes);
            peaks.mapped = std::max(peaks.mapped, w.mappedBytes);
            peaks.top = std::max(peaks.top, w.top);
            if (!maps.empty()) {
                peaks.linuxSamples++;
                if (t.bytes > peaks.mostTaken.bytes) peaks.mostTaken = t;
                peaks.vmPeak = std::max(peaks.vmPeak, statusKiB(status, "VmPeak:"));
                peaks.vmHwm = std::max(peaks.vmHwm, statusKiB(status, "VmHWM:"));
            }
            LeaveCriticalSection(&peaks.lock);
        }
        if (WaitForSingleObject(peaks.process, peaks.interval) != WAIT_TIMEOUT) return 0;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: address_space NAME MS [UNIXPID LIMIT] | address_space --map NAME\n");
        return 2;
    }
    const bool map = wcscmp(argv[1], L"--map") == 0;
    const DWORD pid = findProcess(map ? argv[2] : argv[1]);
    HANDLE process = pid ? OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid) : nullptr;
    if (!process) {
        printf("error no process %ls\n", map ? argv[2] : argv[1]);
        return 1;
    }
    if (map) {
        Walk w;
        return walk(process, w, true) ? 0 : 1;
    }
    InitializeCriticalSection(&peaks.lock);
    peaks.process = process;
    peaks.interval = (DWORD)_wtoi(argv[2]);
    if (argc > 4) {
        peaks.proc = std::wstring(L"Z:\\proc\\") + argv[3] + L"\\";
        limit = (uint64_t)_wtoi(argv[4]) << 20;
    }
    HANDLE sampler = CreateThread(nullptr, 0, sample, nullptr, 0, nullptr);
    WaitForSingleObject(process, INFINITE);
    // A walk that meets the process in its last moments can wait long for an answer from it:
    // the peaks of the walks before it are what counts.
    if (sampler) WaitForSingleObject(sampler, 3000);
    EnterCriticalSection(&peaks.lock);
    printf("samples %d\n", peaks.samples);
    printf("in_use_mib %.1f\n", mib(peaks.inUse));
    printf("committed_mib %.1f\n", mib(peaks.committed));
    printf("private_mib %.1f\n", mib(peaks.privateBytes));
    printf("image_mib %.1f\n", mib(peaks.image));
    printf("mapped_mib %.1f\n", mib(peaks.mapped));
    printf("top 0x%08llx\n", (unsigned long long)peaks.top);
    if (peaks.linuxSamples > 0) {
        printf("linux_samples %d\n", peaks.linuxSamples);
        printf("limit_mib %.0f\n", mib(limit));
        printf("taken_mib %.1f\n", mib(peaks.mostTaken.bytes));
        printf("left_mib %.1f\n", mib(limit - 0x20000 - peaks.mostTaken.bytes));
        printf("largest_free_mib %.1f\n", mib(peaks.mostTaken.largestFree));
        printf("vm_peak_mib %.1f\n", (double)peaks.vmPeak / 1024);
        printf("vm_hwm_mib %.1f\n", (double)peaks.vmHwm / 1024);
    }
    fflush(stdout);
    const int samples = peaks.samples;
    LeaveCriticalSection(&peaks.lock);
    // The sampling thread may still wait on its walk; the process ends without it.
    ExitProcess(samples > 0 ? 0 : 1);
}
