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

TEST_F(ScreenshotState, SheetsAreSettledAndCarryTheirForm) {
    struct Case {
        const wchar_t* state;
        SheetId sheet;
        const char* key;
    } cases[] = {{L"lang", LanguageSheet, ""},
                 {L"done", DoneSheet, ""},
                 {L"donesteam", DoneSheet, ""},
                 {L"error", ErrorSheet, "errRunning"},
                 {L"pickedfound", ErrorSheet, "errPickedFound"},
                 {L"picked", ErrorSheet, "errPicked"},
                 {L"zip", ErrorSheet, "noPayloadZip"}};
    for (const Case& c : cases) {
        SetUp();
        applyScreenshotState(c.state, found);
        EXPECT_EQ(app.activeSheet, c.sheet) << c.state;
        EXPECT_EQ(app.sheetKey, c.key) << c.state;
        EXPECT_DOUBLE_EQ(app.sheetOpenTime, -10) << c.state;
        EXPECT_DOUBLE_EQ(doneBadgeScale(app.frameTime, app.sheetOpenTime), 1) << c.state;
        EXPECT_EQ(app.launchFromSteam, std::wstring(c.state) == L"donesteam") << c.state;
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

TEST_F(ScreenshotState, LanguageSheetStandsOnTheBackdropAloneWithNoFocus) {
    app.langFocus = 1;
    applyScreenshotState(L"lang", found);
    EXPECT_EQ(app.langFocus, -1);
    EXPECT_LT(app.mainFadeInStart, 0);
}

TEST_F(ScreenshotState, PickedFormsShowTheExampleFolders) {
    applyScreenshotState(L"pickedfound", found);
    EXPECT_EQ(app.suggestedPath, L"D:\\Steam\\steamapps\\common\\\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B");
    EXPECT_EQ(app.pickedPath, L"D:\\Steam\\steamapps");
    EXPECT_EQ(app.sheetArg, L"D:\\Steam\\steamapps");
    EXPECT_EQ(app.gamePath, L"D:\\Games\\Velnari");  // the card keeps what was detected

    SetUp();
    applyScreenshotState(L"picked", found);
    EXPECT_EQ(app.gamePath, L"C:\\Users\\Player\\Downloads");
    EXPECT_EQ(app.pickedPath, app.gamePath);
    EXPECT_EQ(app.sheetArg, app.gamePath);
    EXPECT_EQ(app.locationState, Invalid);
}

TEST_F(ScreenshotState, LocationStates) {
    applyScreenshotState(L"notfound", found);
    EXPECT_TRUE(app.gamePath.empty());
    EXPECT_EQ(app.locationState, NotFound);
    SetUp();
    applyScreenshotState(L"invalid", found);
    EXPECT_EQ(app.gamePath, L"C:\\Games");
    EXPECT_EQ(app.locationState, Invalid);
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
    applyScreenshotState(L"complete", found);
    ASSERT_NE(app.installJob, nullptr);
    EXPECT_EQ(app.installJob->bytesDone.load(), 1003);
    EXPECT_EQ(app.installJob->result.load(), InstallSucceeded);
    EXPECT_DOUBLE_EQ(app.shownFraction, 1);
}

TEST_F(ScreenshotState, HoverSetsTheInstallButtonFullyHovered) {
    applyScreenshotState(L"hover", found);
    EXPECT_EQ(app.hoveredId, 8);
    EXPECT_FLOAT_EQ(app.hoverAmount[8], 1);
    EXPECT_EQ(app.activeSheet, NoSheet);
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
