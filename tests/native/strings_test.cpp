#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "core/app_state.h"
#include "core/ui_language.h"
#include "render/strings.h"

namespace {

// Every key the screens, sheets and error paths may ask for.
const char* const allKeys[] = {
    "winTitle",
    "badge",
    "kicker",
    "locTitle",
    "detecting",
    "chipFound",
    "chipManual",
    "chipNotFound",
    "chipInvalid",
    "chipPatched",
    "notFoundMsg",
    "invalidMsg",
    "pathNone",
    "browse",
    "change",
    "redetect",
    "store",
    "pickTitle",
    "statPatch",
    "statFree",
    "statAfter",
    "notice",
    "notice2",
    "install",
    "reinstall",
    "installing",
    "errPickedTitle",
    "errPicked",
    "errPickedFound",
    "useFound",
    "foundLead",
    "foundAsk",
    "pickedLead",
    "pickedHint",
    "forceHere",
    "forceAnyway",
    "chipForced",
    "pickAgain",
    "autoDetect",
    "progress",
    "finishing",
    "checking",
    "progressFmt",
    "sec",
    "min",
    "cancel",
    "doneTitle",
    "doneMsg",
    "doneAsk",
    "doneSteam",
    "launch",
    "exit",
    "errTitle",
    "retry",
    "back",
    "errRunning",
    "errDiskFull",
    "errNoSpace",
    "errInUse",
    "errAccess",
    "errUac",
    "errRead",
    "errVerify",
    "errCorrupt",
    "errSumsRead",
    "errSumsLine",
    "errSumsMissing",
    "errSumsUnlisted",
    "errSumsHash",
    "errBase",
    "errArchiveMissing",
    "errArchiveDamaged",
    "errArchiveUnknown",
    "errArchiveMissingUnnamed",
    "errArchiveDamagedUnnamed",
    "errArchiveUnknownUnnamed",
    "errListRead",
    "errListLine",
    "errListUnlisted",
    "errName",
    "errChanged",
    "errSameDir",
    "errGeneric",
    "noPayload",
    "zipTitle",
    "zipLead",
    "zipHint",
    "inGameTitle",
    "inGameLead",
    "inGameHint",
    "skip",
    "quitInstalling",
    "sessionBlock",
    "copyright",
    "langTitle",
    "helpText"};

class StringsTest : public testing::Test {
protected:
    void SetUp() override { app = AppState{}; }
    void TearDown() override { app = AppState{}; }
};

// A key listed twice would hide its second texts behind the first.
TEST_F(StringsTest, EveryTableKeyIsListedOnce) {
    std::set<std::string> seen;
    for (int i = 0; i < textTableSize; ++i)
        EXPECT_TRUE(seen.insert(textTable[i].key).second) << "duplicate key " << textTable[i].key;
}

TEST_F(StringsTest, EveryKeyResolvesToANonEmptyTextInBothLanguages) {
    for (const char* key : allKeys) {
        app.uiLanguage = Simplified;
        std::wstring sc = uiText(key);
        app.uiLanguage = Traditional;
        std::wstring tc = uiText(key);
        EXPECT_FALSE(sc.empty()) << key;
        EXPECT_FALSE(tc.empty()) << key;
        EXPECT_NE(sc, L"?") << key;
        EXPECT_NE(tc, L"?") << key;
    }
}

TEST_F(StringsTest, LookupFollowsTheCurrentLanguage) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(std::wstring(uiText("winTitle")), L"【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）");
    EXPECT_EQ(std::wstring(uiText("install")), L"开始安装");
    app.uiLanguage = Traditional;
    EXPECT_EQ(std::wstring(uiText("winTitle")), L"【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）");
    EXPECT_EQ(std::wstring(uiText("install")), L"開始安裝");
}

TEST_F(StringsTest, UnknownKeysGiveAQuestionMark) {
    for (UiLanguage language : {Simplified, Traditional}) {
        app.uiLanguage = language;
        EXPECT_STREQ(uiText("noSuchKey"), L"?");
        EXPECT_STREQ(uiText("WINTITLE"), L"?");  // keys compare case-sensitively
        EXPECT_STREQ(uiText(""), L"?");
        EXPECT_STREQ(uiText("winTitl"), L"?");
        EXPECT_EQ(formatText("noSuchKey", L"x"), L"?");
    }
}

