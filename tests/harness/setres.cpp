// Test helper: replaces an RCDATA resource of a program file with a file's bytes, so a test
// can give a copy of the installer sounds of its own making.
//   setres PROGRAM.exe ID FILE     exit 0 on success
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

static BOOL CALLBACK addLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    ((std::vector<WORD>*)list)->push_back(language);
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    FILE* f = _wfopen(argv[3], L"rb");
    if (!f) return 3;
    std::vector<char> bytes;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    WORD id = (WORD)_wtoi(argv[2]);

    // Replace the resource in every language it exists in, so the program finds the new bytes.
    std::vector<WORD> languages;
    if (HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceLanguagesW(module, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(id), addLanguage, (LONG_PTR)&languages);
        FreeLibrary(module);
    }
    if (languages.empty()) languages.push_back(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));

    HANDLE update = BeginUpdateResourceW(argv[1], FALSE);
    if (!update) return 4;
    for (WORD language : languages)
        if (!UpdateResourceW(update, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(id), language, bytes.data(),
                             (DWORD)bytes.size()))
            return 5;
    return EndUpdateResourceW(update, FALSE) ? 0 : 6;
}
