// The rebuild of an archive from the game's own copy and a delta the publisher's tool made
// (tests/harness/run_wine_test.sh makes the pair and the delta), and the check before it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "core/log.h"
#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_seams_win32.h"
#include "install/sha256.h"
#include "tests/win/file_fixture.h"
#include "tests/win/install_fixture.h"
#include "tests/win/unix_side.h"

using namespace filefix;

namespace {

// Exercises two steps of an install on real files: checkInstalledCopies, which compares the game's
// archive and the delta with the sizes and digests in the job, and writeDeltaTemp, which rebuilds
// the new archive into a temp that movePayloadTemp then puts in place. Each test builds a
// DeltaRig, skips without the fixture, spoils a file, a seam or the cancel flag, and compares the
// job's error key and counters and the files left in the game folder. The last test runs
// installWorker on a job of two files. The seams are global, so the tests that set them put the
// defaults back right after the call.
constexpr int64_t MiB = 1 << 20;

bool writeBytes(const std::wstring& path, const std::string& bytes) { return writeText(path, bytes); }

// A game folder holding the old archive, a source folder holding the delta, and a job that joins
// them. job.files holds a copy of file, so file stays as a clean template: tests hand it straight
// to writeDeltaTemp or copy it back into job.files before another check.
struct DeltaRig {
    std::wstring fixture, source, game;
    std::string oldBytes, newBytes, deltaBytes;
    InstallJob job;
    PayloadFile file;