// The help box is where a script's author looks: in both languages it names every option a
// caller may give (not the relaunch's own) and every exit code with what it means.
TEST_F(StringsTest, HelpNamesTheOptionsAndTheExitCodes) {
    for (UiLanguage language : {Simplified, Traditional}) {
        app.uiLanguage = language;
        const std::wstring help = uiText("helpText");
        for (const wchar_t* option : {L"--lang sc | tc", L"--mute", L"--silent", L"--size", L"--test-install",
                                      L"--shot", L"--state"})
            EXPECT_NE(help.find(option), std::wstring::npos) << language << " lacks " << option;
        EXPECT_EQ(help.find(L"--elevated"), std::wstring::npos) << language;
        // Each code opens an entry of the list, after its colon or a comma.
        for (int code = 0; code <= 12; ++code) {
            const std::wstring entry = std::to_wstring(code) + L" ";
            const bool listed = help.find(L"\uFF1A" + entry) != std::wstring::npos ||
                                help.find(L"\uFF0C" + entry) != std::wstring::npos;
            EXPECT_TRUE(listed) << language << " lacks code " << code;
        }
    }
}

// Texts whose spacing and line breaks the layout depends on.
TEST_F(StringsTest, SpacingAndLineBreaksAreKept) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(std::wstring(uiText("progressFmt")), L"{0} / {1}  \u00B7  {2}/s  \u00B7  剩余约 {3}");
    EXPECT_EQ(std::wstring(uiText("errPickedFound")),
              L"所选文件夹「{0}」不是游戏目录，但在其中找到了游戏目录：\n{1}\n是否使用该目录？");
    EXPECT_EQ(std::wstring(uiText("langTitle")), L"请选择语言 / 請選擇語言");
    EXPECT_EQ(std::wstring(uiText("store")), L"打开 Steam 商店页 \u203A");
    app.uiLanguage = Traditional;
    EXPECT_EQ(std::wstring(uiText("progressFmt")), L"{0} / {1}  \u00B7  {2}/s  \u00B7  剩餘約 {3}");
    std::wstring picked = uiText("errPicked");
    EXPECT_EQ(std::count(picked.begin(), picked.end(), L'\n'), 1);
    EXPECT_EQ(picked.substr(0, picked.find(L'\n')), L"所選資料夾「{0}」中沒有找到 Velnari.exe。");
    EXPECT_EQ(std::wstring(uiText("langTitle")), L"请选择语言 / 請選擇語言");
}

TEST_F(StringsTest, CopyrightIsOneLineNamingTheMakerInBothLanguages) {
    app.uiLanguage = Simplified;
    std::wstring sc = uiText("copyright");
    app.uiLanguage = Traditional;
    EXPECT_EQ(sc, uiText("copyright"));
    EXPECT_NE(sc.find(L"HALDEN GAMES"), std::wstring::npos);
    EXPECT_EQ(sc.find(L'\n'), std::wstring::npos);
}

// A sheet that names a file the patch does not account for may be naming an archive of the
// game itself (the patch unpacked into the game's folder, a backup of the game's files): no
// text may tell the player to delete or remove a file; the way on is a fresh folder for the patch.
TEST_F(StringsTest, NoTextTellsThePlayerToDeleteAFile) {
    for (int i = 0; i < textTableSize; ++i)
        for (const wchar_t* text : {textTable[i].simplified, textTable[i].traditional}) {
            const std::wstring t = text;
            for (const wchar_t* verb : {L"\u5220", L"\u522A", L"\u79FB\u9664", L"\u6E05\u9664"})  // 删 刪 移除 清除
                EXPECT_EQ(t.find(verb), std::wstring::npos) << textTable[i].key;
        }
}

