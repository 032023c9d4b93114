#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "app/actions.h"
#include "app/install_flow.h"
#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_seams_win32.h"
#include "install/sha256.h"
#include "tests/win/file_fixture.h"
#include "tests/win/install_fixture.h"

using namespace filefix;

namespace {

constexpr int64_t MiB = 1 << 20;

// Real installs through the program's flow, polled as the frame loop polls them.
class InstallRun : public InstallFolders {
protected:
    std::wstring inGame(const std::wstring& name) const { return game + L"\\" + name; }

    static int64_t committedBytes() {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) ? (int64_t)counters.PagefileUsage : 0;
    }
    // The frame loop's part in an install: poll until the install has ended. Tracks the
    // highest private memory seen meanwhile.
    int64_t peakCommitted = 0;
    void pumpUntilIdle(double timeout = 120) {
        double end = now() + timeout;
        while (app.installPhase == 1 && now() < end) {
            peakCommitted = std::max(peakCommitted, committedBytes());
            app.frameTime = now();
            followInstall();
            Sleep(5);
        }
        ASSERT_EQ(app.installPhase, 0) << "install did not end";
    }
    bool noTemp() {
        for (const std::wstring& n : listFolder(game))
            if (n.find(L".hgtmp") != std::wstring::npos || n.find(L".hgpatch_probe_") != std::wstring::npos) return false;
        return true;
    }
    void choose(LocationState state, const std::wstring& folder) {
        app.locationState = state;
        app.gamePath = folder;
    }
};

std::string narrow(const std::wstring& w) { return toUtf8(w); }

// The digest a SHA256SUMS would list for the file.
std::string sha256Of(const std::wstring& path) { return sha256OfBytes(readAll(path)); }

TEST_F(InstallRun, InstallsEveryArchiveInOrderThenReportsSuccess) {
    archive(L"b.xp3", 72 * MiB + 5, 1);
    archive(L"a.xp3", 3 * MiB, 2);
    archive(L"c.xp3", 1, 3);
    ASSERT_TRUE(writePattern(inGame(L"a.xp3"), 100, 9));
    ASSERT_TRUE(writePattern(inGame(L"Velnari.exe"), 10, 9));
    choose(Forced, game);
    int64_t baseline = committedBytes();
    startInstall();
    ASSERT_EQ(app.installPhase, 1);
    ASSERT_NE(app.installJob, nullptr);
    EXPECT_EQ(app.installJob->target, game);
    EXPECT_EQ(app.installJob->totalBytes, app.payload.totalBytes);
    startInstall();  // pressing Install again while it runs does nothing
    pumpUntilIdle();

    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_EQ(app.shownFraction, 1);
    EXPECT_TRUE(app.patchInstalled) << "the refresh after success sees the patch";
    EXPECT_EQ(app.installJob, nullptr);
    // Two 8 MiB buffers and the threads' stacks; nothing that grows with the archive.
    if (baseline > 0) EXPECT_LT(peakCommitted - baseline, 40 * MiB);
    EXPECT_TRUE(holdsPattern(inGame(L"b.xp3"), 72 * MiB + 5, 1));
    EXPECT_TRUE(holdsPattern(inGame(L"a.xp3"), 3 * MiB, 2));
    EXPECT_TRUE(holdsPattern(inGame(L"c.xp3"), 1, 3));
    EXPECT_TRUE(noTemp());

    std::vector<std::string> log = logMessages();
    // The test program carries no seal, as a build nobody signed.
    std::vector<std::string> expected = {
        "seal: none; the patch is not vouched for by a signature",
        "install -> " + narrow(game) + " (" + std::to_string(app.payload.totalBytes) + " bytes)",
        // Without lists nothing tells a copy's version: each archive is written whole.
        "verdict b.xp3: whole (was missing)", "verdict a.xp3: whole (was unknown)", "verdict c.xp3: whole (was missing)",
        "installed b.xp3", "installed a.xp3", "installed c.xp3"};
    ASSERT_GE(log.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 8), expected);
    EXPECT_EQ(log[8].rfind("install ok in ", 0), 0u) << log[8];
    EXPECT_EQ(log[8].back(), 's');
}

