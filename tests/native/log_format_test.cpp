#include <gtest/gtest.h>

#include <cstdarg>

#include "core/log.h"

namespace {

std::wstring format(const wchar_t* f, ...) {
    va_list args;
    va_start(args, f);
    std::wstring s = formatMessage(f, args);
    va_end(args);
    return s;
}

TEST(LogFormat, WindowsPrintfConventions) {
    EXPECT_EQ(format(L"locate: %s via %s steam=%d", L"D:\\G", L"library:D:\\S", 1),
              L"locate: D:\\G via library:D:\\S steam=1");
    EXPECT_EQ(format(L"error sheet: %S %s", "errNoSpace", L"1.2 GB"), L"error sheet: errNoSpace 1.2 GB");
    EXPECT_EQ(format(L"patch: %d files, %lld bytes", 3, 5368709120LL), L"patch: 3 files, 5368709120 bytes");
    EXPECT_EQ(format(L"install ok in %.1fs", 12.345), L"install ok in 12.3s");
    EXPECT_EQ(format(L"shot %s -> 0x%08X", L"a.png", 0x80070003u), L"shot a.png -> 0x80070003");
    EXPECT_EQ(format(L"elevate refused %u", 1223u), L"elevate refused 1223");
}

TEST(LogFormat, LongMessagesAreCut) {
    std::wstring big(5000, L'a');
    std::wstring s = format(L"%s", big.c_str());
    EXPECT_EQ(s.size(), logMessageCapacity - 1);
}

TEST(LogFormat, LineFormat) {
    EXPECT_EQ(formatLogLine(9, 5, 3, 7, L"start x"), L"09:05:03.007  start x\r\n");
    EXPECT_EQ(formatLogLine(23, 59, 59, 999, L""), L"23:59:59.999  \r\n");
}

TEST(LogFormat, Utf8WithoutByteOrderMark) {
    EXPECT_EQ(toUtf8(L"D:\\\u7EB8\u706F\u7B3C"), "D:\\\xE7\xBA\xB8\xE7\x81\xAF\xE7\xAC\xBC");
    EXPECT_EQ(toUtf8(L"a\u00B7b"), "a\xC2\xB7" "b");
    EXPECT_EQ(toUtf8(L""), "");
}

}  // namespace
