#include <gtest/gtest.h>

#include <algorithm>

#include "app/exit_code.h"
#include "app/install_flow.h"
#include "core/app_state.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "tests/native/fake_platform.h"

namespace {

class InstallPoll : public ::testing::Test {
protected:
    void SetUp() override {
        resetFakePlatform();
        delete app.installJob;  // cases that run several times in one test
        app = AppState{};
        options = Options{};
        job = new InstallJob();
        job->totalBytes = 1000;
        job->writeTotalBytes = 1000;
        job->phase = InstallWriting;
        app.installJob = job;
        app.installPhase = 1;
        app.installStartTime = 10.0;
    }
    void TearDown() override {
        delete app.installJob;
        app = AppState{};
        options = Options{};
    }
    void pollAt(double t) {
        app.frameTime = t;
        followInstall();
    }
    int count(const std::string& call) { return (int)std::count(fake.calls.begin(), fake.calls.end(), call); }
    bool logged(const std::wstring& line) {
        return std::find(fake.logLines.begin(), fake.logLines.end(), line) != fake.logLines.end();
    }
    InstallJob* job = nullptr;
};

TEST_F(InstallPoll, IdleDoesNothing) {
    app.installPhase = 0;
    pollAt(11);
    EXPECT_TRUE(app.speedSamples.empty());
    app.installPhase = 1;
    delete app.installJob;
    app.installJob = nullptr;
    pollAt(11);
    EXPECT_TRUE(app.speedSamples.empty());
}

TEST_F(InstallPoll, RunningOnlySamples) {
    job->bytesDone = 100;
    pollAt(10.1);
    job->bytesDone = 400;
    pollAt(10.4);
    EXPECT_EQ(app.installPhase, 1);
    EXPECT_EQ(app.speedSamples.size(), 2u);
    EXPECT_NEAR(app.bytesPerSecond, 1000, 1e-6);
    EXPECT_EQ(count("joinInstallWorker"), 0);
    EXPECT_EQ(app.activeSheet, NoSheet);
}

// The check of the game's archives reads at one speed and the writing goes at another: the
// figure shown for the writing never starts from the check's samples, whose bytes it would
// count as going backwards.
TEST_F(InstallPoll, TheCheckAndTheWritingHaveTheirOwnSpeed) {
    job->phase = InstallChecking;
    job->checkTotalBytes = 5000;
    job->checkBytesDone = 1000;
    pollAt(10.1);
    job->checkBytesDone = 3000;
    pollAt(10.4);
    EXPECT_TRUE(app.installChecking);
    EXPECT_NEAR(app.bytesPerSecond, 2000 / 0.3, 1e-6);
    job->phase = InstallWriting;
    job->bytesDone = 50;
    pollAt(10.5);
    EXPECT_FALSE(app.installChecking);
    EXPECT_EQ(app.speedSamples.size(), 1u);
    EXPECT_EQ(app.bytesPerSecond, 0);
    job->bytesDone = 350;
    pollAt(10.8);
    EXPECT_NEAR(app.bytesPerSecond, 1000, 1e-6);
}

TEST_F(InstallPoll, SuccessHoldsTheFullBarThenJoinsAndOpensDoneSheet) {
    job->bytesDone = 1000;
    job->result = InstallSucceeded;
    pollAt(11.5);
    EXPECT_TRUE(logged(L"install ok in 1.5s"));
    EXPECT_EQ(app.completionTime, 11.5);
    EXPECT_EQ(app.shownFraction, 1);
    EXPECT_EQ(app.installPhase, 1);

    pollAt(12.2);  // 0.7 s: still showing the full bar
    EXPECT_EQ(app.installPhase, 1);
    EXPECT_EQ(count("joinInstallWorker"), 0);

    pollAt(12.25);
    EXPECT_EQ(count("joinInstallWorker"), 1);
    EXPECT_EQ(count("refreshInstallState"), 1);
    EXPECT_EQ(app.installPhase, 0);
    EXPECT_EQ(app.installJob, nullptr);
    EXPECT_EQ(app.completionTime, -1);
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_EQ(fake.closeMessages, 0);
    EXPECT_EQ(std::count_if(fake.logLines.begin(), fake.logLines.end(),
                            [](const std::wstring& l) { return l.rfind(L"install ok", 0) == 0; }),
              1);
}

// What the install did is known, logged and shown from the first frame that sees the success:
// the panel's last moment says it as well as the sheet after it.
TEST_F(InstallPoll, SuccessSaysWhatWasWritten) {
    job->files.resize(2);
    job->files[0].name = L"data.xp3";
    job->files[0].repair = true;
    job->files[1].name = L"patch1.xp3";
    job->files[1].current = true;
    job->bytesDone = 1000;
    job->result = InstallSucceeded;
    pollAt(11.0);
    EXPECT_TRUE(logged(L"done: repaired data.xp3; current patch1.xp3"));
    EXPECT_EQ(app.doneKind, DoneRepaired);
    EXPECT_EQ(app.doneRepaired, L"data.xp3");
    pollAt(12.0);
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_EQ(app.doneKind, DoneRepaired);
}

TEST_F(InstallPoll, TestInstallClosesWithoutTheWait) {
    options.testInstall = L"Z:\\game";
    job->result = InstallSucceeded;
    pollAt(11);
    pollAt(11);
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_EQ(fake.closeMessages, 1);
    EXPECT_EQ(app.installJob, nullptr);
}

TEST_F(InstallPoll, FailureOpensErrorSheetWithKeyAndDetail) {
    const struct {
        bool testMode;
        bool shot;
        int closes;
        bool failedLine;
    } cases[] = {{false, false, 0, false}, {true, false, 1, true}, {true, true, 0, false}};
    for (const auto& c : cases) {
        SetUp();
        if (c.testMode) options.testInstall = L"Z:\\game";
        if (c.shot) options.shot = L"Z:\\x.png";
        job->errorKey = "errDiskFull";
        job->errorDetail = L"#112";
        job->result = InstallFailed;
        pollAt(11);
        EXPECT_EQ(count("joinInstallWorker"), 1);
        EXPECT_EQ(app.activeSheet, ErrorSheet);
        EXPECT_EQ(app.sheetKey, "errDiskFull");
        EXPECT_EQ(app.sheetArg, L"#112");
        EXPECT_EQ(fake.closeMessages, c.closes);
        EXPECT_EQ(logged(L"test install failed"), c.failedLine);
        EXPECT_EQ(app.installPhase, 0);
        EXPECT_EQ(app.installJob, nullptr);
        EXPECT_EQ(count("refreshInstallState"), 0);
    }
}

TEST_F(InstallPoll, CancelReturnsQuietlyOrClosesWhenAsked) {
    for (bool closeRequested : {false, true}) {
        SetUp();
        app.closeRequested = closeRequested;
        job->errorKey = "cancel";
        job->result = InstallCancelled;
        pollAt(11);
        EXPECT_EQ(app.activeSheet, NoSheet);
        EXPECT_EQ(fake.closeMessages, closeRequested ? 1 : 0);
        EXPECT_EQ(app.installPhase, 0);
        EXPECT_EQ(app.installJob, nullptr);
    }
}

// A script reads how a test install ended from the exit code: each outcome has its own, with
// its log line, and the window closes by itself whatever the outcome. A person's run closes
// only when asked and leaves the code as it was (0 from the start).
TEST_F(InstallPoll, ATestInstallEndsWithTheCodeOfItsOutcome) {
    const struct {
        int32_t result;
        int code;
        const wchar_t* line;
    } cases[] = {
        {InstallSucceeded, ExitInstalled, L"install ok in 1.0s"},
        {InstallFailed, ExitCopyFailed, L"test install failed"},
        {InstallCancelled, ExitCancelled, L"test install cancelled"},
    };
    for (const auto& c : cases) {
        for (bool unattended : {true, false}) {
            SetUp();
            if (unattended) options.testInstall = L"Z:\\game";
            app.exitCode = 99;  // whatever was there before is replaced by the outcome
            job->errorKey = c.result == InstallCancelled ? "cancel" : "errInUse";
            job->result = c.result;
            pollAt(11);
            pollAt(13);  // past the full bar of a person's successful install
            EXPECT_EQ(app.installJob, nullptr) << c.result;
            EXPECT_EQ(fake.closeMessages, unattended ? 1 : 0) << c.result;
            EXPECT_EQ(app.exitCode, unattended ? c.code : 99) << c.result;
            EXPECT_EQ(logged(c.line), unattended || c.result == InstallSucceeded) << c.result;
        }
    }
}

// The user said Yes to the close question while the last archive was being moved: the
// install still succeeds or fails, and the window closes all the same, once; the request is
// gone with its install, so a later cancelled install does not close the window unasked.
// A confirmed close closes the window once the worker has stopped, and only once. An install that
// finished before its worker saw the cancel is not closed on quietly: the done sheet says the patch
// is installed. A window already closing after a launch or a relaunch closes all the same.
TEST_F(InstallPoll, AConfirmedCloseClosesOnceUnlessTheInstallFinished) {
    const struct {
        int32_t result;
        bool closing;
        int closes;
        SheetId sheet;
    } cases[] = {
        {InstallCancelled, false, 1, NoSheet},
        {InstallFailed, false, 1, ErrorSheet},
        {InstallSucceeded, false, 0, DoneSheet},
        {InstallSucceeded, true, 1, DoneSheet},
    };
    for (const auto& c : cases) {
        SetUp();
        app.closeRequested = true;
        app.closing = c.closing;
        job->errorKey = c.result == InstallCancelled ? "cancel" : "errWrite";
        job->result = c.result;
        pollAt(11);
        pollAt(12);  // past the full bar of a success
        EXPECT_EQ(fake.closeMessages, c.closes) << c.result;
        EXPECT_EQ(app.activeSheet, c.sheet) << c.result;
        EXPECT_FALSE(app.closeRequested) << c.result;
        EXPECT_EQ(app.installJob, nullptr) << c.result;
        EXPECT_EQ(logged(L"close not done: the install finished before its cancel was seen"),
                  c.result == InstallSucceeded && !c.closing)
            << c.result;

        job = new InstallJob();
        app.installJob = job;
        app.installPhase = 1;
        job->result = InstallCancelled;
        pollAt(13);
        EXPECT_EQ(fake.closeMessages, c.closes) << c.result;
    }
}

}  // namespace