// All or nothing: until every archive is written and checked, the game keeps every archive it
// had. A source that is gone, damage in the last archive (found by its digest after its flush)
// and an archive another program holds (found before the first move) each leave the three old
// archives byte-identical, no temp file, and no archive started after the failing one.
TEST_F(InstallRun, AFailureBeforeTheMovesLeavesEveryArchiveAsItWas) {
    struct Case {
        const char* what;
        int broken;  // which archive (0..2) fails
        const char* key;
    } cases[] = {
        {"the second archive's source is gone", 1, "errRead"},
        {"the last archive is damaged", 2, "errCorrupt"},
        {"the last archive is held open by another program", 2, "errInUse"},
    };
    const wchar_t* names[] = {L"a.xp3", L"b.xp3", L"c.xp3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.payload = Payload{};
        for (int i = 0; i < 3; ++i) {
            archive(names[i], 3 * MiB + i, 10 + i);
            ASSERT_TRUE(writePattern(inGame(names[i]), MiB + i, 20 + i));
        }
        if (c.broken == 1) DeleteFileW(app.payload.files[1].fullPath.c_str());
        if (std::string(c.key) == "errCorrupt") {
            // Digests that hold for the first two and not for the third: each archive is hashed,
            // and only the last one's bytes disagree with its line.
            std::string list;
            for (int i = 0; i < 3; ++i) {
                std::string digest = sha256Of(app.payload.files[i].fullPath);
                if (i == 2) digest[5] = (char)(digest[5] ^ 1);
                list += hexOf(digest) + "  " + narrow(names[i]) + "\n";
            }
            ASSERT_TRUE(writeText(source + L"\\SHA256SUMS", list));
            app.selfDir = source;
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (std::string(c.key) == "errInUse") {
            held = CreateFileW(inGame(names[2]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        choose(Forced, game);
        startInstall();
        pumpUntilIdle();
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(app.activeSheet, ErrorSheet);
        EXPECT_EQ(app.sheetKey, c.key);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(holdsPattern(inGame(names[i]), MiB + i, 20 + i)) << narrow(names[i]);
        EXPECT_TRUE(noTemp());
        std::vector<std::string> log = logMessages();
        for (const std::string& line : log) EXPECT_NE(line.rfind("installed ", 0), 0u) << line;
        closeSheet();
        DeleteFileW(logPath.c_str());
        DeleteFileW((source + L"\\SHA256SUMS").c_str());
    }
}

// What may still break an install in its short move phase (a program that opens an archive
// between the check and its move) leaves the archives before it new and the rest old. With a
// SHA256SUMS the next run finds the new ones current and writes only the others; a damaged
// archive of the right size is not current, so Reinstall repairs it.
struct HoldNextArchive {
    static std::wstring next;
    static HANDLE held;
    static void afterMove(const std::wstring&) {
        if (held == INVALID_HANDLE_VALUE && !next.empty())
            held = CreateFileW(next.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
};
std::wstring HoldNextArchive::next;
HANDLE HoldNextArchive::held = INVALID_HANDLE_VALUE;

TEST_F(InstallRun, AnInstallBrokenOffBetweenItsMovesIsContinuedByTheNextRun) {
    const wchar_t* names[] = {L"a.xp3", L"b.xp3", L"c.xp3"};
    std::string list;
    for (int i = 0; i < 3; ++i) {
        PayloadFile f = archive(names[i], 3 * MiB + i, 40 + i);
        ASSERT_TRUE(writePattern(inGame(names[i]), MiB, 50 + i));
        list += hexOf(sha256Of(f.fullPath)) + " *" + narrow(names[i]) + "\n";
    }
    ASSERT_TRUE(writeText(source + L"\\SHA256SUMS", list));
    app.selfDir = source;
    choose(Forced, game);

    HoldNextArchive::next = inGame(L"b.xp3");
    installSeams.afterMove = HoldNextArchive::afterMove;
    startInstall();
    pumpUntilIdle();
    installSeams = InstallSeams{};
    CloseHandle(HoldNextArchive::held);
    HoldNextArchive::held = INVALID_HANDLE_VALUE;
    EXPECT_EQ(app.sheetKey, "errInUse");
    ASSERT_TRUE(holdsPattern(inGame(L"a.xp3"), 3 * MiB, 40));
    ASSERT_TRUE(holdsPattern(inGame(L"b.xp3"), MiB, 51));
    ASSERT_TRUE(holdsPattern(inGame(L"c.xp3"), MiB, 52));
    closeSheet();

    DeleteFileW(logPath.c_str());
    startInstall();
    pumpUntilIdle();
    EXPECT_EQ(app.activeSheet, DoneSheet);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(holdsPattern(inGame(names[i]), 3 * MiB + i, 40 + i)) << narrow(names[i]);
    std::vector<std::string> log = logMessages();
    auto logged = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    EXPECT_EQ(logged("verdict a.xp3: current"), 1);
    EXPECT_EQ(logged("installed a.xp3"), 0);
    EXPECT_EQ(logged("installed b.xp3"), 1);
    EXPECT_EQ(logged("installed c.xp3"), 1);
    EXPECT_TRUE(noTemp());

    // One byte of b.xp3 damaged: it alone is written again.
    {
        std::string bytes = readAll(inGame(L"b.xp3"));
        bytes[12345] ^= 1;
        ASSERT_TRUE(writeText(inGame(L"b.xp3"), bytes));
    }
    closeSheet();
    DeleteFileW(logPath.c_str());
    startInstall();
    pumpUntilIdle();
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_TRUE(holdsPattern(inGame(L"b.xp3"), 3 * MiB + 1, 41));
    log = logMessages();
    EXPECT_EQ(logged("verdict a.xp3: current") + logged("verdict c.xp3: current"), 2);
    EXPECT_EQ(logged("installed b.xp3"), 1);
    EXPECT_EQ(logged("installed a.xp3") + logged("installed c.xp3"), 0);
}

TEST_F(InstallRun, CancelDuringTheSecondOfThreeArchives) {
    // The first archive is longer than a chunk of the second, so progress that started the
    // second archive from zero would fall back below it.
    PayloadFile first = archive(L"first.xp3", 20 * MiB + 5, 1);
    PayloadFile second = archive(L"second.xp3", 160 * MiB, 2);
    archive(L"third.xp3", 2 * MiB, 3);
    ASSERT_TRUE(writePattern(inGame(L"first.xp3"), 6 * MiB, 10));
    ASSERT_TRUE(writePattern(inGame(L"second.xp3"), 5 * MiB, 20));
    ASSERT_TRUE(writePattern(inGame(L"third.xp3"), 4 * MiB, 30));
    choose(Forced, game);
    startInstall();
    ASSERT_NE(app.installJob, nullptr);
    // The bytes done never go back: the bar, the speed and the remaining time all read them.
    int64_t highest = 0;
    for (;;) {
        int64_t done = app.installJob->bytesDone.load();
        ASSERT_GE(done, highest) << "progress fell back after " << highest << " bytes";
        highest = done;
        if (done > first.size || app.installJob->result.load() != InstallRunning) break;
        Sleep(0);
    }
    app.installJob->cancel.exchange(1);
    joinInstallWorker(*app.installJob);
    EXPECT_GT(app.installJob->bytesDone.load(), first.size) << "the cancel came inside the second archive";
    pumpUntilIdle();

    EXPECT_EQ(app.activeSheet, NoSheet) << "a cancel opens no sheet";
    EXPECT_TRUE(holdsPattern(inGame(L"first.xp3"), 6 * MiB, 10)) << "the written first archive is not moved in";
    EXPECT_TRUE(holdsPattern(inGame(L"second.xp3"), 5 * MiB, 20));
    EXPECT_TRUE(holdsPattern(inGame(L"third.xp3"), 4 * MiB, 30));
    EXPECT_TRUE(noTemp());
    std::vector<std::string> log = logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "install failed: cancel "), log.end());
    for (const std::string& line : log) EXPECT_NE(line.rfind("installed ", 0), 0u) << line;
    (void)second;
}

// A cancel that comes while the system writes out an archive's last data (the final flush, which
// takes long on a slow disk) is honoured when the flush returns: nothing is moved, and the next
// archive is never opened.
TEST_F(InstallRun, CancelDuringAFinalFlushMovesNothingAndStartsNothing) {
    archive(L"first.xp3", 3 * MiB, 1);
    archive(L"second.xp3", 3 * MiB, 2);
    ASSERT_TRUE(writePattern(inGame(L"first.xp3"), MiB, 10));
    static int flushes = 0;
    flushes = 0;
    // The job is in app.installJob before its worker starts.
    installSeams.afterFlush = [](HANDLE) {
        ++flushes;
        app.installJob->cancel.exchange(1);
    };
    choose(Forced, game);
    startInstall();
    ASSERT_NE(app.installJob, nullptr);
    pumpUntilIdle();
    installSeams.afterFlush = nullptr;
    EXPECT_EQ(flushes, 1) << "an archive was started after the cancel";
    EXPECT_EQ(app.activeSheet, NoSheet);
    EXPECT_TRUE(holdsPattern(inGame(L"first.xp3"), MiB, 10));
    EXPECT_FALSE(exists(inGame(L"second.xp3")));
    EXPECT_TRUE(noTemp());
    std::vector<std::string> log = logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "install failed: cancel "), log.end());
}

TEST_F(InstallRun, TheSessionsEndLeavesEveryArchiveWhole) {
    archive(L"first.xp3", 40 * MiB, 1);
    archive(L"second.xp3", 120 * MiB, 2);
    archive(L"third.xp3", 40 * MiB, 3);
    for (const wchar_t* name : {L"first.xp3", L"second.xp3", L"third.xp3"})
        ASSERT_TRUE(writePattern(inGame(name), 3 * MiB, 40));
    choose(Forced, game);
    startInstall();
    ASSERT_NE(app.installJob, nullptr);
    EXPECT_EQ(windowProc(nullptr, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    windowProc(nullptr, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    pumpUntilIdle();
    const struct {
        const wchar_t* name;
        int64_t size;
        uint32_t seed;
    } installed[] = {{L"first.xp3", 40 * MiB, 1}, {L"second.xp3", 120 * MiB, 2}, {L"third.xp3", 40 * MiB, 3}};
    for (const auto& a : installed)
        EXPECT_TRUE(holdsPattern(inGame(a.name), a.size, a.seed) || holdsPattern(inGame(a.name), 3 * MiB, 40))
            << narrow(a.name) << " is neither the old nor the new archive";
    EXPECT_TRUE(noTemp());
    std::vector<std::string> log = logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "session end held: install running"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "session end: install cancelled"), log.end());
    EXPECT_EQ(windowProc(nullptr, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

TEST_F(InstallRun, RefusalsInTheirOrder) {
    archive(L"a.xp3", 10, 1);
    std::wstring notGame = makeFolder(L"not-a-game", root);
    struct Case {
        const char* why;
        bool emptyPayload;
        LocationState state;
        std::wstring folder;
        const char* sheet;     // nullptr: no sheet
        LocationState after;
    } cases[] = {
        {"no archives", true, NotFound, L"", "noPayload", NotFound},
        {"still detecting", false, Detecting, game, nullptr, Invalid},
        {"nothing found", false, NotFound, L"", nullptr, Invalid},
        {"found but empty path", false, Found, L"", nullptr, Invalid},
        {"picked folder lost the game", false, Picked, notGame, nullptr, Invalid},
        {"found folder lost the game", false, Found, notGame, nullptr, Invalid},
    };
    Payload full = app.payload;
    for (const Case& c : cases) {
        app.payload = c.emptyPayload ? Payload{} : full;
        app.activeSheet = NoSheet;
        app.sheetKey.clear();
        choose(c.state, c.folder);
        startInstall();
        EXPECT_EQ(app.installPhase, 0) << c.why;
        EXPECT_EQ(app.sheetKey, c.sheet ? c.sheet : "") << c.why;
        EXPECT_EQ(app.locationState, c.after) << c.why;
    }
    EXPECT_TRUE(listFolder(game).empty());
    EXPECT_TRUE(listFolder(notGame).empty());
}

// The patch unpacked straight into the game's folder: start-up took nothing there for the
// patch, and the checks read none of the lists or delta files lying there either, so no sheet
// can name one of the game's archives as a file that does not belong. Nothing is written.
TEST_F(InstallRun, StartedInTheGamesFolderNothingThereIsJudged) {
    ASSERT_TRUE(writePattern(inGame(L"Velnari.exe"), 100, 1));
    ASSERT_TRUE(writePattern(inGame(L"data.xp3"), 3 * MiB, 2));
    ASSERT_TRUE(writePattern(inGame(L"data.xp3.delta"), 1000, 3));
    ASSERT_TRUE(writeText(inGame(L"SHA256SUMS"), std::string(64, 'a') + "  PATCHLIST\n"));
    std::vector<std::pair<std::wstring, std::string>> before;
    for (const std::wstring& name : listFolder(game)) before.push_back({name, readAll(inGame(name))});
    app.selfDir = game;
    app.startedInGame = true;
    for (LocationState state : {Found, Forced}) {
        choose(state, game);
        closeSheet();
        startInstall();
        EXPECT_EQ(app.installPhase, 0);
        EXPECT_EQ(app.activeSheet, ErrorSheet);
        EXPECT_EQ(app.sheetKey, "noPayloadGame");
        EXPECT_EQ(app.sheetArg, game);
    }
    std::vector<std::pair<std::wstring, std::string>> after;
    for (const std::wstring& name : listFolder(game)) after.push_back({name, readAll(inGame(name))});
    EXPECT_TRUE(after == before) << "the game's folder changed";
    for (const std::string& line : logMessages()) EXPECT_EQ(line.find("patch list"), std::string::npos) << line;
}

// The folder chosen as the game's is the program's own, by any spelling of its path: its
// archives would be installed onto themselves (with a SHA256SUMS, found current: an install
// that did nothing), and the main screen would call the patch installed.
TEST_F(InstallRun, TheProgramsOwnFolderIsNoTarget) {
    PayloadFile a = archive(L"data.xp3", 2 * MiB, 4);
    ASSERT_TRUE(writeText(source + L"\\SHA256SUMS", hexOf(sha256Of(a.fullPath)) + "  data.xp3\n"));
    app.selfDir = source;
    wchar_t shortPath[MAX_PATH] = {};
    DWORD shortLength = GetShortPathNameW(source.c_str(), shortPath, MAX_PATH);
    std::wstring upper = source;
    for (wchar_t& c : upper) c = (wchar_t)towupper(c);
    std::vector<std::wstring> spellings = {source, upper + L"\\"};
    if (shortLength > 0 && shortLength < MAX_PATH) spellings.push_back(shortPath);
    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(narrow(spelling));
        EXPECT_TRUE(isProgramFolder(spelling));
        for (LocationState state : {Picked, Forced}) {
            choose(state, spelling);
            refreshInstallState();
            EXPECT_FALSE(app.patchInstalled);
            closeSheet();
            startInstall();
            EXPECT_EQ(app.installPhase, 0);
            EXPECT_EQ(app.sheetKey, "errSameDir");
        }
    }
    std::vector<std::wstring> left = listFolder(source);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"SHA256SUMS", L"data.xp3"}));
    EXPECT_TRUE(holdsPattern(a.fullPath, 2 * MiB, 4));
    // Another folder holding the same archive is what it is: installed.
    ASSERT_TRUE(writePattern(inGame(L"data.xp3"), 2 * MiB, 4));
    EXPECT_FALSE(isProgramFolder(game));
    choose(Forced, game);
    refreshInstallState();
    EXPECT_TRUE(app.patchInstalled);
}

TEST_F(InstallRun, NotEnoughRoomShowsTheNeededSize) {
    archive(L"a.xp3", 10, 1);
    app.payload.files[0].size = app.payload.totalBytes = (int64_t)1 << 60;  // more than any volume
    choose(Forced, game);
    startInstall();
    EXPECT_EQ(app.installPhase, 0);
    EXPECT_EQ(app.sheetKey, "errNoSpace");
    EXPECT_FALSE(app.sheetArg.empty());
    EXPECT_GT(app.freeBytes, 0) << "the check refreshed the disk figures";
    EXPECT_TRUE(listFolder(game).empty());
}

TEST_F(InstallRun, UndeterminedProbeLetsTheCopyEngineReport) {
    archive(L"a.xp3", 10, 1);
    choose(Forced, game + L"\\vanished");
    EXPECT_EQ(probeWriteAccess(app.gamePath), -1);
    startInstall();
    EXPECT_EQ(app.installPhase, 1);
    pumpUntilIdle();
    EXPECT_EQ(app.sheetKey, "errGeneric");
    EXPECT_EQ(app.sheetArg, L"#3");  // path not found, from creating the temp file
}

TEST_F(InstallRun, WritableProbeLeavesNothingBehind) {
    EXPECT_EQ(probeWriteAccess(game), 1);
    EXPECT_EQ(probeWriteAccess(game), 1);
    EXPECT_TRUE(listFolder(game).empty());
}

// Starts a copy of this test program under the game's executable name.
HANDLE startFakeGame(const std::wstring& folder) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe = folder + L"\\" + gameExecutable;
    if (!CopyFileW(self, exe.c_str(), FALSE)) return nullptr;
    SetEnvironmentVariableW(L"VELNARI_CHILD_IDLE", L"60");
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + exe + L"\"";
    BOOL ok = CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"VELNARI_CHILD_IDLE", nullptr);
    if (!ok) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

TEST_F(InstallRun, RunningGameBlocksTheInstall) {
    archive(L"a.xp3", 10, 1);
    choose(Forced, game);
    EXPECT_FALSE(isGameRunning());
    std::wstring elsewhere = makeFolder(L"elsewhere", root);
    HANDLE fakeGame = startFakeGame(elsewhere);  // any folder: only the name counts
    ASSERT_NE(fakeGame, nullptr);
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = isGameRunning();
        if (!seen) Sleep(50);
    }
    EXPECT_TRUE(seen);
    startInstall();
    EXPECT_EQ(app.sheetKey, "errRunning");
    EXPECT_EQ(app.installPhase, 0);
    EXPECT_TRUE(listFolder(game).empty());
    TerminateProcess(fakeGame, 0);
    WaitForSingleObject(fakeGame, 10000);
    CloseHandle(fakeGame);
}

