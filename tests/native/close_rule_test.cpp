#include <gtest/gtest.h>

#include "app/close_rule.h"
#include "core/app_state.h"
#include "core/options.h"
#include "install/install_job.h"
#include "tests/native/fake_platform.h"

namespace {

class CloseRuleTest : public testing::Test {
protected:
    void SetUp() override {
        app = AppState{};
        options = Options{};
        resetFakePlatform();
    }
    void TearDown() override {
        app = AppState{};
        options = Options{};
    }
};

TEST_F(CloseRuleTest, AsksOnlyWhileAnInstallRuns) {
    struct Case {
        int phase;
        bool job;
        int32_t result;
        const wchar_t* testInstall;
        CloseDecision expected;
    } cases[] = {
        {0, false, InstallRunning, L"", CloseNow},
        {1, false, InstallRunning, L"", CloseNow},  // the job is already gone
        {0, true, InstallRunning, L"", CloseNow},
        {1, true, InstallRunning, L"", CloseAsk},
        {1, true, InstallRunning, L"D:\\Game", CloseIgnored},
        {0, false, InstallRunning, L"D:\\Game", CloseNow},
        // The worker has reported; the poll shows the full bar or is about to show the end.
        {1, true, InstallSucceeded, L"", CloseNow},
        {1, true, InstallFailed, L"", CloseNow},
        {1, true, InstallSucceeded, L"D:\\Game", CloseIgnored},
    };
    for (const Case& c : cases) {
        InstallJob job;
        job.result = c.result;
        app.installPhase = c.phase;
        app.installJob = c.job ? &job : nullptr;
        options.testInstall = c.testInstall;
        EXPECT_EQ(closeDecision(), c.expected) << c.phase << " " << c.job << " " << c.result;
        app.installJob = nullptr;
    }
}

// The question stands while the worker has not reported; the frames that go on while it is open
// take it back once it has.
TEST_F(CloseRuleTest, TheQuestionStandsOnlyWhileTheWorkerRuns) {
    InstallJob job;
    app.installPhase = 1;
    app.installJob = &job;
    EXPECT_TRUE(closeQuestionStands());
    for (int32_t result : {InstallSucceeded, InstallFailed, InstallCancelled}) {
        job.result = result;
        EXPECT_FALSE(closeQuestionStands()) << result;
    }
    // The poll has handled the end and freed the job.
    app.installPhase = 0;
    app.installJob = nullptr;
    EXPECT_FALSE(closeQuestionStands());
}

// Each answer against what is true when it is given: Yes in time cancels and waits for the
// worker; Yes to an install that has ended (here between the worker's report and the frame that
// would have taken the question back, or after the poll freed the job) aborts nothing and closes
// nothing; No leaves the install alone.
TEST_F(CloseRuleTest, TheAnswerIsTakenAgainstWhatIsTrueWhenItIsGiven) {
    struct Case {
        const char* what;
        bool yes;
        int phase;
        bool job;
        int32_t result;
        bool closeRequested;
        bool cancelled;
        const wchar_t* line;
    } cases[] = {
        {"yes in time", true, 1, true, InstallRunning, true, true, L"close question: yes, cancelling the install"},
        {"no", false, 1, true, InstallRunning, false, false, L"close question: no, the install goes on"},
        {"yes after success", true, 1, true, InstallSucceeded, false, false,
         L"close question: yes, but the install had already ended; it is shown, not closed"},
        {"yes after a failure", true, 1, true, InstallFailed, false, false,
         L"close question: yes, but the install had already ended; it is shown, not closed"},
        {"yes after the job was freed", true, 0, false, InstallRunning, false, false,
         L"close question: yes, but the install had already ended; it is shown, not closed"},
        {"no after success", false, 1, true, InstallSucceeded, false, false, L"close question: no, the install goes on"},
    };
    for (const Case& c : cases) {
        SetUp();
        InstallJob job;
        job.result = c.result;
        app.installPhase = c.phase;
        app.installJob = c.job ? &job : nullptr;
        answerCloseQuestion(c.yes);
        EXPECT_EQ(app.closeRequested, c.closeRequested) << c.what;
        EXPECT_EQ(fake.calls, c.cancelled ? std::vector<std::string>{"cancelInstall"} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(fake.logLines, std::vector<std::wstring>{c.line}) << c.what;
        EXPECT_EQ(fake.closeMessages, 0) << c.what;
        app.installJob = nullptr;
    }
}

}  // namespace
