#include <gtest/gtest.h>

#include "location/location.h"
#include "tests/native/fake_machine.h"

namespace {

const std::wstring game = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";

class SteamFiles : public ::testing::Test {
protected:
    void SetUp() override { resetFakeMachine(); }
    void TearDown() override { resetFakeMachine(); }
};

TEST_F(SteamFiles, TextFilesDecodeOrReadAsEmpty) {
    machine.file(L"C:\\t.vdf", "\xEF\xBB\xBF\"a\" \"\xE7\xBA\xB8\"");
    machine.file(L"C:\\empty.vdf", "");
    machine.folder(L"C:\\folder.vdf");
    EXPECT_EQ(readTextFile(L"c:\\T.VDF"), L"\uFEFF\"a\" \"\u7EB8\"");
    EXPECT_EQ(readTextFile(L"C:\\empty.vdf"), L"");
    EXPECT_EQ(readTextFile(L"C:\\folder.vdf"), L"");
    EXPECT_EQ(readTextFile(L"C:\\missing.vdf"), L"");
}

TEST_F(SteamFiles, LibraryListAddsExistingPathsOnceInFileOrder) {
    machine.file(L"C:\\Steam\\steamapps\\libraryfolders.vdf", steamFixture("libraryfolders-three-libraries.vdf"));
    machine.folder(L"C:\\Games\\Steam");
    machine.folder(L"F:\\SteamLibrary");  // D:\SteamLibrary no longer exists
    std::vector<std::wstring> libraries{L"c:\\games\\STEAM"};
    scanLibraryFolders(L"C:\\Steam\\steamapps\\libraryfolders.vdf", libraries);
    scanLibraryFolders(L"C:\\Steam\\steamapps\\libraryfolders.vdf", libraries);
    scanLibraryFolders(L"C:\\Steam\\config\\libraryfolders.vdf", libraries);  // missing: adds nothing
    EXPECT_EQ(libraries, (std::vector<std::wstring>{L"c:\\games\\STEAM", L"F:\\SteamLibrary"}));
}

TEST_F(SteamFiles, ManifestNamesTheFolderWhenItHoldsTheGame) {
    machine.file(L"D:\\Lib\\steamapps\\appmanifest_2468013.acf",
                 "\"AppState\"\n{\n\t\"appid\"\t\t\"2468013\"\n\t\"installdir\"\t\t\"Velnari Game\"\n}\n");
    machine.file(L"D:\\Lib\\steamapps\\common\\Velnari Game\\data.xp3");
    machine.file(L"D:\\Lib\\steamapps\\common\\" + game + L"\\Velnari.exe");
    EXPECT_EQ(gameInLibrary(L"d:\\lib"), L"D:\\Lib\\steamapps\\common\\Velnari Game");
}

TEST_F(SteamFiles, DefaultFolderWhenTheManifestFailsUs) {
    const std::wstring fallback = L"D:\\Lib\\steamapps\\common\\" + game;
    const std::string manifests[] = {
        "\"installdir\"\t\t\"Moved Away\"",  // stale
        "\"InstallDir\"\t\t\"Velnari Game\"",  // wrong case: not matched
        "\"installdir\"\t\t\"Velnari Game",  // unterminated
        "\"installdir\"",
        "",                                  // empty file
    };
    for (const std::string& manifest : manifests) {
        resetFakeMachine();
        machine.file(L"D:\\Lib\\steamapps\\appmanifest_2468013.acf", manifest);
        machine.file(L"D:\\Lib\\steamapps\\common\\Velnari Game\\Velnari.exe");
        machine.file(fallback + L"\\Velnari.exe");
        EXPECT_EQ(gameInLibrary(L"D:\\Lib"), fallback) << manifest;
    }
    resetFakeMachine();
    machine.file(fallback + L"\\data.xp3");  // no manifest at all
    EXPECT_EQ(gameInLibrary(L"D:\\LIB\\"), fallback);
}

TEST_F(SteamFiles, NothingWithoutTheGame) {
    machine.file(L"D:\\Lib\\steamapps\\appmanifest_2468013.acf", "\"installdir\" \"Velnari Game\"");
    machine.folder(L"D:\\Lib\\steamapps\\common\\Velnari Game");
    machine.folder(L"D:\\Lib\\steamapps\\common\\" + game + L"\\Velnari.exe");
    EXPECT_EQ(gameInLibrary(L"D:\\Lib"), L"");
    EXPECT_EQ(gameInLibrary(L"E:\\Missing"), L"");
}

// A manifest that points out of its library is not followed, even to a real game folder.
TEST_F(SteamFiles, ManifestCannotLeadOutOfItsLibrary) {
    machine.file(L"D:\\Lib\\steamapps\\appmanifest_2468013.acf",
                 "\"AppState\"\n{\n\t\"installdir\"\t\t\"..\\\\..\\\\..\\\\Somewhere\"\n}\n");
    machine.file(L"D:\\Somewhere\\Velnari.exe");
    EXPECT_EQ(gameInLibrary(L"D:\\Lib"), L"");
    machine.file(L"D:\\Lib\\steamapps\\common\\" + game + L"\\Velnari.exe");
    EXPECT_EQ(gameInLibrary(L"D:\\Lib"), L"D:\\Lib\\steamapps\\common\\" + game);
}

// A list of thousands of libraries is not Steam's: a bounded number is taken and the rest is
// not even looked at, so detection ends in moments.
TEST_F(SteamFiles, LibraryListIsReadUpToABound) {
    std::string many = "\"libraryfolders\"\n{\n";
    for (int i = 0; i < 2000; ++i) {
        many += "\"" + std::to_string(i) + "\" { \"path\" \"D:\\\\Lib" + std::to_string(i) + "\" }\n";
        if (i < 100) machine.folder(L"D:\\Lib" + std::to_wstring(i));
    }
    many += "}\n";
    machine.file(L"C:\\Steam\\steamapps\\libraryfolders.vdf", many);
    std::vector<std::wstring> libraries;
    scanLibraryFolders(L"C:\\Steam\\steamapps\\libraryfolders.vdf", libraries);
    EXPECT_EQ(libraries.size(), 64u);
    EXPECT_EQ(libraries.front(), L"D:\\Lib0");

    // None of them exists: the queries stop after a bounded number of entries.
    resetFakeMachine();
    machine.file(L"C:\\Steam\\steamapps\\libraryfolders.vdf", many);
    libraries.clear();
    scanLibraryFolders(L"C:\\Steam\\steamapps\\libraryfolders.vdf", libraries);
    EXPECT_TRUE(libraries.empty());
    EXPECT_LE(machine.queries.size(), 600u);
}

}  // namespace