// The refusal the elevation seam reports. The seam has the system call's convention (stdcall on
// i686), which a lambda cannot take.
DWORD refusal;
BOOL WINAPI refuseElevation(SHELLEXECUTEINFOW*) {
    SetLastError(refusal);
    return FALSE;
}

// Declining the elevation prompt is the user's choice, not a refused folder.
TEST_F(InstallRun, RelaunchRefusalNamesItsCause) {
    const struct {
        DWORD code;
        const char* key;
    } cases[] = {{1223, "errUac"}, {ERROR_FILE_NOT_FOUND, "errAccess"}, {ERROR_ACCESS_DENIED, "errAccess"}};
    for (const auto& c : cases) {
        refusal = c.code;
        installSeams.shellExecuteEx = refuseElevation;
        app.activeSheet = NoSheet;
        app.sheetKey.clear();
        choose(Forced, game);
        startElevatedRelaunch();
        installSeams = InstallSeams{};
        EXPECT_EQ(app.activeSheet, ErrorSheet) << c.code;
        EXPECT_EQ(app.sheetKey, c.key) << c.code;
        EXPECT_TRUE(app.sheetArg.empty()) << c.code;
        std::vector<std::string> log = logMessages();
        EXPECT_NE(std::find(log.begin(), log.end(), "elevate refused " + std::to_string(c.code)), log.end()) << c.code;
    }
}

