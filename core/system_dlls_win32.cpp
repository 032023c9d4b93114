#include <windows.h>

#include "core/system_dlls.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// Whether SetDefaultDllDirectories took effect.
bool searchLimited = false;

}  // namespace

void restrictDllSearch() {
    // Resolved at run time: Windows 7 has it only with its update KB2533623, and the program
    // imports nothing newer than Windows 7.
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    SetDefaultDllDirectoriesFn setDefault =
        kernel ? (SetDefaultDllDirectoriesFn)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        searchLimited = true;
        return;
    }
    // Without it, only the current folder can be taken out of the search. The program's own
    // folder stays first for every DLL a system DLL loads by name later on (Direct3D under
    // Direct2D, the audio drivers under winmm, the shell's helpers), which this cannot cover;
    // the program's own run-time loads go by full path (loadSystemDll) and so stay safe.
    SetDllDirectoryW(L"");
}

bool loadSystemDll(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t nameLength = lstrlenW(name);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return false;
    path[length] = L'\\';
    lstrcpyW(path + length + 1, name);
    // The DLL's own imports come from the system folder too: through the limited search, or
    // else through the altered search order, which starts in the folder of the DLL itself.
    DWORD flags = searchLimited ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(path, nullptr, flags) != nullptr;
}
