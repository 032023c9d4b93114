// What another user of the machine can do to a game folder every user may write, while the
// installer (perhaps with administrator rights) installs into it: links planted at a temp's name
// before and during the install, the folder swapped for a link to another one during the check,
// an archive that is a link to a read-only file elsewhere, a temp tampered with between its hash
// and its move. Whatever comes of the install, every file outside the game folder stays as it
// was, and each of the game's archives is the old one or the new one, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/install_flow.h"
#include "core/app_state.h"
#include "core/log.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_seams_win32.h"
#include "tests/win/file_fixture.h"
#include "tests/win/install_fixture.h"
#include "tests/win/unix_side.h"

using namespace filefix;

namespace {

constexpr int64_t MiB = 1 << 20;

// Every file of a folder (not below it): its attributes and bytes.
struct FileState {
    DWORD attributes = 0;
    std::string bytes;
    bool operator==(const FileState& o) const { return attributes == o.attributes && bytes == o.bytes; }
};
std::map<std::wstring, FileState> snapshot(const std::wstring& folder) {
    std::map<std::wstring, FileState> files;
    for (const std::wstring& name : listFolder(folder)) {
        const std::wstring path = folder + L"\\" + name;
        files[name] = {GetFileAttributesW(path.c_str()), readAll(path)};
    }
    return files;
}

bool isPlainFile(const std::wstring& path) { return unixside::run("test -f " + unixside::quoted(path) + " && test ! -L " + unixside::quoted(path)); }

class HeldGameFolder : public InstallFolders {
protected:
    std::wstring outside;