    explicit DeltaRig(const wchar_t* name) {
        fixture = envVar(L"VELNARI_DELTA_DIR");
        // Without the variable the byte strings stay empty and no folder is made, so ready() is
        // false and the test skips.
        if (fixture.empty()) return;
        std::wstring root = makeFolder(name);
        source = makeFolder(L"src", root);
        game = makeFolder(L"game", root);
        job.target = game;
        oldBytes = readAll(fixture + L"\\old.xp3");
        newBytes = readAll(fixture + L"\\new.xp3");
        deltaBytes = readAll(fixture + L"\\new.delta");
        EXPECT_TRUE(writeBytes(inGame(L"data.xp3"), oldBytes));
        EXPECT_TRUE(writeBytes(source + L"\\data.xp3.delta", deltaBytes));
        file.fullPath = source + L"\\data.xp3.delta";
        file.name = L"data.xp3";
        // size and sha256 describe the rebuilt archive, not the delta at fullPath, which has its
        // own deltaSize and deltaSha256. The base fields are filled in too, so writeDeltaTemp can
        // run without a check before it.
        file.size = (int64_t)newBytes.size();
        file.sha256 = sha256OfBytes(newBytes);
        file.delta = true;
        file.deltaName = L"data.xp3.delta";
        file.deltaSize = (int64_t)deltaBytes.size();
        file.deltaSha256 = sha256OfBytes(deltaBytes);
        file.baseSize = (int64_t)oldBytes.size();
        file.baseSha256 = sha256OfBytes(oldBytes);
        // As the plan hands it to the check: one version with its delta, none chosen yet.
        file.whole = false;
        PayloadBase base;
        base.label = "1.1";
        base.size = file.baseSize;
        base.sha256 = file.baseSha256;
        base.deltaName = file.deltaName;
        base.deltaPath = file.fullPath;
        base.deltaSize = file.deltaSize;
        base.deltaSha256 = file.deltaSha256;
        file.bases = {base};
        job.targetVersion = "1.3";
        job.updates = {"1.1"};
        job.files = {file};
        job.totalBytes = file.size;
        job.writeTotalBytes = file.size;
    }
    // The check can leave the base open. Closing here also covers a test that ends early on a
    // failed ASSERT, so the next makeFolder of the same name can clear the file.
    ~DeltaRig() { closeJobFolder(job); }
    bool ready() const { return !fixture.empty() && !oldBytes.empty() && !newBytes.empty(); }
    std::wstring inGame(const std::wstring& name) const { return game + L"\\" + name; }
    bool oldIntact() const { return readAll(inGame(L"data.xp3")) == oldBytes; }
    bool noTemp() const {
        for (const std::wstring& n : listFolder(game))
            if (n.size() > 6 && n.compare(n.size() - 6, 6, L".hgtmp") == 0) return false;
        return true;
    }
};

// A macro, not a function, because GTEST_SKIP returns from the function it stands in; from a
// helper it would leave only the helper and the test would run on.
#define NEED_FIXTURE(rig) \
    if (!(rig).ready()) GTEST_SKIP() << "needs VELNARI_DELTA_DIR (tests/harness/run_wine_test.sh)"

// Writes through the seam that take a third less than asked, to show the rebuild continues them.
BOOL WINAPI shortWrite(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    // A request for 9 bytes writes 6 and still returns TRUE, so only the written count tells the
    // caller that 3 are left. Requests of 3 bytes or fewer go through whole.
    return WriteFile(file, data, count > 3 ? count - count / 3 : count, written, overlapped);
}

TEST(DeltaRebuild, RebuildsTheListedArchiveAndCountsItsBytes) {
    for (bool shortWrites : {false, true}) {
        SCOPED_TRACE(shortWrites ? "writes cut short" : "plain writes");
        DeltaRig rig(shortWrites ? L"delta-short-writes" : L"delta-plain");
        NEED_FIXTURE(rig);
        if (shortWrites) installSeams.writeFile = shortWrite;
        // 1000 stands for bytes already counted before this file; bytesDone must go on from there
        // rather than start at zero.
        bool written = writeDeltaTemp(rig.job, rig.file, 1000);
        // Reset before the first ASSERT, since a failed one returns at once and would leave the
        // short writes on for later tests.
        installSeams = InstallSeams{};
        ASSERT_TRUE(written) << rig.job.errorKey << " " << toUtf8(rig.job.errorDetail);
        EXPECT_EQ(rig.job.bytesDone.load(), 1000 + rig.file.size);
        // Until the move the game keeps its archive.
        EXPECT_TRUE(rig.oldIntact());
        ASSERT_TRUE(movePayloadTemp(rig.job, rig.file));
        EXPECT_TRUE(readAll(rig.inGame(L"data.xp3")) == rig.newBytes);
        EXPECT_TRUE(rig.noTemp());
    }
}

// What the seams do to the rebuild's writes: fail with a full disk after some data, or stand
// for the user's cancel once a few MiB are written.
struct WriteFault {
    // Static because a seam is a plain function pointer with no room for context. The count is set
    // to zero before each case, and cancel points into the rig of the case that uses it.
    static std::atomic<int64_t> written;
    static std::atomic<int32_t>* cancel;
    static BOOL WINAPI diskFull(HANDLE file, LPCVOID data, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
        // fetch_add gives the total before this write. With writes of 1 MiB, the first seven pass
        // (0 to 6 MiB before them) and the eighth fails.
        if (written.fetch_add(count) > 6 * MiB) {
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        return WriteFile(file, data, count, done, overlapped);
    }
    static BOOL WINAPI cancelLater(HANDLE file, LPCVOID data, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
        // The write itself still succeeds, so the rebuild can stop only by looking at the cancel
        // flag.
        if (written.fetch_add(count) > 4 * MiB) cancel->store(1);
        return WriteFile(file, data, count, done, overlapped);
    }
};
std::atomic<int64_t> WriteFault::written{0};
std::atomic<int32_t>* WriteFault::cancel = nullptr;

TEST(DeltaRebuild, WhatStopsARebuildLeavesTheOldArchiveAndNoTemp) {
    struct Case {
        const char* what;
        const char* key;
        const wchar_t* detail;
        // A plain function pointer, so the lambdas capture nothing and get the rig as their
        // argument.
        void (*spoil)(DeltaRig&);
    } cases[] = {
        {"the disk fills up", "errDiskFull", L"#112",
         [](DeltaRig&) { installSeams.writeFile = WriteFault::diskFull; }},
        {"a cancel", "cancel", L"",
         [](DeltaRig& rig) {
             WriteFault::cancel = &rig.job.cancel;
             installSeams.writeFile = WriteFault::cancelLater;
         }},
        {"a delta cut short", "errCorrupt", L"data.xp3.delta",
         [](DeltaRig& rig) {
             writeBytes(rig.file.fullPath, rig.deltaBytes.substr(0, rig.deltaBytes.size() / 2));
             // The expected size is cut along with the file: 1001 bytes give 500 in both. A
             // comparison of sizes therefore cannot catch this case.
             rig.file.deltaSize = (int64_t)rig.deltaBytes.size() / 2;
         }},
        {"a delta rebuilding other bytes", "errCorrupt", L"data.xp3.delta",
         [](DeltaRig& rig) {
             std::string damaged = rig.deltaBytes;
             // One flipped bit near the end keeps the length, so the delta still has its expected
             // size.
             damaged[damaged.size() - 100] ^= 0x40;
             writeBytes(rig.file.fullPath, damaged);
         }},
        {"a base that changed after its check", "errBase", L"data.xp3",
         [](DeltaRig& rig) { writeBytes(rig.inGame(L"data.xp3"), rig.oldBytes.substr(0, 1000)); }},
        {"a base that changed after its check, keeping its size", "errBase", L"data.xp3",
         [](DeltaRig& rig) {
             std::string other = rig.oldBytes;
             // XOR with a value other than zero changes each byte and keeps the length, so only
             // the content shows that the base is another.
             for (char& c : other) c ^= 0x5A;
             writeBytes(rig.inGame(L"data.xp3"), other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeltaRig rig(L"delta-faults");
        NEED_FIXTURE(rig);
        // Otherwise the cancel case would start with the total the full disk case left behind.
        WriteFault::written = 0;
        c.spoil(rig);
        // Taken after the spoiling, because the last two cases replace the archive themselves and
        // oldBytes would no longer match.
        const std::string before = readAll(rig.inGame(L"data.xp3"));
        bool written = writeDeltaTemp(rig.job, rig.file, 0);
        installSeams = InstallSeams{};
        EXPECT_FALSE(written);
        EXPECT_EQ(rig.job.errorKey, c.key);
        EXPECT_EQ(rig.job.errorDetail, c.detail);
        EXPECT_TRUE(readAll(rig.inGame(L"data.xp3")) == before);
        EXPECT_TRUE(rig.noTemp());
    }
}

TEST(DeltaRebuild, TheCheckFindsTheBaseTheCurrentArchiveAndTheWrongOne) {
    DeltaRig rig(L"delta-check");
    NEED_FIXTURE(rig);
    ASSERT_TRUE(checkInstalledCopies(rig.job)) << rig.job.errorKey;
    EXPECT_FALSE(rig.job.files[0].current);
    // The delta file and the base are read once each.
    EXPECT_EQ(rig.job.checkTotalBytes.load(), rig.file.deltaSize + rig.file.baseSize);
    EXPECT_EQ(rig.job.checkBytesDone.load(), rig.job.checkTotalBytes.load());
    EXPECT_EQ(rig.job.writeTotalBytes.load(), rig.file.size);
    // The base stays open from its check to its rebuild, and nobody may change it meanwhile.
    EXPECT_FALSE(writeBytes(rig.inGame(L"data.xp3"), rig.newBytes));
    EXPECT_TRUE(rig.oldIntact());
    closeJobFolder(rig.job);

    ASSERT_TRUE(writeBytes(rig.inGame(L"data.xp3"), rig.newBytes));
    // The check records its findings in job.files, so each round starts from a fresh copy of file.
    rig.job.files = {rig.file};
    ASSERT_TRUE(checkInstalledCopies(rig.job));
    EXPECT_TRUE(rig.job.files[0].current);
    EXPECT_EQ(rig.job.writeTotalBytes.load(), 0);
    closeJobFolder(rig.job);

    std::string other = rig.oldBytes;
    // One bit differs and the size is still that of 1.1, which makes the archive damaged rather
    // than unknown.
    other[12345] ^= 1;
    ASSERT_TRUE(writeBytes(rig.inGame(L"data.xp3"), other));
    rig.job.files = {rig.file};
    EXPECT_FALSE(checkInstalledCopies(rig.job));
    EXPECT_EQ(rig.job.errorKey, "errArchiveDamaged");
    // The detail joins the archive's name, the version its size matches and the version being
    // installed.
    EXPECT_EQ(rig.job.errorDetail, L"data.xp3|1.1|1.3");
    closeJobFolder(rig.job);
    // Of a size no version has, or not there at all.
    ASSERT_TRUE(writeBytes(rig.inGame(L"data.xp3"), other.substr(1)));
    rig.job.files = {rig.file};
    EXPECT_FALSE(checkInstalledCopies(rig.job));
    EXPECT_EQ(rig.job.errorKey, "errArchiveUnknown");
    closeJobFolder(rig.job);
    ASSERT_TRUE(DeleteFileW(rig.inGame(L"data.xp3").c_str()));
    rig.job.files = {rig.file};
    EXPECT_FALSE(checkInstalledCopies(rig.job));
    EXPECT_EQ(rig.job.errorKey, "errArchiveMissing");
    closeJobFolder(rig.job);

    ASSERT_TRUE(writeBytes(rig.inGame(L"data.xp3"), rig.oldBytes));
    std::string damaged = rig.deltaBytes;
    // The base is right again and the delta keeps its size, so the error has to come from the
    // delta's content and name that file.
    damaged[7] ^= 1;
    ASSERT_TRUE(writeBytes(rig.file.fullPath, damaged));
    rig.job.files = {rig.file};
    EXPECT_FALSE(checkInstalledCopies(rig.job));
    EXPECT_EQ(rig.job.errorKey, "errCorrupt");
    EXPECT_EQ(rig.job.errorDetail, L"data.xp3.delta");
    EXPECT_TRUE(rig.noTemp());
}

// A base that is a link to the right bytes elsewhere is not read through: the game folder holds
// no base, and the file the link leads to is left as it was.
TEST(DeltaRebuild, ABaseThatIsALinkIsNotTheBase) {
    if (!unixside::underWine()) GTEST_SKIP() << "plants its link from the Linux side of Wine";
    DeltaRig rig(L"delta-linked-base");
    NEED_FIXTURE(rig);
    const std::wstring elsewhere = makeFolder(L"elsewhere", rig.source + L"\\..");
    ASSERT_TRUE(writeBytes(elsewhere + L"\\old.xp3", rig.oldBytes));
    ASSERT_TRUE(DeleteFileW(rig.inGame(L"data.xp3").c_str()));
    ASSERT_TRUE(unixside::symlink(elsewhere + L"\\old.xp3", rig.inGame(L"data.xp3")));
    EXPECT_FALSE(checkInstalledCopies(rig.job));
    EXPECT_EQ(rig.job.errorKey, "errArchiveMissing");
    EXPECT_EQ(rig.job.errorDetail, L"data.xp3|1.1|1.3");
    closeJobFolder(rig.job);
    // Cleared so that the key tested next can only come from the rebuild, which must refuse the
    // link on its own.
    rig.job.errorKey.clear();
    EXPECT_FALSE(writeDeltaTemp(rig.job, rig.file, 0));
    EXPECT_EQ(rig.job.errorKey, "errBase");
    EXPECT_TRUE(readAll(elsewhere + L"\\old.xp3") == rig.oldBytes);
    EXPECT_TRUE(rig.noTemp());
    // rm removes the link itself and not the file it leads to.
    ASSERT_TRUE(unixside::run("rm " + unixside::quoted(rig.inGame(L"data.xp3"))));
}

TEST(DeltaRebuild, ACancelDuringTheCheckEndsItAtOnce) {
    DeltaRig rig(L"delta-check-cancel");
    NEED_FIXTURE(rig);
    rig.job.cancel = 1;
    EXPECT_FALSE(checkInstalledCopies(rig.job));
    EXPECT_EQ(rig.job.errorKey, "cancel");
    // Stopped after its first chunk, not after reading everything.
    EXPECT_LE(rig.job.checkBytesDone.load(), 2 * 2 * MiB);
    EXPECT_TRUE(rig.oldIntact());
}

// The whole worker: a refused base stops it before anything is written.
TEST(DeltaRebuild, AWrongBaseRefusesTheWholeInstallBeforeAnyWrite) {
    DeltaRig rig(L"delta-worker");
    NEED_FIXTURE(rig);
    ASSERT_TRUE(writePattern(rig.source + L"\\patch1.xp3", 3 * MiB, 7));
    PayloadFile whole;
    whole.fullPath = rig.source + L"\\patch1.xp3";
    whole.name = L"patch1.xp3";
    whole.size = 3 * MiB;
    // Size and seed both differ from the 1 MiB copy in the game to the 3 MiB one in the source, so
    // holdsPattern below would notice a replaced file.
    ASSERT_TRUE(writePattern(rig.inGame(L"patch1.xp3"), MiB, 8));
    std::string other = rig.oldBytes;
    other[0] ^= 1;
    ASSERT_TRUE(writeBytes(rig.inGame(L"data.xp3"), other));
    // The good file comes first: a worker that checked and wrote one file at a time would have
    // replaced patch1.xp3 before reaching the bad archive.
    rig.job.files = {whole, rig.file};
    installWorker(rig.job);
    EXPECT_EQ(rig.job.result.load(), InstallFailed);
    EXPECT_EQ(rig.job.errorKey, "errArchiveDamaged");
    EXPECT_EQ(rig.job.bytesDone.load(), 0);
    EXPECT_TRUE(holdsPattern(rig.inGame(L"patch1.xp3"), MiB, 8));
    EXPECT_TRUE(readAll(rig.inGame(L"data.xp3")) == other);
    EXPECT_TRUE(rig.noTemp());
}

}  // namespace