// The write-protected folder comes from tests/e2e/install_preflight.sh.
class ProtectedFolder : public InstallRun {
protected:
    std::wstring folder;
    void SetUp() override {
        InstallRun::SetUp();
        folder = envVar(L"VELNARI_READONLY_DIR");
        if (folder.empty()) GTEST_SKIP() << "needs VELNARI_READONLY_DIR";
        archive(L"a.xp3", 10, 1);
        choose(Forced, folder);
    }
};

TEST_F(ProtectedFolder, TestInstallAndElevatedRunsShowAccessDenied) {
    for (int mode = 0; mode < 2; ++mode) {
        options = Options{};
        if (mode == 0) options.testInstall = folder;
        else options.elevated = true;
        app.sheetKey.clear();
        startInstall();
        EXPECT_EQ(app.sheetKey, "errAccess");
        EXPECT_EQ(app.installPhase, 0);
    }
    for (const std::string& line : logMessages()) EXPECT_EQ(line.rfind("elevate", 0), std::string::npos) << line;
}

TEST_F(ProtectedFolder, NormalRunRelaunchesElevatedWithItsState) {
    std::wstring record = root + L"\\relaunch.txt";
    app.uiLanguage = Traditional;
    app.gamePath = folder + L"\\";
    SetEnvironmentVariableW(L"VELNARI_CHILD_RECORD", record.c_str());
    startInstall();
    SetEnvironmentVariableW(L"VELNARI_CHILD_RECORD", nullptr);
    EXPECT_EQ(app.installPhase, 0);
    EXPECT_EQ(app.activeSheet, NoSheet);
    for (int i = 0; i < 200 && !exists(record); ++i) Sleep(50);
    std::ifstream in(std::string(record.begin(), record.end()), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring line((const wchar_t*)bytes.data(), bytes.size() / sizeof(wchar_t));
    std::wstring expected = L"--elevated --lang tc --dir \"" + folder + L"\"";
    ASSERT_GE(line.size(), expected.size()) << "the relaunched copy did not start";
    EXPECT_EQ(line.substr(line.size() - expected.size()), expected);
    std::vector<std::string> log = logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "elevate: " + narrow(expected)), log.end());
}

