#include <windows.h>

#include "core/log.h"

// The elevated instance writes here too, into the user's temporary folder, where anything running
// as the user can put a symbolic link, a junction or a hard link at the log's name and have
// administrator rights append to a file of its choosing. The name is opened without following a
// reparse point, and the file is written only when it is a plain file with no other name; a
// line that cannot go to such a file is lost, like any line the log cannot take.
static bool isOwnLogFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    return info.nNumberOfLinks <= 1;
}

void logLine(const wchar_t* format, ...) {
    if (logPath.empty()) return;
    va_list args;
    va_start(args, format);
    std::wstring message = formatMessage(format, args);
    va_end(args);
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string bytes = toUtf8(formatLogLine(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, message));
    // Opened per line with append access: each line is one write, so writers in different
    // processes never tear each other's lines. Wine's append is a seek plus a write, so two
    // threads of this process can land on the same offset and one line is lost; the lock
    // keeps this process's writers in turn.
    static SRWLOCK lock = SRWLOCK_INIT;
    AcquireSRWLockExclusive(&lock);
    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        if (isOwnLogFile(file)) {
            DWORD written = 0;
            WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
        }
        CloseHandle(file);
    }
    ReleaseSRWLockExclusive(&lock);
}
