#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "tests/win/file_fixture.h"

namespace {

using filefix::readAll;
using filefix::tempFile;

TEST(Log, LineFormatOnDisk) {
    logPath = tempFile(L"velnari-log-format.log");
    logLine(L"picked: %s -> %s", L"D:\\\u7EB8\u706F\u7B3C", L"(not a game folder)");
    logLine(L"error sheet: %S %s", "errGeneric", L"#5");
    std::string data = readAll(logPath);
    std::istringstream lines(data);
    std::string line;
    std::getline(lines, line);
    ASSERT_GE(line.size(), 15u);
    EXPECT_EQ(line.substr(2, 1), ":");
    EXPECT_EQ(line.substr(8, 1), ".");
    EXPECT_EQ(line.substr(12), "  picked: D:\\\xE7\xBA\xB8\xE7\x81\xAF\xE7\xAC\xBC -> (not a game folder)\r");
    std::getline(lines, line);
    EXPECT_EQ(line.substr(12), "  error sheet: errGeneric #5\r");
    EXPECT_NE((unsigned char)data[0], 0xEF);  // no byte-order mark
    DeleteFileW(logPath.c_str());
}

DWORD WINAPI writer(void* param) {
    int id = (int)(INT_PTR)param;
    for (int i = 0; i < 300; ++i) logLine(L"thread %d line %d %s", id, i, L"payload-payload-payload-payload");
    return 0;
}

TEST(Log, ConcurrentAppendsNeitherTearNorLose) {
    logPath = tempFile(L"velnari-log-threads.log");
    const int threads = 6;
    std::vector<HANDLE> handles;
    for (int t = 0; t < threads; ++t) handles.push_back(CreateThread(nullptr, 0, writer, (void*)(INT_PTR)t, 0, nullptr));
    WaitForMultipleObjects(threads, handles.data(), TRUE, INFINITE);
    for (HANDLE h : handles) CloseHandle(h);

    std::string data = readAll(logPath);
    std::istringstream lines(data);
    std::string line;
    std::vector<int> next(threads, 0);
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        ASSERT_EQ(line.back(), '\r') << line;
        int id = -1, index = -1;
        char tail[64] = {};
        ASSERT_EQ(sscanf(line.c_str() + 14, "thread %d line %d %63s", &id, &index, tail), 3) << line;
        ASSERT_GE(id, 0);
        ASSERT_LT(id, threads);
        EXPECT_EQ(index, next[id]) << "lines of one thread arrive in order";
        next[id] = index + 1;
        EXPECT_STREQ(tail, "payload-payload-payload-payload");
    }
    EXPECT_EQ(count, threads * 300);
    DeleteFileW(logPath.c_str());
}

TEST(Log, UnwritableLogIsSilentlySkipped) {
    logPath = L"Z:\\no\\such\\folder\\x.log";
    logLine(L"nothing %d", 1);  // must not crash or block
    logPath.clear();
    logLine(L"off %d", 2);
}

}  // namespace