    void SetUp() override {
        InstallFolders::SetUp();
        if (!unixside::underWine()) GTEST_SKIP() << "plants its links from the Linux side of Wine";
        outside = makeFolder(L"outside", root);
        ASSERT_TRUE(writePattern(outside + L"\\victim.xp3", 512 * 1024, 30));
        ASSERT_TRUE(writeText(outside + L"\\notes.txt", "another user's file\n"));
        ASSERT_TRUE(writePattern(game + L"\\Velnari.exe", 100, 1));
    }
    void TearDown() override {
        installSeams = InstallSeams{};
        InstallFolders::TearDown();
    }
    std::wstring inGame(const std::wstring& name) const { return game + L"\\" + name; }
    void pumpUntilIdle(double timeout = 120) {
        double end = now() + timeout;
        while (app.installPhase == 1 && now() < end) {
            app.frameTime = now();
            followInstall();
            Sleep(2);
        }
        ASSERT_EQ(app.installPhase, 0) << "install did not end";
    }
    bool logged(const std::string& start) {
        for (const std::string& line : logMessages())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }
    void install(const std::wstring& folder) {
        app.locationState = Forced;
        app.gamePath = folder;
        startInstall();
        pumpUntilIdle();
    }
    // A SHA256SUMS for the patch's archives, so that each is hashed on its way.
    void listDigests() {
        std::string list;
        for (const PayloadFile& f : app.payload.files)
            list += hexOf(sha256OfBytes(readAll(f.fullPath))) + "  " + toUtf8(f.name) + "\n";
        ASSERT_TRUE(writeText(source + L"\\SHA256SUMS", list));
        app.selfDir = source;
    }
};

// A link at the temp's name, put there before the install started (what the check before it
// finds and must not remove through) or once that check had removed the leftovers (what the
// temp's creation finds and must not write through). Neither is followed: the install fails with
// the old archive in place and the file the link leads to as it was.
struct Planting {
    static std::wstring at, target;
    static bool hard, planted;
    static bool plant() {
        planted = hard ? CreateHardLinkW(at.c_str(), target.c_str(), nullptr) != FALSE : unixside::symlink(target, at);
        return planted;
    }
    static void beforeTemp(const std::wstring& temp) {
        if (!planted && CompareStringOrdinal(temp.c_str(), -1, at.c_str(), -1, TRUE) == CSTR_EQUAL) plant();
    }
};
std::wstring Planting::at, Planting::target;
bool Planting::hard = false, Planting::planted = false;

TEST_F(HeldGameFolder, ALinkAtTheTempsNameIsNeitherFollowedNorRemoved) {
    const struct {
        const char* what;
        bool hard;
        bool duringInstall;
    } cases[] = {
        {"a symbolic link, planted before the start", false, false},
        {"a hard link, planted before the start", true, false},
        {"a symbolic link, planted once the leftovers were removed", false, true},
        {"a hard link, planted once the leftovers were removed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.payload = Payload{};
        archive(L"data.xp3", 3 * MiB, 10);
        ASSERT_TRUE(writePattern(inGame(L"data.xp3"), MiB, 20));
        const auto before = snapshot(outside);
        Planting::at = inGame(L"data.xp3.hgtmp");
        Planting::target = outside + L"\\victim.xp3";
        Planting::hard = c.hard;
        Planting::planted = false;
        if (c.duringInstall)
            installSeams.beforeTemp = Planting::beforeTemp;
        else
            ASSERT_TRUE(Planting::plant());
        install(game);
        installSeams = InstallSeams{};
        EXPECT_TRUE(Planting::planted);
        EXPECT_EQ(app.activeSheet, ErrorSheet);
        EXPECT_EQ(app.sheetKey, "errGeneric") << app.sheetKey;
        EXPECT_TRUE(snapshot(outside) == before) << "a file outside the game folder changed";
        EXPECT_TRUE(holdsPattern(inGame(L"data.xp3"), MiB, 20)) << "the old archive changed";
        if (!c.duringInstall) EXPECT_TRUE(logged("leftover kept: " + toUtf8(Planting::at)));
        EXPECT_FALSE(logged("installed "));
        // The link goes the way it came: removing it through Windows would remove its target.
        ASSERT_TRUE(unixside::run("rm -f " + unixside::quoted(Planting::at)));
        closeSheet();
        DeleteFileW(logPath.c_str());
    }
}

// The folder is swapped for a link to another game folder while the game's archive is being
// checked. The install goes on in the folder it holds, or fails; nothing is written into the
// other one, not even for a while, and the game's archive is the old or the new one.
struct Watching {
    static std::wstring folder;
    static size_t most;
    static void afterFlush(HANDLE) { most = std::max(most, listFolder(folder).size()); }
};
std::wstring Watching::folder;
size_t Watching::most = 0;

TEST_F(HeldGameFolder, AFolderSwappedDuringTheCheckGetsNothingWrittenElsewhere) {
    archive(L"data.xp3", 96 * MiB, 41);
    listDigests();
    // Of the new archive's size: the check reads it whole to see whether it is current already.
    ASSERT_TRUE(writePattern(inGame(L"data.xp3"), 96 * MiB, 40));
    const std::wstring elsewhere = makeFolder(L"elsewhere", root), moved = root + L"\\game.real";
    ASSERT_TRUE(writePattern(elsewhere + L"\\Velnari.exe", 100, 2));
    ASSERT_TRUE(writePattern(elsewhere + L"\\data.xp3", 96 * MiB, 42));
    const auto elsewhereBefore = snapshot(elsewhere), outsideBefore = snapshot(outside);
    Watching::folder = elsewhere;
    Watching::most = 0;
    installSeams.afterFlush = Watching::afterFlush;

    app.locationState = Forced;
    app.gamePath = game;
    startInstall();
    ASSERT_NE(app.installJob, nullptr);
    while (app.installJob->phase.load() == InstallChecking && app.installJob->checkBytesDone.load() == 0 &&
           app.installJob->result.load() == InstallRunning)
        Sleep(1);
    const bool duringCheck = app.installJob->phase.load() == InstallChecking;
    ASSERT_TRUE(unixside::run("mv " + unixside::quoted(game) + " " + unixside::quoted(moved) + " && ln -s " +
                              unixside::quoted(elsewhere) + " " + unixside::quoted(game)));
    pumpUntilIdle();
    std::cout << (duringCheck ? "swapped during the check; " : "swapped after the check; ")
              << (app.activeSheet == DoneSheet ? "the install went on in the folder it held\n" : "the install failed: " + app.sheetKey + "\n");

    EXPECT_TRUE(snapshot(elsewhere) == elsewhereBefore) << "the other folder changed";
    EXPECT_LE(Watching::most, 2u) << "a temp was written in the other folder";
    EXPECT_TRUE(snapshot(outside) == outsideBefore);
    EXPECT_TRUE(holdsPattern(moved + L"\\data.xp3", 96 * MiB, 40) || holdsPattern(moved + L"\\data.xp3", 96 * MiB, 41))
        << "the game's archive is neither the old nor the new one";
    EXPECT_TRUE(duringCheck) << "the check was over before the folder could be swapped";
    ASSERT_TRUE(unixside::run("rm " + unixside::quoted(game) + " && mv " + unixside::quoted(moved) + " " +
                              unixside::quoted(game)));
}

// data.xp3 is a link to a read-only file elsewhere. The link itself is replaced by the new
// archive; the file it led to keeps its bytes and its read-only attribute.
TEST_F(HeldGameFolder, AnArchiveThatIsALinkIsReplacedItself) {
    archive(L"data.xp3", 3 * MiB + 7, 50);
    const std::wstring kept = outside + L"\\kept.xp3";
    ASSERT_TRUE(writePattern(kept, 2 * MiB, 51));
    ASSERT_TRUE(SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(unixside::symlink(kept, inGame(L"data.xp3")));
    const auto before = snapshot(outside);
    install(game);
    EXPECT_EQ(app.activeSheet, DoneSheet) << app.sheetKey;
    EXPECT_TRUE(holdsPattern(inGame(L"data.xp3"), 3 * MiB + 7, 50));
    EXPECT_TRUE(isPlainFile(inGame(L"data.xp3"))) << "the new archive is not a file of its own";
    EXPECT_TRUE(snapshot(outside) == before) << "the link's target changed";
    EXPECT_TRUE(GetFileAttributesW(kept.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Between the temp's hash and its move, another program tries to write it, to replace it with
// a file of its own, to rename it away or to delete it. Each is refused while the install holds
// the temp, and what replaces the archive is what was hashed.
struct Tampering {
    static std::wstring decoy, stolen;
    static std::vector<std::string> succeeded;
    static int tries;
    static void beforeMove(const std::wstring& temp) {
        ++tries;
        HANDLE write = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        if (write != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            WriteFile(write, "tampered", 8, &n, nullptr);
            CloseHandle(write);
            succeeded.push_back("opened for writing");
        }
        HANDLE remove = CreateFileW(temp.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (remove != INVALID_HANDLE_VALUE) {
            CloseHandle(remove);
            succeeded.push_back("opened for deletion");
        }
        if (MoveFileExW(decoy.c_str(), temp.c_str(), MOVEFILE_REPLACE_EXISTING)) succeeded.push_back("replaced");
        if (MoveFileExW(temp.c_str(), stolen.c_str(), 0)) succeeded.push_back("renamed away");
        if (DeleteFileW(temp.c_str())) succeeded.push_back("deleted");
    }
};
std::wstring Tampering::decoy, Tampering::stolen;
std::vector<std::string> Tampering::succeeded;
int Tampering::tries = 0;

TEST_F(HeldGameFolder, ATempCannotBeChangedBetweenItsHashAndItsMove) {
    archive(L"data.xp3", 5 * MiB + 3, 60);
    archive(L"patch1.xp3", MiB, 61);
    listDigests();
    ASSERT_TRUE(writePattern(inGame(L"data.xp3"), MiB, 62));
    Tampering::decoy = outside + L"\\decoy.xp3";
    Tampering::stolen = outside + L"\\stolen.xp3";
    ASSERT_TRUE(writePattern(Tampering::decoy, 5 * MiB + 3, 63));
    Tampering::succeeded.clear();
    Tampering::tries = 0;
    const auto before = snapshot(outside);
    installSeams.beforeMove = Tampering::beforeMove;
    install(game);
    installSeams = InstallSeams{};
    EXPECT_EQ(Tampering::tries, 2);
    for (const std::string& what : Tampering::succeeded) ADD_FAILURE() << "the temp could be " << what;
    EXPECT_EQ(app.activeSheet, DoneSheet) << app.sheetKey;
    EXPECT_TRUE(holdsPattern(inGame(L"data.xp3"), 5 * MiB + 3, 60));
    EXPECT_TRUE(holdsPattern(inGame(L"patch1.xp3"), MiB, 61));
    EXPECT_TRUE(snapshot(outside) == before);
}

}  // namespace
