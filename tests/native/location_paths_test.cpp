#include <gtest/gtest.h>

#include "location/location.h"
#include "tests/native/fake_machine.h"
#include "tests/native/fake_platform.h"

namespace {

const std::wstring game = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";

class PathRules : public ::testing::Test {
protected:
    void SetUp() override {
        resetFakeMachine();
        resetFakePlatform();
    }
    void TearDown() override { resetFakeMachine(); }
};

TEST(PathText, NormalizeTurnsSlashesAndTrimsTrailingSeparators) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:/Games/", L"C:\\Games"},    {L"C:\\", L"C:\\"},       {L"C:\\\\\\", L"C:\\"},
        {L"C:/", L"C:\\"},               {L"C:", L"C:"},           {L"", L""},
        {L"\\\\srv\\share\\", L"\\\\srv\\share"}, {L"ab\\\\", L"ab\\"}, {L"D:\\a\\\\b//", L"D:\\a\\\\b"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizePath(c.in), c.out) << c.in;
}

TEST(PathText, JoinAddsOneSeparatorAndNormalisesNothingElse) {
    struct Case {
        const wchar_t* base;
        const wchar_t* name;
        const wchar_t* out;
    } cases[] = {
        {L"", L"Velnari.exe", L"Velnari.exe"},     {L"C:\\", L"x", L"C:\\x"},
        {L"C:/Games/", L"x", L"C:/Games/x"},       {L"C:\\Games", L"x", L"C:\\Games\\x"},
        {L"C:\\Games", L"", L"C:\\Games\\"},       {L"C:/a", L"b/c", L"C:/a\\b/c"},
    };
    for (const Case& c : cases) EXPECT_EQ(joinPath(c.base, c.name), c.out) << c.base << L" + " << c.name;
}

TEST(PathText, CaseIsIgnoredForTheScriptsFolderNamesUse) {
    EXPECT_TRUE(sameIgnoringCase(L"C:\\Program Files (x86)\\Steam", L"c:\\PROGRAM FILES (X86)\\steam"));
    EXPECT_TRUE(sameIgnoringCase(L"D:\\\u00C9t\u00E9", L"d:\\\u00E9T\u00C9"));          // Latin-1
    EXPECT_TRUE(sameIgnoringCase(L"E:\\\u0418\u0433\u0440\u044B", L"e:\\\u0438\u0413\u0420\u042B"));  // Cyrillic
    EXPECT_TRUE(sameIgnoringCase(game, game));
    EXPECT_FALSE(sameIgnoringCase(L"C:\\Steam", L"C:\\Steam2"));
    EXPECT_FALSE(sameIgnoringCase(L"C:\\Steam", L"C:\\Steem"));
    EXPECT_FALSE(sameIgnoringCase(L"\u00D7", L"\u00F7"));  // multiplication and division signs are no pair
}

