// Under Wine, what another local user does to the game folder from outside the program: symbolic
// links (Wine's CreateSymbolicLinkW makes none) and renames done on the Linux side, through
// /bin/sh. Tests that need them skip on Windows.
#pragma once
#include <windows.h>

#include <string>

#include "tests/win/file_fixture.h"

namespace unixside {

inline bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The Linux path of a Windows path, or empty.
inline std::string unixPath(const std::wstring& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    Convert convert = (Convert)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!convert) return {};
    char* name = convert(path.c_str());
    if (!name) return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A path in single quotes for sh (the tests' paths hold none).
inline std::string quoted(const std::wstring& path) { return "'" + unixPath(path) + "'"; }

// Runs the command with sh -c and waits for it: true when it exited with 0. Wine gives no
// waitable handle to a Linux process, so the command leaves a mark when it is done.
inline bool run(const std::string& command) {
    const std::wstring done = filefix::tempFile(L"velnari-unix-done"), ok = filefix::tempFile(L"velnari-unix-ok");
    const std::string line = "(" + command + ") && touch " + quoted(ok) + "; touch " + quoted(done);
    std::wstring commandLine = L"Z:\\bin\\sh -c \"";
    for (char c : line) commandLine += (wchar_t)(unsigned char)c;
    commandLine += L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 2000 && !filefix::exists(done); ++i) Sleep(5);
    const bool succeeded = filefix::exists(ok);
    DeleteFileW(done.c_str());
    DeleteFileW(ok.c_str());
    return succeeded;
}

inline bool symlink(const std::wstring& target, const std::wstring& link) {
    return run("ln -s " + quoted(target) + " " + quoted(link));
}

}  // namespace unixside
