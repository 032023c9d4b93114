// Lets the test program stand in for other processes: a test starts a copy of it (or has
// the shell start it) with one of these variables set, and the copy does only that job
// before any test runs.
//   VELNARI_CHILD_IDLE=<seconds>   stay alive that long (a stand-in for a running game)
//   VELNARI_CHILD_RECORD=<file>    write the command line to the file and leave
#include <windows.h>

#include <cwchar>

#include "tests/win/file_fixture.h"

namespace {

struct ChildModes {
    ChildModes() {
        std::wstring idle = filefix::envVar(L"VELNARI_CHILD_IDLE");
        if (!idle.empty()) {
            Sleep((DWORD)_wtoi(idle.c_str()) * 1000);
            ExitProcess(0);
        }
        std::wstring record = filefix::envVar(L"VELNARI_CHILD_RECORD");
        if (!record.empty()) {
            const wchar_t* line = GetCommandLineW();
            std::wstring tempName = record + L".part";
            HANDLE f = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(f, line, (DWORD)(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
                CloseHandle(f);
                MoveFileExW(tempName.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);
            }
            ExitProcess(0);
        }
    }
} childModes;

}  // namespace
