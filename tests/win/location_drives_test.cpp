// The drive scan on a prefix that tests/e2e/locate.sh prepares: D: fixed, E: a disc drive,
// F: a dangling mapping. Skipped in a plain run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "location/location.h"

namespace {

const std::wstring game = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";

void writeExe(const std::wstring& folder) {
    for (size_t i = 3; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == L'\\') CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    HANDLE f = CreateFileW((folder + L"\\Velnari.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, "MZ", 2, &n, nullptr);
    CloseHandle(f);
}

std::wstring gameIn(const std::wstring& library) { return library + L"\\steamapps\\common\\" + game; }

TEST(PreparedDrives, ScanSeesFixedDrivesOnlyInOrder) {
    if (!std::getenv("VELNARI_PREPARED_DRIVES")) GTEST_SKIP() << "needs the prefix of tests/e2e/locate.sh";
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), (UINT)DRIVE_FIXED);
    ASSERT_EQ(GetDriveTypeW(L"E:\\"), (UINT)DRIVE_CDROM);
    ASSERT_NE(GetDriveTypeW(L"F:\\"), (UINT)DRIVE_FIXED);
    ASSERT_TRUE(GetLogicalDrives() & (1u << 5));

    // On a disc drive the game is never found by the scan.
    writeExe(gameIn(L"E:\\SteamLibrary"));
    GameLocation r = discoverGame();
    EXPECT_EQ(r.via, L"not-found");
    EXPECT_EQ(r.path, L"");
    EXPECT_FALSE(r.steamFound);

    // On a fixed drive it is, without any Steam registry entry.
    writeExe(gameIn(L"D:\\SteamLibrary"));
    r = discoverGame();
    EXPECT_EQ(r.path, gameIn(L"D:\\SteamLibrary"));
    EXPECT_EQ(r.via, L"scan");
    EXPECT_FALSE(r.steamFound);

    // C: comes before D:; on one drive "SteamLibrary" comes before "Steam".
    writeExe(gameIn(L"C:\\Steam"));
    EXPECT_EQ(discoverGame().path, gameIn(L"C:\\Steam"));
    writeExe(gameIn(L"C:\\SteamLibrary"));
    EXPECT_EQ(discoverGame().path, gameIn(L"C:\\SteamLibrary"));
}

}  // namespace
