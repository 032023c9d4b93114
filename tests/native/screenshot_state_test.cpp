#include <gtest/gtest.h>

#include <algorithm>

#include "app/screenshot_state.h"
#include "core/app_state.h"
#include "core/options.h"
#include "install/install_job.h"
#include "screens/sheet_motion.h"
#include "tests/native/fake_platform.h"

namespace {

class ScreenshotState : public ::testing::Test {
protected:
    void SetUp() override {
        app = AppState{};
        options = Options{};
        resetFakePlatform();
        fake.now = 123.0;  // the real clock must not leak into the picture
        app.payload.files = {{L"Z:\\p\\data.xp3", L"data.xp3", 1000}, {L"Z:\\p\\patch.xp3", L"patch.xp3", 3}};
        app.payload.totalBytes = 1003;
    }
    void TearDown() override { releaseScreenshotJob(); }
    GameLocation found{L"D:\\Games\\Velnari", L"library", true};
};

TEST_F(ScreenshotState, CommonStateUsesTheDetectedFolderAndTheFixedClock) {
    applyScreenshotState(L"", found);
    EXPECT_EQ(app.gamePath, L"D:\\Games\\Velnari");
    EXPECT_EQ(app.locationState, Found);
    EXPECT_DOUBLE_EQ(app.frameTime, 10.0);
    EXPECT_TRUE(app.introFinished);
    EXPECT_DOUBLE_EQ(app.mainFadeInStart, 0);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "refreshInstallState"), 1);

    applyScreenshotState(L"", GameLocation{});
    EXPECT_EQ(app.locationState, NotFound);
}

TEST_F(ScreenshotState, DirOptionWinsOverDetectionAndIsJudged) {
    options.dir = L"C:\\Somewhere\\";
    applyScreenshotState(L"", found);
    EXPECT_EQ(app.gamePath, L"C:\\Somewhere\\");  // shown as given
    EXPECT_EQ(app.locationState, Invalid);         // not a game folder (the fake says so)
}

TEST_F(ScreenshotState, IntroIsShownTwoPointSixSecondsIn) {
    applyScreenshotState(L"intro", found);
    EXPECT_FALSE(app.introFinished);
    EXPECT_DOUBLE_EQ(app.introStart, 7.4);
    EXPECT_LT(app.introFadeOutStart, 0);
    EXPECT_EQ(introFrameIndex(app.frameTime, app.introStart, 30, 121), 77);
}

// What each named state shows: its sheet with message key and argument, the folder and its
// judgement on the card, the example folders of the pick forms, and the hovered button.
TEST_F(ScreenshotState, EachStateSetsUpItsForm) {
    const wchar_t* detected = L"D:\\Games\\Velnari";
    const wchar_t* steamapps = L"D:\\Steam\\steamapps";
    const wchar_t* downloads = L"C:\\Users\\Player\\Downloads";
    const wchar_t* foundInside = L"D:\\Steam\\steamapps\\common\\\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";
    struct Form {
        const wchar_t* state;
        SheetId sheet;
        const char* key;
        const wchar_t* arg;
        const wchar_t* gamePath;
        LocationState location;
        const wchar_t* picked;
        const wchar_t* suggested;
        int hovered;
        int langFocus;           // set to 1 before each state
        double mainFadeInStart;  // -1: only the backdrop stands behind the sheet
    } forms[] = {
        {L"", NoSheet, "", L"", detected, Found, L"", L"", 0, 1, 0},
        {L"lang", LanguageSheet, "", L"", detected, Found, L"", L"", 0, -1, -1},
        {L"done", DoneSheet, "", L"", detected, Found, L"", L"", 0, 1, 0},
        {L"error", ErrorSheet, "errRunning", L"", detected, Found, L"", L"", 0, 1, 0},
        // The card keeps what was detected while the sheet offers the game inside the pick.
        {L"pickedfound", ErrorSheet, "errPickedFound", steamapps, detected, Found, steamapps, foundInside, 0, 1, 0},
        {L"picked", ErrorSheet, "errPicked", downloads, downloads, Invalid, downloads, L"", 0, 1, 0},
        {L"notfound", NoSheet, "", L"", L"", NotFound, L"", L"", 0, 1, 0},
        {L"invalid", NoSheet, "", L"", L"C:\\Games", Invalid, L"", L"", 0, 1, 0},
        {L"hover", NoSheet, "", L"", detected, Found, L"", L"", 8, 1, 0},
    };
    for (const Form& f : forms) {
        SetUp();
        app.langFocus = 1;
        applyScreenshotState(f.state, found);
        EXPECT_EQ(app.activeSheet, f.sheet) << f.state;
        EXPECT_EQ(app.sheetKey, f.key) << f.state;
        EXPECT_EQ(app.sheetArg, f.arg) << f.state;
        EXPECT_EQ(app.gamePath, f.gamePath) << f.state;
        EXPECT_EQ(app.locationState, f.location) << f.state;
        EXPECT_EQ(app.pickedPath, f.picked) << f.state;
        EXPECT_EQ(app.suggestedPath, f.suggested) << f.state;
        EXPECT_EQ(app.hoveredId, f.hovered) << f.state;
        if (f.hovered) EXPECT_FLOAT_EQ(app.hoverAmount[f.hovered], 1) << f.state;
        EXPECT_EQ(app.langFocus, f.langFocus) << f.state;
        EXPECT_DOUBLE_EQ(app.mainFadeInStart, f.mainFadeInStart) << f.state;
        // Every sheet is drawn settled, the done sheet's badge included.
        if (f.sheet != NoSheet) {
            EXPECT_DOUBLE_EQ(app.sheetOpenTime, -10) << f.state;
            EXPECT_DOUBLE_EQ(doneBadgeScale(app.frameTime, app.sheetOpenTime), 1) << f.state;
        }
    }
}

