#include <gtest/gtest.h>

#include "app/instance_rule.h"
#include "core/app_state.h"
#include "core/options.h"
#include "tests/native/fake_platform.h"

namespace {

// A normal start beside an elevated first instance cannot open its mutex at all: that is
// another instance too, not a licence to run a second installer into the same folder.
TEST(InstanceRule, ExistingOrUnopenableMutexMeansAnotherInstance) {
    const struct {
        bool created;
        uint32_t error;
        bool another;
    } cases[] = {
        {true, 0, false},    // first instance
        {true, 183, true},   // ERROR_ALREADY_EXISTS
        {false, 5, true},    // ERROR_ACCESS_DENIED: made by an elevated instance
        {false, 1450, false},  // no resources: better to run than to vanish
    };
    for (const auto& c : cases) EXPECT_EQ(anotherInstanceRuns(c.created, c.error), c.another) << c.error;
}

class NewStart : public ::testing::Test {
protected:
    void SetUp() override {
        resetFakePlatform();
        app = AppState{};
        options = Options{};
        app.selfDir = L"C:\\Users\\Ann\\Downloads\\VelnariPatch";
        app.payload.files.push_back({app.selfDir + L"\\data.xp3", L"data.xp3", 100});
        app.payload.totalBytes = 100;
    }
    void TearDown() override {
        app = AppState{};
        options = Options{};
    }
};

// The running instance closes for a new start only when it has nothing to install from the
// new start's folder and closing cuts nothing short. Whatever it answers, it says so in the
// log, and once it has said yes it can start no install of its own.
TEST_F(NewStart, TheRunningInstanceGivesWayOnlyWhenItHasNothingToInstallFromThere) {
    const wchar_t* const zipDir = L"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_VelnariPatch.zip\\VelnariPatch";
    const struct {
        const char* what;
        bool payload;
        const wchar_t* ownDir;
        int installPhase;
        bool closing, dialogOpen, testInstall;
        bool yields;
    } cases[] = {
        {"no archives, started from the zip", false, zipDir, 0, false, false, false, true},
        {"no archives, same folder (added later)", false, L"C:\\Users\\Ann\\Downloads\\VelnariPatch", 0, false, false,
         false, true},
        {"archives from another folder", true, L"D:\\Old\\Patch", 0, false, false, false, true},
        {"archives from the same folder", true, L"C:\\Users\\Ann\\Downloads\\VelnariPatch", 0, false, false, false,
         false},
        {"same folder in another case", true, L"c:\\users\\ann\\downloads\\velnaripatch", 0, false, false, false,
         false},
        {"installing", true, L"D:\\Old\\Patch", 1, false, false, false, false},
        {"already closing", false, zipDir, 0, true, false, false, false},
        {"folder dialog or question open", false, zipDir, 0, false, true, false, false},
        {"a test install", false, zipDir, 0, false, false, true, false},
    };
    const std::wstring asker = L"C:\\Users\\Ann\\Downloads\\VelnariPatch";
    for (const auto& c : cases) {
        SetUp();
        if (!c.payload) app.payload = Payload{};
        app.selfDir = c.ownDir;
        app.installPhase = c.installPhase;
        app.closing = c.closing;
        if (c.testInstall) options.testInstall = L"D:\\Game";
        EXPECT_EQ(givesWayToNewStart(asker, c.dialogOpen), c.yields) << c.what;
        EXPECT_EQ(app.closing, c.yields || c.closing) << c.what;
        ASSERT_EQ(fake.logLines.size(), 1u) << c.what;
        EXPECT_EQ(fake.logLines[0], L"new start from " + asker + (c.yields ? L": closing for it" : L": staying"))
            << c.what;
    }
}

}  // namespace
