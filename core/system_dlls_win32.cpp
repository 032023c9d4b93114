#include <windows.h>
#include <delayimp.h>

#include "core/delay_load_table.h"
#include "core/system_dlls.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;
// The delay-load helper of the runtime (libmingwex), which fills one slot.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot);

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// Whether SetDefaultDllDirectories took effect.
bool searchLimited = false;

bool sameAsciiName(const char* a, const wchar_t* b) {
    for (; *a && *b; a++, b++) {
        wchar_t x = (wchar_t)(unsigned char)*a, y = *b;
        if (x >= L'A' && x <= L'Z') x += L'a' - L'A';
        if (y >= L'A' && y <= L'Z') y += L'a' - L'A';
        if (x != y) return false;
    }
    return *a == 0 && *b == 0;
}

// Fills every delay-load slot of a DLL that has just been loaded. Left to itself, the helper
// fills a slot on its function's first call, from inside that call, through a stub that must
// keep the call's arguments alive across the lookup: binutils' x86_64 stub keeps the integer
// registers but not the vector ones, so a first call with a float argument received whatever
// the lookup left there (D2D1MakeRotateMatrix turned the backdrop's first fish by 0 degrees
// instead of its angle). Bound here, no call ever goes through that stub. Every function is
// looked up before any slot is filled: a DLL that lacks one counts as not loaded, where the
// helper would have raised an exception at that function's first call.
bool bindDelayLoads(const wchar_t* name, HMODULE module) {
    const ImgDelayDescr* descriptor = nullptr;
    for (int i = 0; i < delayLoadedDllCount; i++)
        if (sameAsciiName(delayLoadedDlls[i].name, name))
            descriptor = (const ImgDelayDescr*)delayLoadedDlls[i].descriptor;
    if (!descriptor) return true;  // not delay-loaded: its caller looks up what it needs itself
    const BYTE* image = (const BYTE*)&__ImageBase;
    const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(image + descriptor->rvaINT);
    size_t count = 0;
    for (; names[count].u1.AddressOfData; count++) {
        const IMAGE_THUNK_DATA& entry = names[count];
        LPCSTR function = IMAGE_SNAP_BY_ORDINAL(entry.u1.Ordinal)
                              ? (LPCSTR)(ULONG_PTR)IMAGE_ORDINAL(entry.u1.Ordinal)
                              : (LPCSTR)((const IMAGE_IMPORT_BY_NAME*)(image + entry.u1.AddressOfData))->Name;
        if (!GetProcAddress(module, function)) return false;
    }
    FARPROC* slots = (FARPROC*)(image + descriptor->rvaIAT);
    for (size_t i = 0; i < count; i++) __delayLoadHelper2(descriptor, &slots[i]);
    return true;
}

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
    HMODULE module = LoadLibraryExW(path, nullptr, flags);
    return module && bindDelayLoads(name, module);
}
