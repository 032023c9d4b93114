// Copies archives into a folder with the installer's own copy engine, without a window, and
// prints "engine <seconds>": what the copy costs when nothing is drawn beside it. Then prints
// "sha256 <MiB/s>": what the archives' SHA-256 does alone on data in memory, one thread, which
// bounds an install checked against a SHA256SUMS.
//   copy_engine.exe TARGET-FOLDER ARCHIVE...   (built with the Windows tree)
#include <windows.h>

#include <cstdio>

#include "install/install.h"
#include "install/install_job.h"
#include "install/sha256.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    InstallJob job;
    job.target = argv[1];
    for (int i = 2; i < argc; ++i) {
        PayloadFile file;
        file.fullPath = argv[i];
        const wchar_t* slash = wcsrchr(argv[i], L'\\');
        file.name = slash ? slash + 1 : argv[i];
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(argv[i], GetFileExInfoStandard, &data)) return 2;
        file.size = ((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        job.files.push_back(file);
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int64_t before = 0;
    for (const PayloadFile& file : job.files) {
        if (!copyPayloadFile(job, file, before)) {
            std::printf("failed: %s\n", job.errorKey.c_str());
            return 1;
        }
        before += file.size;
    }
    QueryPerformanceCounter(&end);
    std::printf("engine %.3f\n", double(end.QuadPart - start.QuadPart) / frequency.QuadPart);

    const uint32_t piece = 8388608;
    const int pieces = 64;
    char* data = (char*)VirtualAlloc(nullptr, piece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!data) return 1;
    for (uint32_t i = 0; i < piece; ++i) data[i] = (char)(i * 2654435761u >> 24);
    Sha256 hash;
    std::string digest;
    QueryPerformanceCounter(&start);
    sha256Begin(hash);
    for (int i = 0; i < pieces; ++i) sha256Add(hash, data, piece);
    bool hashed = sha256Finish(hash, digest);
    QueryPerformanceCounter(&end);
    VirtualFree(data, 0, MEM_RELEASE);
    if (!hashed) {
        std::printf("sha256 failed: %08x\n", hash.error);
        return 1;
    }
    std::printf("sha256 %.1f\n", (double)piece * pieces / 1048576 / (double(end.QuadPart - start.QuadPart) / frequency.QuadPart));
    return 0;
}
