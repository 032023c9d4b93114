#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/actions.h"
#include "app/input.h"
#include "audio/audio.h"
#include "core/app_state.h"
#include "core/options.h"
#include "render/strings.h"
#include "tests/native/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

const std::wstring scTitle = L"【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）";
const std::wstring tcTitle = L"【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）";

class ActionsTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        app = AppState{};
        options = Options{};
        resetFakePlatform();
        audioSetMuted(false);
        fake.calls.clear();
        layerDirty = false;
    }
    static void withPayload() {
        PayloadFile file;
        file.name = L"data.xp3";
        file.size = 1000;
        app.payload.files.push_back(file);
        app.payload.totalBytes = 1000;
    }
    // A sheet that opened earlier, so opening times can be told apart.
    static void sheetOpenSince(SheetId sheet, double when) {
        app.activeSheet = sheet;
        app.sheetOpenTime = when;
    }
};

TEST_F(ActionsTest, SheetOpensAndClosesOnTheClockOfTheCall) {
    app.frameTime = 3.0;
    fake.now = 3.25;
    openSheet(DoneSheet);
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_EQ(app.sheetOpenTime, 3.25);
    EXPECT_EQ(app.sheetCloseStart, -1);
    EXPECT_TRUE(layerDirty);

    fake.now = 4.5;
    layerDirty = false;
    closeSheet();
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(app.closingSheet, DoneSheet);
    EXPECT_EQ(app.sheetCloseStart, 4.5);
    EXPECT_TRUE(layerDirty);

    // Nothing open: a second close must not restart the closing animation.
    fake.now = 4.6;
    closeSheet();
    EXPECT_EQ(app.sheetCloseStart, 4.5);
    EXPECT_EQ(app.closingSheet, DoneSheet);
}

TEST_F(ActionsTest, ShowErrorReplacesAnOpenSheetAtOnceAndLogs) {
    sheetOpenSince(DoneSheet, 1.0);
    fake.now = 2.0;
    showError("errGeneric", L"#5");
    EXPECT_EQ(app.activeSheet, ErrorSheet);
    EXPECT_EQ(app.sheetKey, "errGeneric");
    EXPECT_EQ(app.sheetArg, L"#5");
    EXPECT_EQ(app.sheetOpenTime, 2.0);
    EXPECT_EQ(app.sheetCloseStart, -1);
    ASSERT_EQ(fake.logLines.size(), 1u);
    EXPECT_EQ(fake.logLines[0], L"error sheet: errGeneric #5");

    // Over a sheet that is still closing: the closing one is no longer drawn.
    reset();
    sheetOpenSince(LanguageSheet, 1.0);
    fake.now = 1.5;
    closeSheet();
    fake.now = 1.6;
    showError("noPayload", L"");
    EXPECT_EQ(app.activeSheet, ErrorSheet);
    EXPECT_EQ(app.sheetOpenTime, 1.6);
    EXPECT_EQ(app.sheetCloseStart, -1);
    EXPECT_EQ(fake.logLines.back(), L"error sheet: noPayload ");
}

TEST_F(ActionsTest, FinishIntroWithoutLangAsksForTheLanguage) {
    withPayload();
    app.frameTime = 4.0;
    fake.now = 4.01;
    app.langFocus = 1;
    finishIntro();
    EXPECT_EQ(app.introFadeOutStart, 4.0);
    EXPECT_EQ(fake.calls, (Calls{"audioFadeOutIntroSound", "audioStartBgm"}));
    EXPECT_EQ(fake.titles, std::vector<std::wstring>{bilingualTitle});
    EXPECT_EQ(fake.titles[0], L"HALDEN GAMES  \u00B7  纸灯笼与白猫 / 紙燈籠與白貓");
    EXPECT_EQ(app.activeSheet, LanguageSheet);
    EXPECT_EQ(app.sheetOpenTime, 4.01);
    EXPECT_EQ(app.langFocus, -1);
    EXPECT_EQ(app.mainFadeInStart, -1);  // the main screen waits for the choice

    // A second end (a click during the fade) changes nothing.
    fake.calls.clear();
    app.frameTime = 4.5;
    finishIntro();
    EXPECT_EQ(app.introFadeOutStart, 4.0);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(fake.titles.size(), 1u);
}

