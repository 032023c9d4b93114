#include <gtest/gtest.h>

#include <algorithm>

#include "app/location_flow.h"
#include "core/app_state.h"
#include "core/options.h"
#include "location/location.h"
#include "render/strings.h"
#include "tests/native/fake_machine.h"
#include "tests/native/fake_platform.h"

namespace {

const std::wstring game = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";

class LocationState_ : public ::testing::Test {
protected:
    void SetUp() override {
        resetFakeMachine();
        resetFakePlatform();
        app = AppState{};
        options = Options{};
    }
    void TearDown() override {
        resetFakeMachine();
        app = AppState{};
        options = Options{};
    }
    static int count(const char* call) { return (int)std::count(fake.calls.begin(), fake.calls.end(), call); }
    static GameLocation* result(const std::wstring& path) {
        GameLocation* r = new GameLocation;
        r->path = path;
        r->via = path.empty() ? L"not-found" : L"scan";
        return r;
    }
};

TEST_F(LocationState_, DetectionStartsOnceAndClearsTheFolder) {
    app.gamePath = L"C:\\Old";
    app.locationState = Picked;
    app.freeBytes = 5;
    startDetection();
    EXPECT_TRUE(app.detectionRunning);
    EXPECT_EQ(app.locationState, Detecting);
    EXPECT_EQ(app.gamePath, L"");
    EXPECT_EQ(machine.workersStarted, 1);
    EXPECT_EQ(count("refreshInstallState"), 1);
    startDetection();  // re-detect while running
    EXPECT_EQ(machine.workersStarted, 1);
    EXPECT_EQ(count("refreshInstallState"), 1);
}

TEST_F(LocationState_, ResultSetsFoundOrNotFound) {
    startDetection();
    onDetectionResult(result(L"D:\\Lib\\steamapps\\common\\" + game));
    EXPECT_FALSE(app.detectionRunning);
    EXPECT_EQ(app.locationState, Found);
    EXPECT_EQ(app.gamePath, L"D:\\Lib\\steamapps\\common\\" + game);
    EXPECT_EQ(count("refreshInstallState"), 2);

    startDetection();
    EXPECT_EQ(machine.workersStarted, 2);
    onDetectionResult(result(L""));
    EXPECT_EQ(app.locationState, NotFound);
    EXPECT_EQ(app.gamePath, L"");
    EXPECT_FALSE(app.detectionRunning);
}

// A search that ends after the user has acted must not undo the action: a folder picked,
// suggested or insisted on meanwhile stays, and so does the folder an install writes into.
TEST_F(LocationState_, ALateResultNeverReplacesTheUsersChoice) {
    const struct {
        const char* what;
        void (*act)();
        LocationState state;
        std::wstring path;
    } cases[] = {
        {"picked", [] {
             machine.dialogAnswers = {L"C:\\Mine"};
             pickGameFolder();
         }, Picked, L"C:\\Mine"},
        {"suggested inside", [] {
             machine.dialogAnswers = {L"C:\\Games"};
             pickGameFolder();
             useSuggestedFolder();
         }, Picked, L"C:\\Games\\" + game},
        {"forced", [] {
             machine.dialogAnswers = {L"C:\\Empty"};
             pickGameFolder();
             forcePickedFolder();
         }, Forced, L"C:\\Empty"},
        {"installing", [] {
             app.gamePath = L"C:\\Mine";
             app.locationState = Picked;
             app.installPhase = 1;
         }, Picked, L"C:\\Mine"},
    };
    for (const auto& c : cases) {
        SetUp();
        machine.file(L"C:\\Mine\\Velnari.exe");
        machine.file(L"C:\\Games\\" + game + L"\\Velnari.exe");
        machine.folder(L"C:\\Empty");
        startDetection();
        c.act();
        ASSERT_EQ(app.locationState, c.state) << c.what;
        for (const wchar_t* found : {L"D:\\Found", L""}) {
            onDetectionResult(result(found));
            EXPECT_EQ(app.locationState, c.state) << c.what;
            EXPECT_EQ(app.gamePath, c.path) << c.what;
            EXPECT_FALSE(app.detectionRunning) << c.what;
        }
        app.installPhase = 0;
    }
}

// Pressing Install while the search runs is not a choice of folder: the result still lands.
TEST_F(LocationState_, AResultStillLandsAfterAnInstallWithoutFolder) {
    startDetection();
    app.locationState = Invalid;  // what Install does while nothing is chosen
    onDetectionResult(result(L"D:\\Found"));
    EXPECT_EQ(app.locationState, Found);
    EXPECT_EQ(app.gamePath, L"D:\\Found");
}

TEST_F(LocationState_, TestInstallModeDiscardsTheResult) {
    options.testInstall = L"Z:\\target";
    app.gamePath = L"Z:\\target";
    app.locationState = Picked;
    app.detectionRunning = true;
    onDetectionResult(result(L"D:\\Found"));
    EXPECT_EQ(app.gamePath, L"Z:\\target");
    EXPECT_EQ(app.locationState, Picked);
    EXPECT_FALSE(app.detectionRunning);
    EXPECT_EQ(count("refreshInstallState"), 0);
}

TEST_F(LocationState_, NoWorkerThreadEndsAsNothingFound) {
    machine.workerStarts = false;
    startDetection();
    EXPECT_FALSE(app.detectionRunning);
    EXPECT_EQ(app.locationState, NotFound);
    startDetection();  // re-detect is possible again
    EXPECT_EQ(count("startDetectionWorker"), 2);
}

TEST_F(LocationState_, PickingTheGameFolderItselfIsAccepted) {
    const std::wstring folder = L"D:\\Lib\\steamapps\\common\\" + game;
    machine.file(folder + L"\\Velnari.exe");
    app.gamePath = L"C:\\Before";
    machine.dialogAnswers = {L"d:\\lib\\STEAMAPPS\\common\\" + game + L"\\"};
    pickGameFolder();
    EXPECT_EQ(machine.dialogTitles, (std::vector<std::wstring>{uiText("pickTitle")}));
    EXPECT_EQ(machine.dialogStarts, (std::vector<std::wstring>{L"C:\\Before"}));
    EXPECT_EQ(app.locationState, Picked);
    EXPECT_EQ(app.gamePath, folder);
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_EQ(count("refreshInstallState"), 1);
    ASSERT_EQ(fake.logLines.size(), 1u);
    EXPECT_EQ(fake.logLines[0], L"picked: d:\\lib\\STEAMAPPS\\common\\" + game + L"\\ -> " + folder);
}

TEST_F(LocationState_, PickingTheLibraryOffersTheGameInside) {
    const std::wstring folder = L"D:\\Lib\\steamapps\\common\\" + game;
    machine.file(folder + L"\\Velnari.exe");
    for (const wchar_t* picked : {L"D:\\Lib", L"D:\\Lib\\steamapps", L"d:\\lib\\steamapps\\common"}) {
        app = AppState{};
        app.gamePath = L"C:\\Before";
        app.locationState = Found;
        machine.dialogAnswers = {picked};
        pickGameFolder();
        EXPECT_EQ(app.activeSheet, ErrorSheet) << picked;
        EXPECT_EQ(app.sheetKey, "errPickedFound");
        EXPECT_EQ(app.sheetArg, picked);
        EXPECT_EQ(app.suggestedPath, folder);
        EXPECT_EQ(app.pickedPath, picked);
        EXPECT_EQ(app.gamePath, L"C:\\Before");  // unchanged until the user chooses
        EXPECT_EQ(app.locationState, Found);
        useSuggestedFolder();
        EXPECT_EQ(app.gamePath, folder);
        EXPECT_EQ(app.locationState, Picked);
        EXPECT_EQ(app.suggestedPath, L"");
    }
}

TEST_F(LocationState_, ForcingAFolderWithoutTheExecutable) {
    machine.file(L"E:\\Copy\\data.xp3");  // a game folder, but nothing runs from it
    machine.file(L"E:\\Copy\\" + game + L"\\Velnari.exe");
    machine.folder(L"E:\\Empty");
    struct Case {
        const wchar_t* picked;
        const char* sheet;
    } cases[] = {{L"e:\\copy", "errPickedFound"}, {L"e:\\empty", "errPicked"}};
    for (const Case& c : cases) {
        resetFakePlatform();
        app = AppState{};
        app.suggestedPath = L"stale";
        machine.dialogAnswers = {c.picked};
        pickGameFolder();
        EXPECT_EQ(app.sheetKey, c.sheet);
        EXPECT_EQ(app.pickedPath, c.picked);
        forcePickedFolder();
        EXPECT_EQ(app.locationState, Forced);
        EXPECT_EQ(app.gamePath, c.picked);  // as the dialog returned it
        EXPECT_EQ(app.suggestedPath, L"");
        EXPECT_EQ(fake.logLines.back(), std::wstring(L"forced target: ") + c.picked);
    }
    EXPECT_EQ(fake.logLines.front(), L"picked: e:\\empty -> (not a game folder)");
}

TEST_F(LocationState_, NothingChangesWithoutAPick) {
    app.gamePath = L"C:\\Keep";
    app.locationState = Found;
    pickGameFolder();  // cancelled
    app.installPhase = 1;
    machine.dialogAnswers = {L"C:\\Other"};
    pickGameFolder();  // not during an install
    EXPECT_EQ(count("pickFolderDialog"), 1);
    app.installPhase = 0;
    useSuggestedFolder();
    forcePickedFolder();
    EXPECT_EQ(app.gamePath, L"C:\\Keep");
    EXPECT_EQ(app.locationState, Found);
    EXPECT_EQ(count("refreshInstallState"), 0);
    EXPECT_TRUE(fake.logLines.empty());
}

// The elevated instance takes the folder its first instance chose, including one the user
// insisted on that is not the game's; only a folder that is gone sends it searching.
TEST_F(LocationState_, CommandLineFolderOfAStartWithoutIntro) {
    const struct {
        const char* what;
        bool elevated;
        std::wstring dir, testInstall;
        LocationState state;
        std::wstring path;
        int workers;
    } cases[] = {
        {"game folder", true, L"C:\\Game", L"", Picked, L"C:\\Game", 0},
        {"forced folder", true, L"C:\\Empty", L"", Forced, L"C:\\Empty", 0},
        {"folder gone", true, L"C:\\Gone", L"", Detecting, L"", 1},
        {"no folder", true, L"", L"", Detecting, L"", 1},
        {"test install", false, L"", L"C:\\Target", Picked, L"C:\\Target", 0},
        {"test install, not elevated: --dir must be the game's", false, L"C:\\Empty", L"C:\\Target", Picked,
         L"C:\\Target", 0},
    };
    for (const auto& c : cases) {
        SetUp();
        machine.file(L"C:\\Game\\Velnari.exe");
        machine.folder(L"C:\\Empty");
        options.elevated = c.elevated;
        options.dir = c.dir;
        options.testInstall = c.testInstall;
        adoptCommandLineFolder();
        EXPECT_EQ(app.locationState, c.state) << c.what;
        EXPECT_EQ(app.gamePath, c.path) << c.what;
        EXPECT_EQ(machine.workersStarted, c.workers) << c.what;
    }
}

}  // namespace
