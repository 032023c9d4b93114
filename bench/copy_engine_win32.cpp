// Copies archives into a folder with the installer's own copy engine, without a window, and
// prints "engine <seconds>": what the copy costs when nothing is drawn beside it.
//   copy_engine.exe TARGET-FOLDER ARCHIVE...   (built with the Windows tree)
#include <windows.h>

#include <cstdio>

#include "install/install.h"
#include "install/install_job.h"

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
    return 0;
}
