#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_seams_win32.h"
#include "tests/win/file_fixture.h"

using namespace filefix;

namespace {

constexpr int64_t MiB = 1 << 20;

struct CopyRig {
    std::wstring source, game;
    InstallJob job;
    explicit CopyRig(const wchar_t* name) {
        std::wstring root = makeFolder(name);
        source = makeFolder(L"src", root);
        game = makeFolder(L"game", root);
        job.target = game;
    }
    ~CopyRig() { closeJobFolder(job); }
    PayloadFile archive(const wchar_t* name, int64_t size, uint32_t seed) {
        PayloadFile f{source + L"\\" + name, name, size};
        EXPECT_TRUE(writePattern(f.fullPath, size, seed));
        return f;
    }
    std::wstring inGame(const std::wstring& name) const { return game + L"\\" + name; }
    bool noTemp() const {
        for (const std::wstring& n : listFolder(game))
            if (n.size() > 6 && n.compare(n.size() - 6, 6, L".hgtmp") == 0) return false;
        return true;
    }
};

TEST(CopyEngine, CopiesByteIdenticalAcrossChunkBoundaries) {
    CopyRig rig(L"copy-sizes");
    const int64_t sizes[] = {1, 4096, 2 * MiB - 1, 2 * MiB + 1, 8 * MiB - 1, 8 * MiB, 8 * MiB + 1, 3 * 8 * MiB + 12345};
    uint32_t seed = 1;
    int64_t before = 1000;
    for (int64_t size : sizes) {
        std::wstring name = L"a" + std::to_wstring(size) + L".xp3";
        PayloadFile f = rig.archive(name.c_str(), size, seed);
        ASSERT_TRUE(writePattern(rig.inGame(name), 777, 99));  // an old archive to replace
        ASSERT_TRUE(copyPayloadFile(rig.job, f, before)) << size << " " << rig.job.errorKey;
        EXPECT_TRUE(holdsPattern(rig.inGame(name), size, seed)) << size;
        EXPECT_TRUE(holdsPattern(f.fullPath, size, seed)) << "source untouched";
        EXPECT_EQ(rig.job.bytesDone.load(), before + size);
        EXPECT_TRUE(rig.job.errorKey.empty());
        before += size;
        ++seed;
    }
    EXPECT_TRUE(rig.noTemp());
}

TEST(CopyEngine, NewTargetAndLeftoverTempAreHandled) {
    CopyRig rig(L"copy-leftover");
    PayloadFile f = rig.archive(L"data.xp3", 3 * MiB, 7);
    // A longer temp file from an interrupted run: overwritten, not appended to.
    ASSERT_TRUE(writePattern(rig.inGame(L"data.xp3.hgtmp"), 20 * MiB, 3));
    ASSERT_TRUE(copyPayloadFile(rig.job, f, 0)) << rig.job.errorKey;
    EXPECT_TRUE(holdsPattern(rig.inGame(L"data.xp3"), 3 * MiB, 7));
    EXPECT_TRUE(rig.noTemp());
}

TEST(CopyEngine, ReadOnlyOldArchiveIsReplacedAndNewOneIsWritable) {
    CopyRig rig(L"copy-readonly");
    PayloadFile f = rig.archive(L"patch.xp3", 2 * MiB, 11);
    std::wstring dest = rig.inGame(L"patch.xp3");
    ASSERT_TRUE(writePattern(dest, 5000, 12));
    ASSERT_TRUE(SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(copyPayloadFile(rig.job, f, 0)) << rig.job.errorKey << " " << std::string(rig.job.errorDetail.begin(), rig.job.errorDetail.end());
    EXPECT_TRUE(holdsPattern(dest, 2 * MiB, 11));
    EXPECT_FALSE(GetFileAttributesW(dest.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(CopyEngine, SameFileIsRefusedBeforeAnythingIsWritten) {
    CopyRig rig(L"copy-same");
    PayloadFile f = rig.archive(L"Data.xp3", MiB, 5);
    const std::wstring targets[] = {rig.source, rig.source + L"\\.", rig.source + L"\\..\\src"};
    for (const std::wstring& target : targets) {
        closeJobFolder(rig.job);
        rig.job.target = target;
        f.name = L"DATA.XP3";  // letter case does not matter
        EXPECT_FALSE(copyPayloadFile(rig.job, f, 0));
        EXPECT_EQ(rig.job.errorKey, "errSameDir");
        EXPECT_TRUE(rig.job.errorDetail.empty());
    }
    EXPECT_TRUE(holdsPattern(f.fullPath, MiB, 5));
    EXPECT_EQ(listFolder(rig.source).size(), 1u);
}

TEST(CopyEngine, SourceProblemsAreReadErrorsAndLeaveTheOldArchive) {
    CopyRig rig(L"copy-source");
    PayloadFile good = rig.archive(L"x.xp3", 9 * MiB, 21);
    ASSERT_TRUE(writePattern(rig.inGame(L"x.xp3"), 4 * MiB, 22));
    const struct {
        const wchar_t* why;
        PayloadFile file;
    } cases[] = {
        {L"missing", {rig.source + L"\\gone.xp3", L"x.xp3", 100}},
        {L"shrank since the scan", {good.fullPath, L"x.xp3", good.size + 1}},
        {L"grew since the scan", {good.fullPath, L"x.xp3", good.size - 8 * MiB}},
        {L"is a folder", {rig.source, L"x.xp3", 100}},
    };
    for (const auto& c : cases) {
        rig.job.errorKey.clear();
        EXPECT_FALSE(copyPayloadFile(rig.job, c.file, 0)) << c.why;
        EXPECT_EQ(rig.job.errorKey, "errRead");
        EXPECT_EQ(rig.job.errorDetail, c.file.fullPath);
        EXPECT_TRUE(holdsPattern(rig.inGame(L"x.xp3"), 4 * MiB, 22)) << c.why;
        EXPECT_TRUE(rig.noTemp()) << c.why;
    }
}

// Files of one repeated letter, whose SHA-256 is published (FIPS 180-2's million a's) or was
// taken with sha256sum, so the digests do not come from the code under test.
bool writeLetters(const std::wstring& path, int64_t size) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::string block(1 << 20, 'a');
    bool ok = true;
    for (int64_t done = 0; ok && done < size;) {
        DWORD n = (DWORD)std::min<int64_t>((int64_t)block.size(), size - done);
        DWORD written = 0;
        ok = WriteFile(f, block.data(), n, &written, nullptr) && written == n;
        done += n;
    }
    CloseHandle(f);
    return ok;
}

std::string digestOf(const char* hex) {
    std::string out;
    for (int i = 0; i < 64; i += 2) out += (char)std::stoi(std::string(hex + i, 2), nullptr, 16);
    return out;
}

TEST(CopyEngine, ListedDigestIsComparedBeforeTheMove) {
    CopyRig rig(L"copy-digest");
    const struct {
        int64_t size;
        const char* hex;
    } cases[] = {
        {1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {8 * MiB + 1, "c92697f4cc3b569dff3d484285d22487e523d4b439ae7c9a6747dc258e35b275"},  // a last piece of 1 byte
        {3 * 8 * MiB, "c38d2e95982aef0a387477869ed79d2df511f8ce81ccc516128e40e6371240c9"},
    };
    const std::wstring dest = rig.inGame(L"data.xp3");
    for (const auto& c : cases) {
        PayloadFile f{rig.source + L"\\data.xp3", L"data.xp3", c.size, digestOf(c.hex)};
        ASSERT_TRUE(writeLetters(f.fullPath, c.size));

        // One bit off in the list: the temp file goes, the old archive stays as it was.
        ASSERT_TRUE(writePattern(dest, 5000, 41));
        PayloadFile damaged = f;
        damaged.sha256[17] = (char)(damaged.sha256[17] ^ 0x10);
        rig.job.errorKey.clear();
        EXPECT_FALSE(copyPayloadFile(rig.job, damaged, 0)) << c.size;
        EXPECT_EQ(rig.job.errorKey, "errCorrupt") << c.size;
        EXPECT_EQ(rig.job.errorDetail, L"data.xp3");
        EXPECT_TRUE(holdsPattern(dest, 5000, 41)) << c.size;
        EXPECT_TRUE(rig.noTemp()) << c.size;

        rig.job.errorKey.clear();
        ASSERT_TRUE(copyPayloadFile(rig.job, f, 0)) << c.size << " " << rig.job.errorKey;
        EXPECT_EQ(sizeOf(dest), c.size);
        EXPECT_TRUE(rig.noTemp()) << c.size;
    }
}

TEST(CopyEngine, TargetHeldOpenFailsAtTheMoveAsInUse) {
    CopyRig rig(L"copy-inuse");
    PayloadFile f = rig.archive(L"data.xp3", 10 * MiB, 31);
    std::wstring dest = rig.inGame(L"data.xp3");
    ASSERT_TRUE(writePattern(dest, 3 * MiB, 32));
    HANDLE held = CreateFileW(dest.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(copyPayloadFile(rig.job, f, 0));
    EXPECT_EQ(rig.job.errorKey, "errInUse");
    EXPECT_TRUE(rig.job.errorDetail == L"#5" || rig.job.errorDetail == L"#32") << rig.job.errorDetail.size();
    EXPECT_TRUE(rig.noTemp());
    CloseHandle(held);
    EXPECT_TRUE(holdsPattern(dest, 3 * MiB, 32));
}

TEST(CopyEngine, CancelStopsAfterTheCurrentChunk) {
    CopyRig rig(L"copy-cancel");
    PayloadFile f = rig.archive(L"big.xp3", 40 * MiB, 41);
    std::wstring dest = rig.inGame(L"big.xp3");
    ASSERT_TRUE(writePattern(dest, MiB, 42));
    rig.job.cancel = 1;
    EXPECT_FALSE(copyPayloadFile(rig.job, f, 100));
    EXPECT_EQ(rig.job.errorKey, "cancel");
    EXPECT_TRUE(rig.job.errorDetail.empty());
    EXPECT_EQ(rig.job.bytesDone.load(), 100 + 2 * MiB);  // one chunk, then the check
    EXPECT_TRUE(holdsPattern(dest, MiB, 42));
    EXPECT_TRUE(rig.noTemp());
}

// A source that delivers only what the test hands it: a named pipe. The copy is looked at
// while it waits for more data.
struct PipeSource {
    std::wstring path;
    HANDLE server = INVALID_HANDLE_VALUE;
    explicit PipeSource(const wchar_t* name) {
        path = L"\\\\.\\pipe\\velnari-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
        server = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, (DWORD)MiB, 0,
                                  0, nullptr);
    }
    ~PipeSource() { end(); }
    bool connect() { return ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED; }
    bool send(int64_t offset, int64_t count, uint32_t seed) {
        std::vector<uint8_t> block((size_t)count);
        for (int64_t i = 0; i < count; ++i) block[(size_t)i] = patternByte(seed, offset + i);
        DWORD written = 0;
        return WriteFile(server, block.data(), (DWORD)count, &written, nullptr) && written == count;
    }
    void end() {
        if (server == INVALID_HANDLE_VALUE) return;
        DisconnectNamedPipe(server);
        CloseHandle(server);
        server = INVALID_HANDLE_VALUE;
    }
};

struct CopyCall {
    InstallJob* job;
    PayloadFile file;
    bool result = true;
};

DWORD WINAPI runCopy(void* parameter) {
    CopyCall& call = *(CopyCall*)parameter;
    call.result = copyPayloadFile(*call.job, call.file, 0);
    return 0;
}

template <typename Ready>
bool waitFor(Ready ready, DWORD milliseconds = 20000) {
    for (DWORD waited = 0; waited < milliseconds; waited += 10) {
        if (ready()) return true;
        Sleep(10);
    }
    return ready();
}

TEST(CopyEngine, TempFileHasTheFullLengthBeforeTheDataArrivesAndASourceCutShortLeavesNothing) {
    CopyRig rig(L"copy-slow-source");
    const int64_t size = 40 * MiB;
    std::wstring dest = rig.inGame(L"data.xp3"), temp = dest + L".hgtmp";
    ASSERT_TRUE(writePattern(dest, 3 * MiB, 72));
    PipeSource pipe(L"reserve");
    ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
    CopyCall call{&rig.job, {pipe.path, L"data.xp3", size}};
    HANDLE copier = CreateThread(nullptr, 0, runCopy, &call, 0, nullptr);
    ASSERT_NE(copier, nullptr);
    ASSERT_TRUE(pipe.connect());

    // Pieces go in until the copy reports progress: then data is in the temp file and the
    // copy waits for more. (A read from a pipe may end only once its buffer is full, as under
    // Wine, or with whatever has arrived, as on Windows.)
    int64_t sent = 0;
    while (rig.job.bytesDone.load() == 0 && sent < size / 2) {
        ASSERT_TRUE(pipe.send(sent, MiB, 71));
        sent += MiB;
        waitFor([&] { return rig.job.bytesDone.load() > 0; }, 100);
    }
    ASSERT_GT(rig.job.bytesDone.load(), 0) << "no progress after " << sent << " bytes";
    ASSERT_TRUE(exists(temp));
    EXPECT_EQ(sizeOf(temp), size) << "the final length is reserved before the data is written";
    EXPECT_TRUE(holdsPattern(dest, 3 * MiB, 72)) << "the old archive is untouched during the copy";

    // The source ends 38 MiB early.
    pipe.end();
    EXPECT_EQ(WaitForSingleObject(copier, 20000), WAIT_OBJECT_0);
    CloseHandle(copier);
    EXPECT_FALSE(call.result);
    EXPECT_EQ(rig.job.errorKey, "errRead");
    EXPECT_EQ(rig.job.errorDetail, pipe.path);
    EXPECT_TRUE(holdsPattern(dest, 3 * MiB, 72));
    EXPECT_TRUE(rig.noTemp());
}

// A source that stops delivering (a dropped network share, a failing stick) does not hold a
// cancel: the copy ends within two seconds, with the old archive as it was and no temp file,
// whether the stall comes at the very first read or in the middle.
TEST(CopyEngine, CancelEndsACopyWhoseSourceHasStalled) {
    for (int64_t sentBeforeStall : {(int64_t)0, 6 * MiB}) {
        SCOPED_TRACE(sentBeforeStall);
        CopyRig rig(sentBeforeStall ? L"copy-stall-middle" : L"copy-stall-start");
        std::wstring dest = rig.inGame(L"data.xp3");
        ASSERT_TRUE(writePattern(dest, 3 * MiB, 72));
        PipeSource pipe(sentBeforeStall ? L"stall-middle" : L"stall-start");
        ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
        CopyCall call{&rig.job, {pipe.path, L"data.xp3", 40 * MiB}};
        HANDLE copier = CreateThread(nullptr, 0, runCopy, &call, 0, nullptr);
        ASSERT_NE(copier, nullptr);
        ASSERT_TRUE(pipe.connect());
        for (int64_t sent = 0; sent < sentBeforeStall; sent += MiB) ASSERT_TRUE(pipe.send(sent, MiB, 71));
        if (sentBeforeStall) EXPECT_TRUE(waitFor([&] { return rig.job.bytesDone.load() > 0; }));
        Sleep(300);  // the reader is now waiting for data that does not come

        const ULONGLONG cancelled = GetTickCount64();
        rig.job.cancel.exchange(1);
        const DWORD waited = WaitForSingleObject(copier, 2000);
        const ULONGLONG took = GetTickCount64() - cancelled;
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "the copy was still waiting for its source 2 s after the cancel";
        if (waited != WAIT_OBJECT_0) {
            pipe.end();
            WaitForSingleObject(copier, 20000);
        }
        CloseHandle(copier);
        EXPECT_LE(took, 2000u);
        EXPECT_FALSE(call.result);
        EXPECT_EQ(rig.job.errorKey, "cancel");
        EXPECT_TRUE(holdsPattern(dest, 3 * MiB, 72));
        EXPECT_TRUE(rig.noTemp());
    }
}

// The last flush of an archive can take long on a slow disk; a cancel that comes during it is
// looked at before the move, so the old archive stays and the archive is reported cancelled.
TEST(CopyEngine, CancelDuringTheFinalFlushKeepsTheOldArchive) {
    CopyRig rig(L"copy-cancel-flush");
    PayloadFile f = rig.archive(L"data.xp3", 5 * MiB + 3, 81);
    std::wstring dest = rig.inGame(L"data.xp3");
    ASSERT_TRUE(writePattern(dest, 2 * MiB, 82));
    static InstallJob* job;
    job = &rig.job;
    installSeams.afterFlush = [](HANDLE) { job->cancel.exchange(1); };
    const bool copied = copyPayloadFile(rig.job, f, 0);
    installSeams.afterFlush = nullptr;
    EXPECT_FALSE(copied);
    EXPECT_EQ(rig.job.errorKey, "cancel");
    EXPECT_TRUE(holdsPattern(dest, 2 * MiB, 82));
    EXPECT_TRUE(rig.noTemp());
}

// A flush in the middle of an archive takes as long as the disk does (seconds on a slow one); a
// cancel that comes meanwhile does not wait for it. Here the flush is held until the test lets it
// go: the copy must end while it is still held, leave it to finish on its own, and keep the old
// archive; the temp file goes once the flush has returned.
struct HeldFlush {
    static InstallJob* job;
    static HANDLE started, release;
    static int64_t written;
    static BOOL WINAPI flush(HANDLE file) {
        job->cancel.exchange(1);
        SetEvent(started);
        WaitForSingleObject(release, 30000);
        return FlushFileBuffers(file);
    }
    // The copy starts its first flush once 32 MiB are written; what follows waits until that flush
    // has begun, so the cancel is seen with the flush under way, not at the end of the archive.
    static BOOL WINAPI write(HANDLE file, LPCVOID data, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
        if (written >= 32 * MiB) WaitForSingleObject(started, 30000);
        written += count;
        return WriteFile(file, data, count, done, overlapped);
    }
};
InstallJob* HeldFlush::job = nullptr;
HANDLE HeldFlush::started = nullptr;
HANDLE HeldFlush::release = nullptr;
int64_t HeldFlush::written = 0;

TEST(CopyEngine, CancelDoesNotWaitForAFlushUnderWay) {
    CopyRig rig(L"copy-cancel-held-flush");
    PayloadFile f = rig.archive(L"data.xp3", 40 * MiB, 85);
    std::wstring dest = rig.inGame(L"data.xp3");
    ASSERT_TRUE(writePattern(dest, 2 * MiB, 86));
    HeldFlush::job = &rig.job;
    HeldFlush::written = 0;
    HeldFlush::started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HeldFlush::release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    installSeams.flushFileBuffers = HeldFlush::flush;
    installSeams.writeFile = HeldFlush::write;
    CopyCall call{&rig.job, f};
    HANDLE copier = CreateThread(nullptr, 0, runCopy, &call, 0, nullptr);
    ASSERT_NE(copier, nullptr);
    EXPECT_EQ(WaitForSingleObject(HeldFlush::started, 20000), WAIT_OBJECT_0) << "no flush during the copy";
    EXPECT_EQ(WaitForSingleObject(copier, 5000), WAIT_OBJECT_0) << "the cancelled copy waited for the flush";
    SetEvent(HeldFlush::release);
    WaitForSingleObject(copier, 30000);
    CloseHandle(copier);
    installSeams = InstallSeams{};
    EXPECT_FALSE(call.result);
    EXPECT_EQ(rig.job.errorKey, "cancel");
    EXPECT_LT(rig.job.bytesDone.load(), 40 * MiB);
    EXPECT_TRUE(holdsPattern(dest, 2 * MiB, 86));
    EXPECT_TRUE(waitFor([&] { return rig.noTemp(); })) << "the temp file outlived its flush";
    // Once the temp file is gone the flush has returned and no longer waits on the events.
    if (rig.noTemp()) {
        CloseHandle(HeldFlush::started);
        CloseHandle(HeldFlush::release);
    }
}

// Size checks: before the move, on the temp file's own handle, so a wrong length never
// replaces a good archive; and after the move, on the archive in place.
TEST(CopyEngine, WrongLengthIsAVerifyFailure) {
    struct Case {
        const char* why;
        void (*afterFlush)(HANDLE temp);
        void (*afterMove)(const std::wstring& dest);
        bool oldArchiveKept;
    } cases[] = {
        {"temp file one byte longer",
         [](HANDLE temp) {
             LARGE_INTEGER end = {};
             DWORD written = 0;
             SetFilePointerEx(temp, end, nullptr, FILE_END);
             WriteFile(temp, "x", 1, &written, nullptr);
         },
         nullptr, true},
        {"temp file one byte shorter",
         [](HANDLE temp) {
             LARGE_INTEGER end = {};
             end.QuadPart = -1;
             SetFilePointerEx(temp, end, nullptr, FILE_END);
             SetEndOfFile(temp);
         },
         nullptr, true},
        {"archive changed right after the move", nullptr,
         [](const std::wstring& dest) {
             HANDLE f = CreateFileW(dest.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             DWORD written = 0;
             WriteFile(f, "x", 1, &written, nullptr);
             CloseHandle(f);
         },
         false},
    };
    for (const Case& c : cases) {
        CopyRig rig(L"copy-verify");
        PayloadFile f = rig.archive(L"data.xp3", 9 * MiB + 3, 81);
        std::wstring dest = rig.inGame(L"data.xp3");
        ASSERT_TRUE(writePattern(dest, 2 * MiB, 82));
        installSeams.afterFlush = c.afterFlush;
        installSeams.afterMove = c.afterMove;
        bool installed = copyPayloadFile(rig.job, f, 0);
        installSeams = InstallSeams{};
        EXPECT_FALSE(installed) << c.why;
        EXPECT_EQ(rig.job.errorKey, "errVerify") << c.why;
        EXPECT_TRUE(rig.job.errorDetail.empty()) << c.why;
        if (c.oldArchiveKept) EXPECT_TRUE(holdsPattern(dest, 2 * MiB, 82)) << c.why;
        EXPECT_TRUE(rig.noTemp()) << c.why;
    }
}

// The seam has the system call's convention (stdcall on i686), which a lambda cannot take.
BOOL WINAPI writeNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
    SetLastError(ERROR_ALREADY_EXISTS);  // stale, from some earlier call
    *written = 0;
    return TRUE;
}

// A write that reports success with nothing written ends the copy as a write fault of its own
// (#29), not with whatever code an earlier call left behind; the old archive stays.
TEST(CopyEngine, AWriteThatTakesNothingIsAWriteFault) {
    CopyRig rig(L"copy-zero-write");
    PayloadFile f = rig.archive(L"data.xp3", 3 * MiB, 91);
    std::wstring dest = rig.inGame(L"data.xp3");
    ASSERT_TRUE(writePattern(dest, 1 * MiB, 92));
    installSeams.writeFile = writeNothing;
    bool installed = copyPayloadFile(rig.job, f, 0);
    installSeams = InstallSeams{};
    EXPECT_FALSE(installed);
    EXPECT_EQ(rig.job.errorDetail, L"#29");
    EXPECT_TRUE(holdsPattern(dest, 1 * MiB, 92));
    EXPECT_TRUE(rig.noTemp());
}

// Writes that take only part of what they are given (as Wine's do near the end of the free
// space) are continued where they stopped, and no call hands the system 1 MiB or more, the size
// from which the page cache under Wine made the copy several times slower.
struct ShortWrites {
    static DWORD largest;
    static DWORD calls;
    static BOOL WINAPI write(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
        largest = std::max(largest, count);
        // Every third call takes a little less than half, never nothing.
        DWORD take = ++calls % 3 == 0 && count > 1 ? count / 2 - 1 : count;
        return WriteFile(file, data, take ? take : 1, written, overlapped);
    }
};
DWORD ShortWrites::largest = 0;
DWORD ShortWrites::calls = 0;

TEST(CopyEngine, ShortWritesAreContinuedInCallsBelowOneMiB) {
    CopyRig rig(L"copy-short-writes");
    const int64_t size = 2 * 8 * MiB + 777;
    PayloadFile f = rig.archive(L"data.xp3", size, 95);
    ASSERT_TRUE(writePattern(rig.inGame(L"data.xp3"), MiB, 96));
    installSeams.writeFile = ShortWrites::write;
    bool installed = copyPayloadFile(rig.job, f, 0);
    installSeams = InstallSeams{};
    ASSERT_TRUE(installed) << rig.job.errorKey;
    EXPECT_TRUE(holdsPattern(rig.inGame(L"data.xp3"), size, 95));
    EXPECT_EQ(rig.job.bytesDone.load(), size);
    EXPECT_GT(ShortWrites::calls, 2u);
    EXPECT_LT(ShortWrites::largest, (DWORD)MiB);
    EXPECT_TRUE(rig.noTemp());
}

TEST(CopyEngine, UnwritableFolderIsAccessDeniedWithCode) {
    // Run by tests/e2e/install_preflight.sh with a folder the process may not write.
    std::wstring folder = envVar(L"VELNARI_READONLY_DIR");
    if (folder.empty()) GTEST_SKIP() << "needs VELNARI_READONLY_DIR";
    CopyRig rig(L"copy-readonly-folder");
    PayloadFile f = rig.archive(L"data.xp3", MiB, 51);
    closeJobFolder(rig.job);
    rig.job.target = folder;
    EXPECT_FALSE(copyPayloadFile(rig.job, f, 0));
    EXPECT_EQ(rig.job.errorKey, "errAccess");
    EXPECT_EQ(rig.job.errorDetail, L"#5");
    EXPECT_EQ(probeWriteAccess(folder), 0);
}

TEST(CopyEngine, VolumeFillingUpDuringTheCopyIsDiskFull) {
    // Run by tests/e2e/install_preflight.sh on a small tmpfs: the sparse reservation succeeds
    // there, and the volume runs out in the middle of the data.
    std::wstring volume = envVar(L"VELNARI_SMALL_VOLUME");
    if (volume.empty()) GTEST_SKIP() << "needs VELNARI_SMALL_VOLUME";
    CopyRig rig(L"copy-full");
    std::wstring game = makeFolder(L"game", volume);
    closeJobFolder(rig.job);
    rig.job.target = game;
    SpaceFigures space = freeSpaceOf(game);
    ASSERT_GT(space.freeBytes, 0);
    // The old archive takes some room, the new one is bigger than what is left.
    int64_t oldSize = space.freeBytes / 4;
    ASSERT_TRUE(writePattern(game + L"\\data.xp3", oldSize, 61));
    PayloadFile f = rig.archive(L"data.xp3", space.freeBytes, 62);
    EXPECT_FALSE(copyPayloadFile(rig.job, f, 0));
    EXPECT_EQ(rig.job.errorKey, "errDiskFull");
    EXPECT_TRUE(rig.job.errorDetail == L"#112" || rig.job.errorDetail == L"#39");
    EXPECT_TRUE(holdsPattern(game + L"\\data.xp3", oldSize, 61));
    EXPECT_EQ(listFolder(game).size(), 1u) << "no temp file left";
}

}  // namespace
