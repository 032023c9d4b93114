#include <gtest/gtest.h>

#include <algorithm>

#include "location/location.h"
#include "tests/native/fake_machine.h"
#include "tests/native/fake_platform.h"

namespace {

const std::wstring game = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";
const wchar_t uninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 2468013";

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        resetFakeMachine();
        resetFakePlatform();
        machine.drive(L'C', true);
    }
    void TearDown() override { resetFakeMachine(); }

    static void installIn(const std::wstring& library) {
        machine.file(library + L"\\steamapps\\common\\" + game + L"\\Velnari.exe");
    }
    static void steamPath(const std::wstring& value) {
        machine.value(CurrentUser, L"Software\\Valve\\Steam", L"SteamPath", DefaultView, value);
    }
    static void libraryFile(const std::wstring& path, const std::wstring& library) {
        std::string escaped;
        for (wchar_t c : library) escaped += c == L'\\' ? std::string("\\\\") : std::string(1, (char)c);
        machine.file(path, "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + escaped + "\"\n\t}\n}\n");
    }
    static size_t readsOf(const std::wstring& path) {
        return std::count(machine.reads.begin(), machine.reads.end(), path);
    }
};

TEST_F(Discovery, UninstallEntryWinsOverSteam) {
    machine.file(L"E:\\Own\\Velnari.exe");
    machine.value(LocalMachine, uninstallKey, L"InstallLocation", View64, L"e:\\own\\");
    steamPath(L"C:/Steam");
    installIn(L"C:\\Steam");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, L"E:\\Own");
    EXPECT_EQ(r.via, L"uninstall-key");
    EXPECT_TRUE(r.steamFound);
}

TEST_F(Discovery, UninstallEntryIn32BitViewAndEntriesWithoutTheGame) {
    machine.folder(L"E:\\Empty");
    machine.file(L"E:\\Own\\data.xp3");
    machine.value(LocalMachine, uninstallKey, L"InstallLocation", View64, L"E:\\Empty");
    machine.value(LocalMachine, uninstallKey, L"InstallLocation", View32, L"E:\\Own");
    EXPECT_EQ(discoverGame().path, L"E:\\Own");

    resetFakeMachine();
    machine.folder(L"E:\\Empty");
    machine.value(LocalMachine, uninstallKey, L"InstallLocation", View64, L"E:\\Empty");
    steamPath(L"C:/Steam");
    installIn(L"C:\\Steam");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.via, L"library:C:\\Steam");
    EXPECT_EQ(r.path, L"C:\\Steam\\steamapps\\common\\" + game);
}

TEST_F(Discovery, SteamRootsAreSearchedOnceWhateverTheirSpelling) {
    machine.folder(L"C:\\Program Files (x86)\\Steam");
    steamPath(L"c:/program files (x86)/steam");
    machine.value(LocalMachine, L"SOFTWARE\\Valve\\Steam", L"InstallPath", View32, L"C:\\Program Files (x86)\\Steam\\");
    machine.value(LocalMachine, L"SOFTWARE\\Valve\\Steam", L"InstallPath", View64, L"C:\\PROGRAM FILES (X86)\\STEAM");
    machine.value(CurrentUser, L"Software\\Valve\\Steam", L"SteamExe", DefaultView,
                  L"c:/program files (x86)/steam/steam.exe");
    GameLocation r = discoverGame();
    EXPECT_TRUE(r.steamFound);
    EXPECT_EQ(r.via, L"not-found");
    EXPECT_EQ(r.path, L"");
    EXPECT_EQ(readsOf(L"c:\\program files (x86)\\steam\\steamapps\\libraryfolders.vdf"), 1u);
    EXPECT_EQ(readsOf(L"c:\\program files (x86)\\steam\\config\\libraryfolders.vdf"), 1u);
    EXPECT_EQ(machine.reads.size(), 2u);
}

TEST_F(Discovery, SteamExeGivesItsFolder) {
    machine.value(CurrentUser, L"Software\\Valve\\Steam", L"SteamExe", DefaultView, L"c:/games/steam/steam.exe");
    installIn(L"C:\\Games\\Steam");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.via, L"library:c:\\games\\steam");
    EXPECT_EQ(r.path, L"C:\\Games\\Steam\\steamapps\\common\\" + game);
    EXPECT_TRUE(r.steamFound);
}