// The worker stores its result and only then ends; the job it reads must outlive it. A poll
// that freed the job after a timed wait would pass every install above (their workers end
// at once), so here the thread lingers after its result, as a busy machine can make it.
std::atomic<bool> lingeringThreadEnded{false};

DWORD WINAPI lingerAfterResult(void* argument) {
    InstallJob* job = (InstallJob*)argument;
    job->result.store(InstallSucceeded, std::memory_order_release);
    Sleep(3000);
    job->bytesDone.store(job->totalBytes);  // still the job's memory
    lingeringThreadEnded = true;
    return 0;
}

TEST(InstallPollJoin, TheJobIsFreedOnlyAfterItsThreadHasEnded) {
    AppState saved = app;
    Options savedOptions = options;
    app = AppState{};
    options.testInstall = L"Z:\\unused";  // no full-bar pause: the poll joins at once
    InstallJob* job = new InstallJob();
    job->totalBytes = 10;
    app.installJob = job;
    app.installPhase = 1;
    job->thread = CreateThread(nullptr, 0, lingerAfterResult, job, 0, nullptr);
    ASSERT_NE(job->thread, nullptr);
    while (job->result.load() == InstallRunning) Sleep(1);
    InstallOutcome outcome = pollInstall();  // the full bar is shown first
    EXPECT_EQ(outcome.result, InstallRunning);
    outcome = pollInstall();
    EXPECT_EQ(outcome.result, InstallSucceeded);
    EXPECT_TRUE(lingeringThreadEnded) << "the job was freed while its thread still ran";
    EXPECT_EQ(app.installJob, nullptr);
    app = saved;
    options = savedOptions;
}

}  // namespace
