#include <gtest/gtest.h>

#include "app/close_rule.h"
#include "core/app_state.h"
#include "core/options.h"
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

// Only the pointer's presence matters to the rule; the job itself is never touched here.
InstallJob* const someJob = reinterpret_cast<InstallJob*>(alignof(std::max_align_t));

TEST_F(CloseRuleTest, AsksOnlyWhileAnInstallRuns) {
    struct Case {
        int phase;
        bool job;
        const wchar_t* testInstall;
        CloseDecision expected;
    } cases[] = {
        {0, false, L"", CloseNow},
        {1, false, L"", CloseNow},  // the job is already gone
        {0, true, L"", CloseNow},
        {1, true, L"", CloseAsk},
        {1, true, L"D:\\Game", CloseIgnored},
        {0, false, L"D:\\Game", CloseNow},
    };
    for (const Case& c : cases) {
        app.installPhase = c.phase;
        app.installJob = c.job ? someJob : nullptr;
        options.testInstall = c.testInstall;
        EXPECT_EQ(closeDecision(), c.expected) << c.phase << " " << c.job;
    }
    app.installJob = nullptr;
}

TEST_F(CloseRuleTest, YesCancelsTheJobAndWaitsForTheWorker) {
    app.installPhase = 1;
    app.installJob = someJob;
    EXPECT_FALSE(confirmCloseDuringInstall());
    EXPECT_TRUE(app.closeRequested);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"cancelInstall"});
    app.installJob = nullptr;
}

TEST_F(CloseRuleTest, YesAfterTheInstallEndedClosesAtOnce) {
    // The install finished (and its job was freed) while the question was open.
    app.installPhase = 0;
    EXPECT_TRUE(confirmCloseDuringInstall());
    EXPECT_FALSE(app.closeRequested);
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
