// Test helper: loads each DLL named on the command line by its bare name, the way any program
// without a limited search would, and prints where each came from ("-" when it did not load).
// Proves that the markers planted beside it are found before the system's own DLLs.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        HMODULE module = LoadLibraryW(argv[i]);
        wchar_t path[MAX_PATH] = L"-";
        if (module) GetModuleFileNameW(module, path, MAX_PATH);
        else ++missing;
        printf("%ls %ls\n", argv[i], path);
    }
    return missing ? 1 : 0;
}