// How a start from inside a zip is told: the program's folder against the temporary folder,
// which Windows gives with a trailing backslash.
TEST(PathText, InsideAFolderMeansItOrBelowItWhateverTheCase) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    } cases[] = {
        {L"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_patch.zip\\patch", L"C:\\Users\\Ann\\AppData\\Local\\Temp\\", true},
        {L"c:\\users\\ann\\appdata\\local\\temp\\7zO1A2B", L"C:\\Users\\Ann\\AppData\\Local\\Temp\\", true},
        {L"C:\\Users\\Ann\\AppData\\Local\\Temp", L"C:\\Users\\Ann\\AppData\\Local\\Temp\\", true},
        {L"C:/Temp/x", L"C:\\Temp", true},
        {L"C:\\Temp2\\x", L"C:\\Temp\\", false},
        {L"C:\\Tem", L"C:\\Temp\\", false},
        {L"C:\\Users\\Ann\\Downloads\\patch", L"C:\\Users\\Ann\\AppData\\Local\\Temp\\", false},
        {L"D:\\Temp\\x", L"C:\\Temp\\", false},
        {L"C:\\Temp\\x", L"", false},  // no temporary folder known: nothing is inside it
        {L"", L"C:\\Temp\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInsideFolder(c.path, c.folder), c.inside) << c.path << L" in " << c.folder;
}

TEST_F(PathRules, GameFolderNeedsTheExecutableOrTheDataArchiveAsFiles) {
    machine.file(L"C:\\Exe\\Velnari.exe");
    machine.file(L"C:\\Data\\data.xp3");
    machine.folder(L"C:\\Tricky\\Velnari.exe");
    machine.folder(L"C:\\Tricky\\data.xp3");
    machine.folder(L"C:\\Empty");
    EXPECT_TRUE(isGameFolder(L"C:\\Exe"));
    EXPECT_TRUE(isGameFolder(L"c:/exe/"));
    EXPECT_TRUE(isGameFolder(L"C:\\Data"));
    EXPECT_FALSE(isGameFolder(L"C:\\Tricky"));
    EXPECT_FALSE(isGameFolder(L"C:\\Empty"));
    EXPECT_FALSE(isGameFolder(L"C:\\Missing"));
}

// What tells a program started in the game's own folder: the executable beside it, as a file.
// A data archive alone is what a full patch holds too.
TEST_F(PathRules, OnlyTheExecutableMarksTheGamesOwnFolder) {
    machine.file(L"C:\\Game\\Velnari.exe");
    machine.file(L"C:\\Game\\data.xp3");
    machine.file(L"C:\\Patch\\data.xp3");
    machine.folder(L"C:\\Tricky\\Velnari.exe");
    EXPECT_TRUE(holdsGameExecutable(L"C:\\Game"));
    EXPECT_TRUE(holdsGameExecutable(L"c:/game/"));
    EXPECT_FALSE(holdsGameExecutable(L"C:\\Patch"));
    EXPECT_FALSE(holdsGameExecutable(L"C:\\Tricky"));
    EXPECT_FALSE(holdsGameExecutable(L"C:\\Missing"));
    machine.queries.clear();
    EXPECT_FALSE(holdsGameExecutable(L""));
    EXPECT_TRUE(machine.queries.empty());
}

TEST_F(PathRules, EmptyFolderIsNoGameFolderAndQueriesNothing) {
    machine.file(L"Velnari.exe");  // what a query relative to the current directory would see
    EXPECT_FALSE(isGameFolder(L""));
    EXPECT_EQ(findGameInside(L""), L"");
    EXPECT_TRUE(machine.queries.empty());
}

TEST_F(PathRules, ExistingFoldersAreListedOnceInTheFirstSpelling) {
    machine.folder(L"C:\\Program Files (x86)\\Steam");
    machine.folder(L"D:\\SteamLibrary");
    machine.file(L"D:\\notes.txt");
    std::vector<std::wstring> list;
    addExistingFolder(list, L"C:/Program Files (x86)/Steam/");
    addExistingFolder(list, L"c:\\program files (x86)\\steam");
    addExistingFolder(list, L"");
    addExistingFolder(list, L"E:\\Missing");
    addExistingFolder(list, L"D:\\notes.txt");
    addExistingFolder(list, L"D:\\SteamLibrary\\");
    addExistingFolder(list, L"C:\\PROGRAM FILES (X86)\\STEAM\\\\");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"C:\\Program Files (x86)\\Steam", L"D:\\SteamLibrary"}));
}

TEST_F(PathRules, DiskCaseSpellsEachExistingComponentAsStored) {
    machine.folder(L"C:\\Program Files (x86)\\Steam\\steamapps\\common\\" + game);
    machine.folder(L"D:\\Games");
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"c:\\program files (x86)\\STEAM\\SteamApps\\COMMON\\" + game,
         L"C:\\Program Files (x86)\\Steam\\steamapps\\common\\" + game},
        {L"d:\\", L"D:"},
        {L"d:", L"D:"},
        {L"d:/games//missing\\\\Deeper/", L"D:\\Games\\missing\\Deeper"},
        {L"d:\\\\\\GAMES", L"D:\\Games"},
        {L"\\\\server\\Share\\games/", L"\\\\server\\Share\\games"},
        {L"relative\\games", L"relative\\games"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(diskCasePath(c.in), c.out) << c.in;
}