TEST_F(Discovery, LibraryNamedOnlyInTheConfigList) {
    steamPath(L"C:/Steam");
    machine.folder(L"C:\\Steam");
    machine.folder(L"D:\\Unused");
    libraryFile(L"C:\\Steam\\steamapps\\libraryfolders.vdf", L"D:\\Unused");
    libraryFile(L"C:\\Steam\\config\\libraryfolders.vdf", L"E:\\Games\\Lib");
    installIn(L"E:\\Games\\Lib");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.via, L"library:E:\\Games\\Lib");
    EXPECT_EQ(r.path, L"E:\\Games\\Lib\\steamapps\\common\\" + game);
}

TEST_F(Discovery, LibrariesKeepTheOrderTheyWereFirstNamedIn) {
    steamPath(L"C:/Steam");
    machine.value(LocalMachine, L"SOFTWARE\\Valve\\Steam", L"InstallPath", View32, L"D:\\Steam");
    libraryFile(L"C:\\Steam\\steamapps\\libraryfolders.vdf", L"F:\\First");
    libraryFile(L"D:\\Steam\\steamapps\\libraryfolders.vdf", L"F:\\First");
    installIn(L"F:\\First");
    installIn(L"D:\\Steam");  // the second root is itself a library, listed after F:\First
    EXPECT_EQ(discoverGame().via, L"library:F:\\First");
}

TEST_F(Discovery, DriveScanOnFixedDrivesOnly) {
    machine.drive(L'D', true);
    machine.drive(L'E', false);
    machine.drive(L'A', true);
    installIn(L"A:\\SteamLibrary");
    installIn(L"E:\\SteamLibrary");
    EXPECT_EQ(discoverGame().via, L"not-found");

    installIn(L"D:\\SteamLibrary");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, L"D:\\SteamLibrary\\steamapps\\common\\" + game);
    EXPECT_EQ(r.via, L"scan");
    EXPECT_FALSE(r.steamFound);
}

TEST_F(Discovery, DriveScanPrefersTheEarlierDriveThenTheEarlierName) {
    machine.drive(L'D', true);
    installIn(L"D:\\SteamLibrary");
    installIn(L"C:\\SteamGames");
    EXPECT_EQ(discoverGame().path, L"C:\\SteamGames\\steamapps\\common\\" + game);
    installIn(L"C:\\Steam");
    EXPECT_EQ(discoverGame().path, L"C:\\Steam\\steamapps\\common\\" + game);
    installIn(L"C:\\SteamLibrary");
    EXPECT_EQ(discoverGame().path, L"C:\\SteamLibrary\\steamapps\\common\\" + game);
}

TEST_F(Discovery, DriveScanFindsTheGameThroughItsManifest) {
    machine.drive(L'D', true);
    machine.file(L"D:\\Games\\SteamLibrary\\steamapps\\appmanifest_2468013.acf", "\"installdir\" \"Velnari\"");
    machine.file(L"D:\\Games\\SteamLibrary\\steamapps\\common\\Velnari\\data.xp3");
    machine.file(L"D:\\Games\\SteamLibrary\\Velnari.exe");  // never found directly in a candidate
    EXPECT_EQ(discoverGame().path, L"D:\\Games\\SteamLibrary\\steamapps\\common\\Velnari");
}

TEST_F(Discovery, NothingAnywhere) {
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, L"");
    EXPECT_EQ(r.via, L"not-found");
    EXPECT_FALSE(r.steamFound);
}

TEST_F(Discovery, WorkerLogsItsResult) {
    machine.drive(L'D', true);
    installIn(L"D:\\SteamLibrary");
    GameLocation* r = runDetection();
    ASSERT_NE(r, nullptr);
    delete r;
    ASSERT_EQ(fake.logLines.size(), 1u);
    EXPECT_EQ(fake.logLines[0], L"locate: D:\\SteamLibrary\\steamapps\\common\\" + game + L" via scan steam=0");
    resetFakeMachine();
    delete runDetection();
    EXPECT_EQ(fake.logLines.back(), L"locate:  via not-found steam=0");
}

}  // namespace