TEST_F(ActionsTest, FinishIntroWithLangStartsTheMainScreen) {
    options.lang = 1;
    app.uiLanguage = Traditional;
    withPayload();
    app.frameTime = 4.0;
    finishIntro();
    EXPECT_EQ(app.introFadeOutStart, 4.0);
    EXPECT_DOUBLE_EQ(app.mainFadeInStart, 4.2);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_TRUE(fake.titles.empty());  // the title already names the chosen language
    EXPECT_EQ(fake.calls, (Calls{"audioFadeOutIntroSound", "audioStartBgm"}));

    // Without archives the only way on is the "noPayload" sheet.
    reset();
    options.lang = 0;
    app.frameTime = 2.0;
    finishIntro();
    EXPECT_DOUBLE_EQ(app.mainFadeInStart, 2.2);
    EXPECT_EQ(app.activeSheet, ErrorSheet);
    EXPECT_EQ(app.sheetKey, "noPayload");
}

TEST_F(ActionsTest, FinishIntroDoesNothingOnceTheIntroIsOver) {
    app.introFinished = true;
    finishIntro();
    EXPECT_EQ(app.introFadeOutStart, -1);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(app.activeSheet, NoSheet);
}

// Started from inside a zip, every road to the empty payload's sheet says so and shows the
// folder that was searched: the end of the intro, the language choice and the Install button.
// Started in the game's folder (whose archives were not taken for the patch), every road says
// that and shows the game's folder, also when it lies under the temporary folder. Started from
// anywhere else the sheet stays the plain one.
TEST_F(ActionsTest, AMissingPayloadFromInsideAZipSaysSoWhereverItIsMet) {
    const std::wstring zipDir = L"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_VelnariPatch.zip\\VelnariPatch";
    const struct {
        const char* road;
        void (*meet)();
    } roads[] = {
        {"intro ends", [] {
             options.lang = 0;
             finishIntro();
         }},
        {"language chosen", [] {
             openSheet(LanguageSheet);
             performAction(10);
         }},
        {"install pressed", [] {
             fake.preflight.verdict = PreflightNoPayload;
             fake.preflight.key = "noPayload";
             performAction(8);
         }},
    };
    const std::wstring gameDir = L"D:\\SteamLibrary\\steamapps\\common\\Velnari";
    const struct {
        bool inTemp, inGame;
        std::wstring selfDir;
        const char* key;
        std::wstring argument;
    } starts[] = {
        {true, false, zipDir, "noPayloadZip", zipDir},
        {false, false, L"C:\\Users\\Ann\\Downloads\\VelnariPatch", "noPayload", L""},
        {false, true, gameDir, "noPayloadGame", gameDir},
        {true, true, zipDir, "noPayloadGame", zipDir},
    };
    for (const auto& road : roads) {
        for (const auto& start : starts) {
            reset();
            app.selfDir = start.selfDir;
            app.startedInTemp = start.inTemp;
            app.startedInGame = start.inGame;
            road.meet();
            EXPECT_EQ(app.activeSheet, ErrorSheet) << road.road;
            EXPECT_EQ(app.sheetKey, start.key) << road.road;
            EXPECT_EQ(app.sheetArg, start.argument) << road.road;
            ASSERT_FALSE(fake.logLines.empty()) << road.road;
            const std::string key = start.key;
            EXPECT_EQ(fake.logLines.back(), L"error sheet: " + std::wstring(key.begin(), key.end()) + L" " + start.argument)
                << road.road;
        }
    }
}

