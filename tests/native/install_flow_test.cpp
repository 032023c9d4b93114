// What the user sees when Install is pressed, for each thing the checks can find.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/actions.h"
#include "app/exit_code.h"
#include "app/install_flow.h"
#include "core/app_state.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "tests/native/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

class InstallFlow : public ::testing::Test {
protected:
    void SetUp() override {
        resetFakePlatform();
        app = AppState{};
        options = Options{};
        app.locationState = Found;
        app.gamePath = L"D:\\Game";
    }
    void TearDown() override {
        app = AppState{};
        options = Options{};
    }
};

TEST_F(InstallFlow, EachFindingShowsItsAnswer) {
    const struct Case {
        const char* what;
        PreflightVerdict verdict;
        const char* key;
        const wchar_t* detail;
        bool elevated, unattended;
        Relaunch relaunch;
        Calls calls;
        SheetId sheet;
        const char* sheetKey;
        LocationState location;
        std::vector<int> closeTimers;
    } cases[] = {
        {"ready", PreflightReady, "", L"", false, false, {}, {"checkInstall", "beginInstall"}, NoSheet, "", Found, {}},
        {"no payload", PreflightNoPayload, "noPayload", L"", false, false, {}, {"checkInstall"}, ErrorSheet,
         "noPayload", Found, {}},
        {"not the game folder", PreflightNoTarget, "", L"", false, false, {}, {"checkInstall"}, NoSheet, "",
         Invalid, {}},
        {"game running", PreflightGameRunning, "errRunning", L"", false, false, {}, {"checkInstall"}, ErrorSheet,
         "errRunning", Found, {}},
        {"no space", PreflightNoSpace, "errNoSpace", L"1.04 GB", false, false, {}, {"checkInstall"}, ErrorSheet,
         "errNoSpace", Found, {}},
        {"no access: relaunched", PreflightNoAccess, "errAccess", L"", false, false, {true, false, 0},
         {"checkInstall", "relaunchElevated", "audioFadeOutAll"}, NoSheet, "", Found, {350}},
        {"no access: prompt declined", PreflightNoAccess, "errAccess", L"", false, false, {false, true, 1223},
         {"checkInstall", "relaunchElevated"}, ErrorSheet, "errUac", Found, {}},
        {"no access: relaunch failed", PreflightNoAccess, "errAccess", L"", false, false, {false, false, 2},
         {"checkInstall", "relaunchElevated"}, ErrorSheet, "errAccess", Found, {}},
        {"no access while elevated", PreflightNoAccess, "errAccess", L"", true, false, {}, {"checkInstall"},
         ErrorSheet, "errAccess", Found, {}},
        {"no access, unattended", PreflightNoAccess, "errAccess", L"", false, true, {}, {"checkInstall"},
         ErrorSheet, "errAccess", Found, {}},
        {"damaged checksum list", PreflightBadChecksums, "errSumsLine", L"3", false, false, {}, {"checkInstall"},
         ErrorSheet, "errSumsLine", Found, {}},
        {"archive not in the list, unattended", PreflightBadChecksums, "errSumsUnlisted", L"extra.xp3", false, true,
         {}, {"checkInstall"}, ErrorSheet, "errSumsUnlisted", Found, {}},
        // Its sheet has only Exit: nothing beside the program will ever be the patch.
        {"started in the game's folder", PreflightInGameFolder, "noPayloadGame", L"D:\\Game", false, false, {},
         {"checkInstall"}, ErrorSheet, "noPayloadGame", Found, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        options.elevated = c.elevated;
        if (c.unattended) options.testInstall = L"D:\\Game";
        fake.preflight.verdict = c.verdict;
        fake.preflight.key = c.key;
        fake.preflight.detail = c.detail;
        fake.relaunch = c.relaunch;
        startInstall();
        EXPECT_EQ(fake.calls, c.calls) << c.what;
        EXPECT_EQ(app.activeSheet, c.sheet) << c.what;
        if (c.sheet == ErrorSheet) {
            EXPECT_EQ(app.sheetKey, c.sheetKey) << c.what;
            EXPECT_EQ(app.sheetArg, c.detail) << c.what;
        }
        EXPECT_EQ(app.locationState, c.location) << c.what;
        EXPECT_EQ(fake.closeTimers, c.closeTimers) << c.what;
    }
}

// Nobody is at the keyboard of a test install: each refusal shows what a person would see,
// then ends the program with a code of its own and a log line naming it. A person's run keeps
// its window open and its exit code 0.
TEST_F(InstallFlow, AnUnattendedRefusalEndsTheProgramWithItsCode) {
    const struct {
        PreflightVerdict verdict;
        const char* key;
        int code;
        const wchar_t* line;
    } cases[] = {
        {PreflightNoPayload, "noPayload", ExitNoPayload, L"test install refused: noPayload"},
        {PreflightNoTarget, "", ExitNotGameFolder, L"test install refused: notGameFolder"},
        {PreflightGameRunning, "errRunning", ExitGameRunning, L"test install refused: errRunning"},
        {PreflightNoSpace, "errNoSpace", ExitNoSpace, L"test install refused: errNoSpace"},
        {PreflightNoAccess, "errAccess", ExitNoAccess, L"test install refused: errAccess"},
        {PreflightBadChecksums, "errSumsUnlisted", ExitBadChecksums, L"test install refused: errSumsUnlisted"},
        {PreflightPatchChanged, "errChanged", ExitPatchChanged, L"test install refused: errChanged"},
        {PreflightInGameFolder, "noPayloadGame", ExitInGameFolder, L"test install refused: noPayloadGame"},
    };
    std::set<int> codes;
    for (const auto& c : cases) {
        for (bool unattended : {true, false}) {
            SetUp();
            if (unattended) {
                options.testInstall = L"D:\\Game";
                options.elevated = c.verdict == PreflightNoAccess;  // a person's run would relaunch instead
            } else {
                options.elevated = true;
            }
            fake.preflight.verdict = c.verdict;
            fake.preflight.key = c.key;
            startInstall();
            EXPECT_EQ(fake.closeMessages, unattended ? 1 : 0) << c.key;
            EXPECT_EQ(app.exitCode, unattended ? c.code : 0) << c.key;
            const bool logged =
                std::find(fake.logLines.begin(), fake.logLines.end(), c.line) != fake.logLines.end();
            EXPECT_EQ(logged, unattended) << c.key;
            EXPECT_TRUE(fake.closeTimers.empty()) << c.key;
        }
        EXPECT_NE(c.code, 0) << c.key;
        EXPECT_TRUE(codes.insert(c.code).second) << c.key << " shares its code";
    }
    for (int code : {ExitCopyFailed, ExitCancelled, ExitCannotStart, ExitWrongBase})
        EXPECT_EQ(codes.count(code), 0u) << code;

    // A test install that passes the checks starts, and nothing ends yet.
    SetUp();
    options.testInstall = L"D:\\Game";
    startInstall();
    EXPECT_EQ(fake.closeMessages, 0);
    EXPECT_EQ(app.exitCode, 0);
}

TEST_F(InstallFlow, NothingStartsWhileAnInstallRuns) {
    app.installPhase = 1;
    startInstall();
    EXPECT_TRUE(fake.calls.empty());
}

// On the way out (after a relaunch started, or a launch) a second click starts nothing: two
// elevated installers would write into one folder, and the close timer would cut one short.
TEST_F(InstallFlow, NothingStartsOnceTheWindowIsClosing) {
    fake.preflight.verdict = PreflightNoAccess;
    fake.relaunch.started = true;
    startInstall();
    startInstall();
    EXPECT_EQ(fake.calls, (Calls{"checkInstall", "relaunchElevated", "audioFadeOutAll"}));
    EXPECT_EQ(fake.closeTimers, (std::vector<int>{350}));

    SetUp();
    launchGame();
    fake.calls.clear();
    startInstall();
    EXPECT_TRUE(fake.calls.empty());
}

// An elevated test install used to start twice, showing and logging its refusal twice.
TEST_F(InstallFlow, AnUnattendedOrElevatedStartInstallsOnce) {
    const struct {
        bool elevated, unattended;
        LocationState location;
        int checks;
    } cases[] = {
        {true, true, Picked, 1}, {false, true, Picked, 1}, {true, false, Forced, 1},
        {true, false, Detecting, 0}, {false, false, Found, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        options.elevated = c.elevated;
        if (c.unattended) options.testInstall = L"D:\\Game";
        app.locationState = c.location;
        fake.preflight.verdict = PreflightGameRunning;
        fake.preflight.key = "errRunning";
        startInstallOnLaunch();
        EXPECT_EQ((int)std::count(fake.calls.begin(), fake.calls.end(), "checkInstall"), c.checks);
    }
}

// A log-off or shut-down is held while an install runs, with a reason Windows shows, and let
// through again once the install has ended, however it ended.
TEST_F(InstallFlow, TheSessionIsHeldOnlyWhileAnInstallRuns) {
    for (int32_t result : {InstallSucceeded, InstallFailed, InstallCancelled}) {
        SetUp();
        options.testInstall = L"D:\\Game";  // no full-bar pause
        EXPECT_TRUE(sessionMayEnd());
        startInstall();
        ASSERT_EQ(fake.sessionBlocks.size(), 1u);
        EXPECT_NE(fake.sessionBlocks[0].find(L"\u5B89\u88C5"), std::wstring::npos) << "the reason names the install";

        InstallJob* job = new InstallJob();  // what beginInstall would have made
        app.installJob = job;
        app.installPhase = 1;
        EXPECT_FALSE(sessionMayEnd());
        job->result = result;
        followInstall();
        followInstall();
        EXPECT_EQ(app.installPhase, 0);
        EXPECT_EQ(fake.sessionBlocks, (std::vector<std::wstring>{fake.sessionBlocks[0], L"-"})) << result;
        EXPECT_TRUE(sessionMayEnd());
    }
}

TEST_F(InstallFlow, TheSessionsEndCancelsAndWaitsForTheWorker) {
    stopInstallForSessionEnd();  // nothing running: nothing to do
    EXPECT_TRUE(fake.calls.empty());
    InstallJob job;
    app.installJob = &job;
    app.installPhase = 1;
    stopInstallForSessionEnd();
    EXPECT_EQ(fake.calls, (Calls{"cancelInstall", "waitInstallWorker"}));
    app.installJob = nullptr;
}

}  // namespace