TEST_F(StringsTest, FormatTextFillsPlaceholders) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(formatText("errGeneric", L"x"), L"安装时出现错误：x");
    EXPECT_EQ(formatText("progressFmt", L"1.0 MB", L"2.0 MB", L"512.0 KB", L"3 秒"),
              L"1.0 MB / 2.0 MB  \u00B7  512.0 KB/s  \u00B7  剩余约 3 秒");
    EXPECT_EQ(formatText("install", L"unused"), L"开始安装");  // no placeholder, nothing added
    app.uiLanguage = Traditional;
    EXPECT_EQ(formatText("errGeneric", L"x"), L"安裝時發生錯誤：x");
    EXPECT_EQ(formatText("errNoSpace", L"1.50 GB"), L"目標磁碟剩餘空間不足，至少需要 1.50 GB。");
}

TEST_F(StringsTest, FormatTextEmptyArgumentsRemovePlaceholders) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(formatText("errGeneric"), L"安装时出现错误：");
    EXPECT_EQ(formatText("progressFmt"), L" /   \u00B7  /s  \u00B7  剩余约 ");
    EXPECT_EQ(formatText("min", L"2"), L"2 分  秒");
}

TEST_F(StringsTest, ArgumentContainingItsOwnPlaceholderIsInsertedLiterally) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(formatText("errGeneric", L"{0}"), L"安装时出现错误：{0}");
    EXPECT_EQ(formatText("errGeneric", L"D:\\{0}{0}\\{0}"), L"安装时出现错误：D:\\{0}{0}\\{0}");
    EXPECT_EQ(formatText("min", L"3", L"{1}{1}"), L"3 分 {1}{1} 秒");
    // A later placeholder's text in an earlier argument: a path shown through errGeneric keeps
    // every character, and the progress line keeps a folder named like a placeholder.
    EXPECT_EQ(formatText("errGeneric", L"D:\\{1}\\{2}\\{3}"), L"安装时出现错误：D:\\{1}\\{2}\\{3}");
    EXPECT_EQ(formatText("min", L"{1}", L"5"), L"{1} 分 5 秒");
    // Every occurrence of a placeholder is filled, not only the first.
    EXPECT_EQ(formatText("sec", L"7"), L"7 秒");
}

TEST_F(StringsTest, FormatBytesTable) {
    struct Case {
        int64_t n;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 B"},
        {1023, L"1023 B"},
        {1024, L"1.0 KB"},
        {1536, L"1.5 KB"},
        {1048575, L"1024.0 KB"},
        {1048576, L"1.0 MB"},
        {1073741824, L"1.00 GB"},
        {(int64_t)1 << 40, L"1.00 TB"},
        {(int64_t)1 << 50, L"1024.00 TB"},
        {INT64_MAX, L"8388608.00 TB"},
        {-1, L"\u2014"},
        {INT64_MIN, L"\u2014"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatBytes(c.n), c.text) << c.n;
}

TEST_F(StringsTest, FormatDurationTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 秒"},
        {0.2, L"1 秒"},
        {59, L"59 秒"},
        {59.5, L"1 分 0 秒"},
        {60, L"1 分 0 秒"},
        {125, L"2 分 5 秒"},
        {360000, L"6000 分 0 秒"},
        {std::nextafter(360000.0, 1e9), L"\u2014"},
        {-1, L"\u2014"},
        {-0.0001, L"\u2014"},
        {nan, L"\u2014"},
        {inf, L"\u2014"},
        {-inf, L"\u2014"},
    };
    for (UiLanguage language : {Simplified, Traditional}) {
        app.uiLanguage = language;
        for (const Case& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(StringsTest, StartupLanguageRule) {
    struct Case {
        int option;
        unsigned userLanguage;
        UiLanguage expected;
    } cases[] = {
        {1, 0x0804, Traditional},   // --lang tc wins over a Simplified system
        {0, 0x0404, Simplified},    // --lang sc wins over a Taiwan system
        {-1, 0x0404, Traditional},  // Taiwan
        {-1, 0x0C04, Traditional},  // Hong Kong
        {-1, 0x1404, Traditional},  // Macao
        {-1, 0x0804, Simplified},   // mainland China
        {-1, 0x1004, Simplified},   // Singapore
        {-1, 0x0409, Simplified},   // English
        {-1, 0x0000, Simplified},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startupLanguage(c.option, c.userLanguage), c.expected) << c.option << " " << c.userLanguage;
}

}  // namespace