// A language card of the language sheet chooses and closes the sheet, and the main screen
// comes in (or, without archives, the "noPayload" sheet replaces the closing one at once); a
// choice made while another sheet is open only sets the language.
TEST_F(ActionsTest, ChoosingTheLanguage) {
    struct Case {
        const char* why;
        bool payload;
        UiLanguage from;
        SheetId open;
        int action;     // the clicked card; 0: chooseLanguage(to) called directly
        UiLanguage to;  // the language afterwards
        const std::wstring* title;
        SheetId sheet;
        SheetId closing;    // the sheet that fades out, when one does
        double closeStart;  // -1: no sheet fades out
        const char* key;
        double fadeIn;
    } cases[] = {
        {"card on the sheet", true, Simplified, LanguageSheet, 11, Traditional, &tcTitle, NoSheet, LanguageSheet, 6.0,
         "", 6.1},
        {"card without archives", false, Traditional, LanguageSheet, 10, Simplified, &scTitle, ErrorSheet, NoSheet, -1,
         "noPayload", 6.1},
        {"outside the sheet", false, Simplified, DoneSheet, 0, Traditional, &tcTitle, DoneSheet, NoSheet, -1, "", -1},
    };
    for (const Case& c : cases) {
        reset();
        if (c.payload) withPayload();
        app.uiLanguage = c.from;
        sheetOpenSince(c.open, 4.0);
        fake.now = 6.0;
        if (c.action) performAction(c.action);
        else chooseLanguage(c.to);
        EXPECT_EQ(app.uiLanguage, c.to) << c.why;
        EXPECT_EQ(fake.titles, std::vector<std::wstring>{*c.title}) << c.why;
        EXPECT_EQ(fake.calls, Calls{"resetTextCache"}) << c.why;
        EXPECT_EQ(app.activeSheet, c.sheet) << c.why;
        if (c.closeStart >= 0) EXPECT_EQ(app.closingSheet, c.closing) << c.why;
        EXPECT_EQ(app.sheetCloseStart, c.closeStart) << c.why;
        EXPECT_EQ(app.sheetKey, c.key) << c.why;
        EXPECT_EQ(app.sheetArg, L"") << c.why;
        EXPECT_DOUBLE_EQ(app.mainFadeInStart, c.fadeIn) << c.why;
    }
}

TEST_F(ActionsTest, SwitchLanguageTouchesTitleAndTextCacheOnlyOnAChange) {
    performAction(1);  // already Simplified
    EXPECT_TRUE(fake.titles.empty());
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(app.uiLanguage, Simplified);

    performAction(2);
    EXPECT_EQ(app.uiLanguage, Traditional);
    EXPECT_EQ(fake.titles, std::vector<std::wstring>{tcTitle});
    EXPECT_EQ(fake.calls, Calls{"resetTextCache"});

    performAction(1);
    EXPECT_EQ(app.uiLanguage, Simplified);
    EXPECT_EQ(fake.titles, (std::vector<std::wstring>{tcTitle, scTitle}));
    EXPECT_EQ(fake.calls, (Calls{"resetTextCache", "resetTextCache"}));
}