// A --dir stands for the folder of the pick forms, so a long path can be pictured; the sheet's
// pick is the folder holding the game found inside it.
TEST_F(ScreenshotState, DirOptionSuppliesTheFoldersOfThePickForms) {
    struct Case {
        const wchar_t* state;
        const wchar_t* dir;
        const wchar_t* picked;
        const wchar_t* suggested;
    } cases[] = {
        {L"pickedfound", L"E:\\Library\\steamapps\\common\\Velnari", L"E:\\Library\\steamapps\\common",
         L"E:\\Library\\steamapps\\common\\Velnari"},
        {L"pickedfound", L"E:\\Velnari\\", L"E:\\", L"E:\\Velnari\\"},
        {L"picked", L"E:\\Downloads\\Patch", L"E:\\Downloads\\Patch", L""},
    };
    for (const Case& c : cases) {
        SetUp();
        options.dir = c.dir;
        applyScreenshotState(c.state, found);
        EXPECT_EQ(app.pickedPath, c.picked) << c.state << " " << c.dir;
        EXPECT_EQ(app.suggestedPath, c.suggested) << c.state << " " << c.dir;
        EXPECT_EQ(app.sheetArg, c.picked) << c.state << " " << c.dir;
    }
}

TEST_F(ScreenshotState, ErrorStateTakesAKeyAndAnArgument) {
    struct Case {
        const wchar_t* state;
        const char* key;
        const wchar_t* argument;
    } cases[] = {{L"error:errCorrupt:data.xp3", "errCorrupt", L"data.xp3"},
                 {L"error:errSumsRead", "errSumsRead", L""},
                 {L"error:errGeneric:C:\\x", "errGeneric", L"C:\\x"},  // the argument keeps its colons
                 {L"error:", "", L""}};
    for (const Case& c : cases) {
        SetUp();
        applyScreenshotState(c.state, found);
        EXPECT_EQ(app.activeSheet, ErrorSheet) << c.state;
        EXPECT_EQ(app.sheetKey, c.key) << c.state;
        EXPECT_EQ(app.sheetArg, c.argument) << c.state;
        EXPECT_DOUBLE_EQ(app.sheetOpenTime, -10) << c.state;
    }
    SetUp();
    applyScreenshotState(L"errors", found);
    EXPECT_EQ(app.activeSheet, NoSheet);
}

