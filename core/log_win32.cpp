#include <windows.h>

#include "core/log.h"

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
    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
        CloseHandle(file);
    }
    ReleaseSRWLockExclusive(&lock);
}