// The rows of the dispatcher whose effect is a call into another subsystem, from a state
// where every guard would let it through.
TEST_F(ActionsTest, DispatchCallsTheNamedOperations) {
    struct Case {
        int hitId;
        SheetId sheetBefore;
        Calls calls;
        SheetId sheetAfter;
    } cases[] = {
        {5, NoSheet, {"pickFolderDialog"}, NoSheet},
        {6, NoSheet, {"refreshInstallState", "startDetectionWorker"}, NoSheet},
        {8, NoSheet, {"checkInstall", "beginInstall"}, NoSheet},
        {9, NoSheet, {"cancelInstall"}, NoSheet},
        {14, ErrorSheet, {"checkInstall", "beginInstall"}, NoSheet},
        {15, ErrorSheet, {}, NoSheet},
        {16, ErrorSheet, {"pickFolderDialog"}, NoSheet},
        {18, ErrorSheet, {}, NoSheet},  // nothing suggested: see UseFoundAndForceHere
        {19, ErrorSheet, {}, NoSheet},
        {20, ErrorSheet, {}, NoSheet},
        {20, DoneSheet, {}, NoSheet},
        {21, ErrorSheet, {}, NoSheet},
        {21, DoneSheet, {}, NoSheet},
        {20, LanguageSheet, {}, LanguageSheet},
        {21, LanguageSheet, {}, LanguageSheet},
        {22, DoneSheet, {}, DoneSheet},
        {17, ErrorSheet, {}, ErrorSheet},
        {23, NoSheet, {}, NoSheet},
        {0, ErrorSheet, {}, ErrorSheet},
        {24, ErrorSheet, {}, ErrorSheet},
        {-1, ErrorSheet, {}, ErrorSheet},
    };
    int job = 0;
    for (const Case& c : cases) {
        reset();
        withPayload();
        app.installJob = reinterpret_cast<InstallJob*>(&job);
        sheetOpenSince(c.sheetBefore, 1.0);
        fake.now = 2.0;
        performAction(c.hitId);
        EXPECT_EQ(fake.calls, c.calls) << "hit id " << c.hitId;
        EXPECT_EQ(app.activeSheet, c.sheetAfter) << "hit id " << c.hitId;
        if (c.sheetAfter != c.sheetBefore) {
            // The sheet closed first, with its animation, before the operation ran.
            EXPECT_EQ(app.closingSheet, c.sheetBefore) << "hit id " << c.hitId;
            EXPECT_EQ(app.sheetCloseStart, 2.0) << "hit id " << c.hitId;
        }
        EXPECT_TRUE(layerDirty) << "hit id " << c.hitId;
        EXPECT_TRUE(fake.opened.empty()) << "hit id " << c.hitId;
        EXPECT_EQ(fake.closeMessages, 0) << "hit id " << c.hitId;
    }
}

TEST_F(ActionsTest, CancelNeedsARunningJob) {
    performAction(9);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ActionsTest, MuteFullscreenAndExit) {
    performAction(3);
    EXPECT_TRUE(audioIsMuted());
    performAction(3);
    EXPECT_FALSE(audioIsMuted());
    performAction(4);
    EXPECT_EQ(fake.fullscreenToggles, 1);
    sheetOpenSince(DoneSheet, 1.0);
    performAction(13);
    EXPECT_EQ(fake.closeMessages, 1);
    EXPECT_EQ(app.activeSheet, DoneSheet);  // closing the window is decided by the window
}

TEST_F(ActionsTest, UseFoundAndForceHere) {
    app.gamePath = L"D:\\Games";
    app.locationState = Found;
    app.suggestedPath = L"D:\\Games\\steamapps\\common\\Velnari";
    app.pickedPath = L"d:\\games";
    app.sheetKey = "errPickedFound";
    sheetOpenSince(ErrorSheet, 1.0);
    performAction(18);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(app.gamePath, L"D:\\Games\\steamapps\\common\\Velnari");
    EXPECT_EQ(app.locationState, Picked);
    EXPECT_EQ(fake.calls, Calls{"refreshInstallState"});

    sheetOpenSince(ErrorSheet, 1.0);
    performAction(19);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(app.gamePath, L"d:\\games");
    EXPECT_EQ(app.locationState, Forced);
    EXPECT_EQ(fake.logLines.back(), L"forced target: d:\\games");
}

TEST_F(ActionsTest, ForceWithoutAPickedFolderOnlyClosesTheSheet) {
    app.gamePath = L"D:\\Games\\Velnari";
    app.locationState = Found;
    app.sheetKey = "errPicked";
    sheetOpenSince(ErrorSheet, 1.0);
    performAction(19);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(app.gamePath, L"D:\\Games\\Velnari");
    EXPECT_EQ(app.locationState, Found);
    EXPECT_TRUE(fake.logLines.empty());
}

