// The plain-text diagnostic log in the user's temporary folder.
#pragma once
#include <cstdarg>
#include <string>

// Empty turns logging off. Set once at start-up before any other thread exists.
extern std::wstring logPath;

// Appends one time-stamped line. The format follows the Windows wide printf conventions
// (%s wide string, %S narrow string, %lld 64-bit). Safe from any thread. (Win32 side.)
void logLine(const wchar_t* format, ...);

// Portable pieces of logLine.
constexpr size_t logMessageCapacity = 2048;  // UTF-16 units, terminator included

// Formats with the Windows wide printf conventions on every platform; cuts the result to
// logMessageCapacity - 1 characters.
std::wstring formatMessage(const wchar_t* format, va_list args);

// "%02d:%02d:%02d.%03d  %s\r\n"
std::wstring formatLogLine(int hour, int minute, int second, int millisecond, const std::wstring& message);

// UTF-16 (Windows) or UTF-32 (elsewhere) to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const std::wstring& text);
