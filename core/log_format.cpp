#include "core/log.h"
#include "core/utf8.h"

#include <cstdio>
#include <cwchar>
#include <vector>

std::wstring logPath;

std::wstring formatMessage(const wchar_t* format, va_list args) {
    wchar_t buffer[logMessageCapacity];
#ifdef _WIN32
    // msvcrt's own formatter: %s is wide and %S narrow in the wide family, as our formats expect.
    int n = _vsnwprintf(buffer, logMessageCapacity - 1, format, args);
    buffer[logMessageCapacity - 1] = 0;
    if (n < 0) n = (int)wcslen(buffer);
    return std::wstring(buffer, n < (int)logMessageCapacity - 1 ? n : (int)logMessageCapacity - 1);
#else
    // The C library swaps the meaning of %s and %S in wide formats; translate the format.
    std::wstring translated;
    for (const wchar_t* p = format; *p; ++p) {
        translated += *p;
        if (*p != L'%') continue;
        ++p;
        while (*p && wcschr(L"-+ #0123456789.*", *p)) translated += *p++;
        if (*p == L's') translated += L"ls";
        else if (*p == L'S') translated += L"s";
        else if (*p) translated += *p;
        else break;
    }
    int n = vswprintf(buffer, logMessageCapacity, translated.c_str(), args);
    if (n < 0) {
        // glibc reports truncation as failure but leaves the buffer filled and terminated.
        buffer[logMessageCapacity - 1] = 0;
        n = (int)wcslen(buffer);
    }
    return std::wstring(buffer, n);
#endif
}

std::wstring formatLogLine(int hour, int minute, int second, int millisecond, const std::wstring& message) {
    wchar_t stamp[32];
    swprintf(stamp, 32, L"%02d:%02d:%02d.%03d  ", hour, minute, second, millisecond);
    return stamp + message + L"\r\n";
}

std::string toUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = (uint32_t)text[i];
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
            (uint32_t)text[i + 1] >= 0xDC00 && (uint32_t)text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)text[i + 1] - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}