TEST_F(ActionsTest, LaunchFromTheDoneSheetClosesItAndTheWindowLater) {
    app.gamePath = L"D:\\Steam Library\\steamapps\\common\\Velnari";
    sheetOpenSince(DoneSheet, 1.0);
    fake.now = 9.0;
    performAction(12);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(app.closingSheet, DoneSheet);
    EXPECT_EQ(fake.opened, std::vector<std::wstring>{L"steam://rungameid/2468013"});
    EXPECT_EQ(fake.calls, Calls{"audioFadeOutAll"});
    EXPECT_EQ(fake.closeTimers, std::vector<int>{700});
    EXPECT_EQ(fake.closeMessages, 0);
}

// The log says what was started, for a player who reports that nothing happened.
TEST_F(ActionsTest, LaunchFallsBackToTheExecutable) {
    struct Case {
        int steamResult;
        int gameResult;
        const wchar_t* gamePath;
        std::vector<std::wstring> opened;
        std::wstring log;
    } cases[] = {
        {33, 42, L"D:\\Velnari", {L"steam://rungameid/2468013"},
         L"launch: the game through Steam (steam://rungameid/2468013)"},
        {32, 42, L"D:\\Velnari", {L"steam://rungameid/2468013", L"D:\\Velnari\\Velnari.exe"},
         L"launch: steam: address not opened (32); started D:\\Velnari\\Velnari.exe"},
        // No association for steam: (31), as on a machine without Steam.
        {31, 42, L"D:\\Velnari", {L"steam://rungameid/2468013", L"D:\\Velnari\\Velnari.exe"},
         L"launch: steam: address not opened (31); started D:\\Velnari\\Velnari.exe"},
        {2, 2, L"E:\\\u7EB8 \u706F", {L"steam://rungameid/2468013", L"E:\\\u7EB8 \u706F\\Velnari.exe"},
         L"launch: steam: address not opened (2); E:\\\u7EB8 \u706F\\Velnari.exe did not start (2): nothing started"},
        // Nothing to start: the window still closes.
        {0, 42, L"", {L"steam://rungameid/2468013"},
         L"launch: steam: address not opened (0) and no game folder: nothing started"},
    };
    for (const Case& c : cases) {
        reset();
        app.gamePath = c.gamePath;
        fake.shellResults = {c.steamResult, c.gameResult};  // the executable's result only goes to the log
        launchGame();
        EXPECT_EQ(fake.opened, c.opened) << c.steamResult;
        EXPECT_EQ(fake.logLines, std::vector<std::wstring>{c.log}) << c.steamResult;
        EXPECT_EQ(fake.closeTimers, std::vector<int>{700}) << c.steamResult;
        EXPECT_EQ(fake.calls, Calls{"audioFadeOutAll"}) << c.steamResult;
        EXPECT_EQ(app.activeSheet, NoSheet);
    }
}

TEST_F(ActionsTest, StoreLinkFallsBackToTheSecureWebPage) {
    struct Case {
        int steamResult;
        size_t openedCount;
    } cases[] = {{42, 1}, {33, 1}, {32, 2}, {31, 2}, {0, 2}};
    for (const Case& c : cases) {
        reset();
        fake.shellResults = {c.steamResult, 2};
        performAction(7);
        ASSERT_EQ(fake.opened.size(), c.openedCount) << c.steamResult;
        EXPECT_EQ(fake.opened[0], L"steam://store/2468013");
        if (c.openedCount == 2) {
            const std::wstring& web = fake.opened[1];
            EXPECT_EQ(web.rfind(L"https://", 0), 0u) << std::string(web.begin(), web.end());
            const std::wstring path = L"/app/2468013";
            ASSERT_GE(web.size(), path.size());
            EXPECT_EQ(web.substr(web.size() - path.size()), path);
            EXPECT_EQ(web.find(L'/', 8), web.size() - path.size());  // host, then the path alone
        }
        EXPECT_TRUE(fake.closeTimers.empty());
        EXPECT_TRUE(fake.logLines.empty());  // failures are silent
    }
}