TEST_F(PathRules, DiskCaseSearchesNothingForUncPaths) {
    machine.folder(L"\\\\server\\share\\Games");
    EXPECT_EQ(diskCasePath(L"//server/share/games"), L"\\\\server\\share\\games");
    EXPECT_TRUE(machine.searches.empty());
}

TEST_F(PathRules, DiskCaseKeepsWildcardComponentsAsWritten) {
    // A directory search for a pattern answers with whichever name matches: some other folder.
    machine.folder(L"C:\\Games\\Steam\\steamapps");
    machine.folder(L"C:\\Games\\Other");
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"c:\\games\\*", L"C:\\Games\\*"},
        {L"c:\\games\\st?am\\STEAMAPPS", L"C:\\Games\\st?am\\STEAMAPPS"},
        {L"c:\\*\\steam", L"C:\\*\\steam"},
        {L"c:\\games\\st<", L"C:\\Games\\st<"},
        {L"c:\\games\\steam\\steamapps", L"C:\\Games\\Steam\\steamapps"},
    };
    for (const Case& c : cases) EXPECT_EQ(diskCasePath(c.in), c.out) << c.in;
    for (const std::wstring& s : machine.searches)  // only the last component is a pattern
        EXPECT_EQ(s.substr(s.rfind(L'\\')).find_first_of(L"*?<>\""), std::wstring::npos) << s;
}

TEST_F(PathRules, DiskCaseKeepsDotComponentsAsWritten) {
    // The search resolves them first and would answer with the name of the folder they lead to.
    machine.folder(L"C:\\Games\\Steam");
    EXPECT_EQ(diskCasePath(L"c:\\games\\steam\\..\\STEAM"), L"C:\\Games\\Steam\\..\\Steam");
    EXPECT_EQ(diskCasePath(L"c:\\games\\.\\steam"), L"C:\\Games\\.\\Steam");
}

TEST_F(PathRules, GameIsFoundWhereUsersPointThePicker) {
    const std::wstring library = L"D:\\SteamLibrary";
    const std::wstring folder = library + L"\\steamapps\\common\\" + game;
    machine.file(folder + L"\\Velnari.exe");
    struct Case {
        std::wstring picked;
    } cases[] = {
        {L"d:\\steamlibrary\\STEAMAPPS\\common\\" + game},  // the game folder itself
        {L"D:\\SteamLibrary\\steamapps\\common"},            // its parent
        {L"D:/SteamLibrary/steamapps/"},                     // steamapps
        {L"d:\\steamlibrary"},                               // the library
    };
    for (const Case& c : cases) EXPECT_EQ(findGameInside(c.picked), folder) << c.picked;
    EXPECT_EQ(findGameInside(L"D:\\"), L"");
    EXPECT_EQ(findGameInside(L"D:\\SteamLibrary\\steamapps\\common\\" + game + L"\\Velnari.exe"), L"");
}

TEST_F(PathRules, OnlyTheExecutableCountsInside) {
    machine.file(L"C:\\DataOnly\\data.xp3");
    machine.file(L"C:\\Lib\\common\\" + game + L"\\data.xp3");
    EXPECT_TRUE(isGameFolder(L"C:\\DataOnly"));
    EXPECT_EQ(findGameInside(L"C:\\DataOnly"), L"");
    EXPECT_EQ(findGameInside(L"C:\\Lib"), L"");
}

TEST_F(PathRules, TheFolderItselfComesBeforeWhatLiesInside) {
    machine.file(L"C:\\Outer\\Velnari.exe");
    machine.file(L"C:\\Outer\\" + game + L"\\Velnari.exe");
    machine.file(L"C:\\Outer\\common\\" + game + L"\\Velnari.exe");
    EXPECT_EQ(findGameInside(L"c:\\outer"), L"C:\\Outer");
    machine.entries.erase(machine.entries.begin() + 2);  // C:\Outer\Velnari.exe
    EXPECT_EQ(findGameInside(L"c:\\outer"), L"C:\\Outer\\" + game);
}

}  // namespace