// The done sheet in each of its forms: written (the plain "done"), repaired, nothing to write.
TEST_F(ScreenshotState, DoneSheetsTellWhatTheInstallDid) {
    const struct {
        const wchar_t* state;
        DoneKind kind;
        const wchar_t* repaired;
    } cases[] = {{L"done", DoneWritten, L""}, {L"donerepaired", DoneRepaired, L"data.xp3"},
                 {L"donecurrent", DoneCurrent, L""}};
    for (const auto& c : cases) {
        SetUp();
        applyScreenshotState(c.state, found);
        EXPECT_EQ(app.activeSheet, DoneSheet) << c.state;
        EXPECT_EQ(app.doneKind, c.kind) << c.state;
        EXPECT_EQ(app.doneRepaired, c.repaired) << c.state;
        EXPECT_DOUBLE_EQ(app.sheetOpenTime, -10) << c.state;
    }
}

// The sheets that only some starts meet: the done sheet of an elevated instance with no
// unelevated shell, the start from inside a zip and the start in the game's folder.
TEST_F(ScreenshotState, RareSheetsSetUpTheirForm) {
    const struct {
        const wchar_t* state;
        SheetId sheet;
        const char* key;
        bool launchFromSteam;
    } cases[] = {{L"donesteam", DoneSheet, "", true},
                 {L"zip", ErrorSheet, "noPayloadZip", false},
                 {L"ingame", ErrorSheet, "noPayloadGame", false}};
    for (const auto& c : cases) {
        SetUp();
        applyScreenshotState(c.state, found);
        EXPECT_EQ(app.activeSheet, c.sheet) << c.state;
        EXPECT_EQ(app.sheetKey, c.key) << c.state;
        EXPECT_DOUBLE_EQ(app.sheetOpenTime, -10) << c.state;
        EXPECT_EQ(app.launchFromSteam, c.launchFromSteam) << c.state;
    }
    // In the game's folder nothing is the patch: the summary shows none.
    EXPECT_EQ(app.sheetArg, L"D:\\Steam\\steamapps\\common\\\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B");
    EXPECT_TRUE(app.payload.files.empty());
    EXPECT_EQ(app.payload.totalBytes, 0);
}

TEST_F(ScreenshotState, MockInstallJobsCarryTheExampleProgress) {
    applyScreenshotState(L"installing", found);
    ASSERT_NE(app.installJob, nullptr);
    EXPECT_EQ(app.installPhase, 1);
    EXPECT_EQ(app.installJob->bytesDone.load(), 631);  // truncated 0.63 of 1003
    EXPECT_EQ(app.installJob->result.load(), InstallRunning);
    EXPECT_EQ(app.installJob->files.size(), 2u);
    EXPECT_EQ(app.installJob->totalBytes, 1003);
    EXPECT_DOUBLE_EQ(app.shownFraction, 0.63);
    EXPECT_DOUBLE_EQ(app.bytesPerSecond, 432013312);
    releaseScreenshotJob();
    EXPECT_EQ(app.installJob, nullptr);

    SetUp();
    applyScreenshotState(L"checking", found);
    ASSERT_NE(app.installJob, nullptr);
    EXPECT_EQ(app.installJob->phase.load(), InstallChecking);
    EXPECT_EQ(app.installJob->checkBytesDone.load(), 631);
    EXPECT_EQ(app.installJob->checkTotalBytes.load(), 1003);
    EXPECT_TRUE(app.installChecking);
    releaseScreenshotJob();

    SetUp();
    applyScreenshotState(L"complete", found);
    ASSERT_NE(app.installJob, nullptr);
    EXPECT_EQ(app.installJob->bytesDone.load(), 1003);
    EXPECT_EQ(app.installJob->result.load(), InstallSucceeded);
    EXPECT_DOUBLE_EQ(app.shownFraction, 1);
}

TEST_F(ScreenshotState, NamesAreMatchedWholeAndCaseSensitive) {
    for (const wchar_t* name : {L"Lang", L"done ", L"err", L"HOVER", L"installing2"}) {
        SetUp();
        applyScreenshotState(name, found);
        EXPECT_EQ(app.activeSheet, NoSheet) << name;
        EXPECT_EQ(app.installJob, nullptr) << name;
        EXPECT_EQ(app.hoveredId, 0) << name;
        EXPECT_TRUE(app.introFinished) << name;
    }
}

}  // namespace