// The game folder is the working folder of the game started directly, never the installer's.
TEST_F(ActionsTest, TheDirectFallbackStartsInTheGameFolder) {
    struct Case {
        int steamResult;
        std::vector<std::wstring> folders;
    } cases[] = {
        {31, {L"", L"E:\\\u7EB8 \u706F"}},
        {2, {L"", L"E:\\\u7EB8 \u706F"}},
        {42, {L""}},  // Steam starts it: no folder to give
    };
    for (const Case& c : cases) {
        reset();
        app.gamePath = L"E:\\\u7EB8 \u706F";
        fake.shellResults = {c.steamResult, 42};
        launchGame();
        EXPECT_EQ(fake.openedIn, c.folders) << c.steamResult;
        EXPECT_TRUE(fake.openedAsUser.empty()) << c.steamResult;
    }
}

// An elevated instance hands every start to the desktop shell, which runs as the signed-in
// user; a plain shell call would pass on the administrator rights. Without such a shell
// nothing starts: the done sheet stays, says where to start the game, and the window stays.
TEST_F(ActionsTest, AnElevatedLaunchStartsOnlyThroughTheDesktopShell) {
    using Opened = std::vector<std::pair<std::wstring, std::wstring>>;
    const std::wstring game = L"D:\\Steam Library\\steamapps\\common\\Velnari";
    const std::wstring steamRun = L"steam://rungameid/2468013";
    const std::pair<std::wstring, std::wstring> direct{game + L"\\Velnari.exe", game};
    const std::wstring noShell = L"launch left to Steam: no unelevated shell";
    struct Case {
        const char* what;
        bool byEnter;
        std::wstring gamePath;
        std::vector<UserOpen> answers;
        Opened opened;
        bool closes;
        std::wstring log;
    } cases[] = {
        {"through Steam", false, game, {UserOpened}, {{steamRun, L""}}, true,
         L"launch: the game through Steam (steam://rungameid/2468013), as the signed-in user"},
        {"Enter, through Steam", true, game, {UserOpened}, {{steamRun, L""}}, true,
         L"launch: the game through Steam (steam://rungameid/2468013), as the signed-in user"},
        {"no steam: handler", false, game, {UserNoHandler, UserOpened}, {{steamRun, L""}, direct}, true,
         L"launch: no steam: handler; " + direct.first + L", as the signed-in user"},
        {"no handler, no folder", false, L"", {UserNoHandler}, {{steamRun, L""}}, true,
         L"launch: no steam: handler and no game folder: nothing started"},
        {"no handler, no such game", false, game, {UserNoHandler, UserNoHandler}, {{steamRun, L""}, direct}, true,
         L"launch: no steam: handler; " + direct.first + L" could not be opened: nothing started"},
        {"no shell", false, game, {UserNoShell}, {{steamRun, L""}}, false, noShell},
        {"Enter, no shell", true, game, {UserNoShell}, {{steamRun, L""}}, false, noShell},
        {"no handler, then no shell", false, game, {UserNoHandler, UserNoShell}, {{steamRun, L""}, direct}, false,
         noShell},
    };
    for (const Case& c : cases) {
        reset();
        options.elevated = true;
        app.gamePath = c.gamePath;
        app.introFinished = true;
        sheetOpenSince(DoneSheet, 1.0);
        fake.userResults = c.answers;
        fake.now = 9.0;
        if (c.byEnter)
            handleKey(vkReturn, false);
        else
            performAction(12);
        EXPECT_EQ(fake.openedAsUser, c.opened) << c.what;
        EXPECT_TRUE(fake.opened.empty()) << c.what;
        EXPECT_TRUE(layerDirty) << c.what;
        if (c.closes) {
            EXPECT_EQ(app.activeSheet, NoSheet) << c.what;
            EXPECT_EQ(fake.closeTimers, std::vector<int>{700}) << c.what;
            EXPECT_EQ(fake.calls, Calls{"audioFadeOutAll"}) << c.what;
            EXPECT_FALSE(app.launchFromSteam) << c.what;
        } else {
            // The sheet stays as it was, without closing or opening again.
            EXPECT_EQ(app.activeSheet, DoneSheet) << c.what;
            EXPECT_EQ(app.sheetOpenTime, 1.0) << c.what;
            EXPECT_EQ(app.sheetCloseStart, -1) << c.what;
            EXPECT_TRUE(app.launchFromSteam) << c.what;
            EXPECT_TRUE(fake.closeTimers.empty()) << c.what;
            EXPECT_TRUE(fake.calls.empty()) << c.what;  // the music plays on
            EXPECT_FALSE(app.closing) << c.what;
        }
        EXPECT_EQ(fake.logLines, std::vector<std::wstring>{c.log}) << c.what;
    }
}

// Once a shell is there again (say Explorer was restarted), Launch works as usual.
TEST_F(ActionsTest, LaunchAgainAfterTheSteamNoteStartsAndCloses) {
    options.elevated = true;
    app.gamePath = L"D:\\Velnari";
    sheetOpenSince(DoneSheet, 1.0);
    fake.userResults = {UserNoShell};
    performAction(12);
    ASSERT_EQ(app.activeSheet, DoneSheet);
    performAction(12);
    EXPECT_EQ(fake.openedAsUser.size(), 2u);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_TRUE(app.closing);
    EXPECT_EQ(fake.closeTimers, std::vector<int>{700});
    EXPECT_TRUE(fake.opened.empty());
}

TEST_F(ActionsTest, AnElevatedStoreLinkOpensOnlyThroughTheDesktopShell) {
    const std::wstring store = L"steam://store/2468013";
    struct Case {
        std::vector<UserOpen> answers;
        size_t openedCount;
    } cases[] = {
        {{UserOpened}, 1},
        {{UserNoShell}, 1},  // nothing opens, as when neither page opens otherwise
        {{UserNoHandler, UserOpened}, 2},
        {{UserNoHandler, UserNoShell}, 2},
        {{UserNoHandler, UserNoHandler}, 2},
    };
    for (const Case& c : cases) {
        reset();
        options.elevated = true;
        fake.userResults = c.answers;
        performAction(7);
        ASSERT_EQ(fake.openedAsUser.size(), c.openedCount);
        EXPECT_EQ(fake.openedAsUser[0].first, store);
        if (c.openedCount == 2) {
            const std::wstring& web = fake.openedAsUser[1].first;
            EXPECT_EQ(web.rfind(L"https://", 0), 0u);
            EXPECT_EQ(web.substr(web.size() - 12), L"/app/2468013");
        }
        EXPECT_TRUE(fake.opened.empty());
        EXPECT_TRUE(fake.closeTimers.empty());
        EXPECT_EQ(app.activeSheet, NoSheet);
        EXPECT_FALSE(app.launchFromSteam);
    }
}

HitRegion region(int id, float left, float top, float right, float bottom) {
    HitRegion h;
    h.hitId = id;
    h.rect = {left, top, right, bottom};
    return h;
}

void click(float x, float y) {
    pointerDown(x, y);
    pointerUp(x, y);
}

// The way a user meets the language sheet: header pills and backdrop are dead, the cards choose.
TEST_F(ActionsTest, ClicksInTheLanguageSheetOnlyReachTheCards) {
    withPayload();
    app.hitRegions = {region(1, 0, 0, 10, 10), region(2, 10, 0, 20, 10), region(21, 0, 20, 100, 100),
                      region(22, 30, 30, 90, 90), region(10, 40, 40, 60, 60), region(11, 60, 40, 80, 60)};
    sheetOpenSince(LanguageSheet, 1.0);
    fake.now = 3.0;
    click(15, 5);  // header "繁中" behind the sheet
    click(25, 25);  // backdrop
    click(35, 35);  // panel
    EXPECT_EQ(app.activeSheet, LanguageSheet);
    EXPECT_EQ(app.uiLanguage, Simplified);
    EXPECT_TRUE(fake.titles.empty());

    click(70, 50);  // the Traditional card
    EXPECT_EQ(app.uiLanguage, Traditional);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_DOUBLE_EQ(app.mainFadeInStart, 3.1);

    // Once the sheet is gone, the header pill switches back.
    click(5, 5);
    EXPECT_EQ(app.uiLanguage, Simplified);
}

TEST_F(ActionsTest, ErrorSheetBlocksTheMainScreenButNotTheHeader) {
    app.hitRegions = {region(8, 0, 0, 10, 10), region(2, 10, 0, 20, 10), region(21, 0, 20, 100, 100),
                      region(22, 30, 30, 90, 90), region(15, 40, 40, 60, 60)};
    app.sheetKey = "noPayload";
    sheetOpenSince(ErrorSheet, 1.0);
    click(5, 5);  // install button under the sheet
    EXPECT_TRUE(fake.calls.empty());
    click(35, 35);  // panel
    EXPECT_EQ(app.activeSheet, ErrorSheet);
    click(15, 5);  // header pill still works over an error
    EXPECT_EQ(app.uiLanguage, Traditional);
    EXPECT_EQ(app.activeSheet, ErrorSheet);
    click(25, 25);  // backdrop closes it
    EXPECT_EQ(app.activeSheet, NoSheet);
    click(5, 5);  // and the install button is reachable again
    EXPECT_EQ(fake.calls, (Calls{"resetTextCache", "checkInstall", "beginInstall"}));
}

TEST_F(ActionsTest, KeyboardPaths) {
    // Enter ends the intro and, without --lang, opens the language sheet.
    withPayload();
    handleKey(vkReturn, false);
    EXPECT_EQ(app.activeSheet, LanguageSheet);
    EXPECT_EQ(app.langFocus, -1);

    // Enter with no card focused chooses nothing; Right then Enter chooses Traditional.
    handleKey(vkReturn, false);
    EXPECT_EQ(app.activeSheet, LanguageSheet);
    handleKey(vkRight, false);
    handleKey(vkReturn, false);
    EXPECT_EQ(app.uiLanguage, Traditional);
    EXPECT_EQ(app.activeSheet, NoSheet);

    // Enter in the done sheet launches the game.
    sheetOpenSince(DoneSheet, 1.0);
    app.gamePath = L"D:\\Velnari";
    handleKey(vkReturn, false);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(fake.opened, std::vector<std::wstring>{L"steam://rungameid/2468013"});
    EXPECT_EQ(fake.closeTimers, std::vector<int>{700});
}

TEST_F(ActionsTest, LanguageSheetKeysMoveTheFocusAndSpaceChooses) {
    withPayload();
    app.introFinished = true;
    app.uiLanguage = Traditional;
    sheetOpenSince(LanguageSheet, 4.0);
    struct Step {
        int key;
        int focus;
    };
    // Space with no focus chooses nothing; Tab from no focus lands on Simplified; Esc is ignored.
    const Step steps[] = {{vkSpace, -1}, {vkTab, 0},   {vkTab, 1},  {vkTab, 0},
                          {vkRight, 1},  {vkRight, 1}, {vkLeft, 0}, {vkEscape, 0}};
    for (const Step& step : steps) {
        handleKey(step.key, false);
        EXPECT_EQ(app.langFocus, step.focus) << "key " << step.key;
        EXPECT_EQ(app.activeSheet, LanguageSheet) << "key " << step.key;
    }
    EXPECT_TRUE(fake.titles.empty());
    handleKey(vkSpace, false);
    EXPECT_EQ(app.uiLanguage, Simplified);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(fake.titles, std::vector<std::wstring>{scTitle});
}

TEST_F(ActionsTest, SpaceInTheDoneSheetDoesNothing) {
    app.introFinished = true;
    sheetOpenSince(DoneSheet, 1.0);
    handleKey(vkSpace, false);
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_TRUE(fake.opened.empty());
    EXPECT_TRUE(fake.closeTimers.empty());
}

TEST_F(ActionsTest, NoPayloadSheetClosesByItsBackdrop) {
    // The sheet raised after the intro closes by its backdrop like any error.
    options.lang = 0;
    finishIntro();
    ASSERT_EQ(app.activeSheet, ErrorSheet);
    performAction(21);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(app.closingSheet, ErrorSheet);
}

}  // namespace
