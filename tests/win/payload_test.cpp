#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "core/app_state.h"
#include "install/install.h"
#include "tests/win/file_fixture.h"

using namespace filefix;

namespace {

bool setLength(const std::wstring& path, int64_t size) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = size;
    bool ok = SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    CloseHandle(f);
    return ok;
}

TEST(Payload, ListsArchivesWithLengthBesideTheInstallerOnly) {
    std::wstring dir = makeFolder(L"payload-scan");
    ASSERT_TRUE(setLength(dir + L"\\A.XP3", 10));
    ASSERT_TRUE(setLength(dir + L"\\b.xp3", 20));
    ASSERT_TRUE(setLength(dir + L"\\empty.xp3", 0));
    ASSERT_TRUE(setLength(dir + L"\\readme.txt", 5));
    ASSERT_TRUE(setLength(dir + L"\\huge.xp3", 5'000'000'000));  // sparse, beyond 32 bits
    std::wstring sub = makeFolder(L"folder.xp3", dir);
    ASSERT_TRUE(setLength(sub + L"\\inner.xp3", 7));

    Payload p = scanPayload(dir);
    std::vector<std::wstring> names;
    for (const PayloadFile& f : p.files) {
        names.push_back(f.name);
        EXPECT_EQ(f.fullPath, dir + L"\\" + f.name);
    }
    std::vector<std::wstring> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"A.XP3", L"b.xp3", L"huge.xp3"}));
    EXPECT_EQ(p.totalBytes, 5'000'000'030);
    for (const PayloadFile& f : p.files)
        if (f.name == L"huge.xp3") EXPECT_EQ(f.size, 5'000'000'000);

    Payload again = scanPayload(dir);
    ASSERT_EQ(again.files.size(), p.files.size());
    for (size_t i = 0; i < p.files.size(); ++i) EXPECT_EQ(again.files[i].name, p.files[i].name) << "same order";
}

TEST(Payload, NothingToFindGivesAnEmptyList) {
    std::wstring dir = makeFolder(L"payload-none");
    ASSERT_TRUE(setLength(dir + L"\\VelnariPatchSetup.exe", 100));
    for (const std::wstring& folder : {dir, dir + L"\\missing"}) {
        Payload p = scanPayload(folder);
        EXPECT_TRUE(p.files.empty());
        EXPECT_EQ(p.totalBytes, 0);
    }
}

struct InstalledCase {
    const char* why;
    std::vector<std::pair<const wchar_t*, int64_t>> present;  // size -1: a folder of that name
    int64_t existing;
    bool installed;
};

TEST(InstalledState, ComparesSizesOfEveryArchive) {
    Payload payload;
    payload.files = {{L"x\\a.xp3", L"a.xp3", 100}, {L"x\\b.xp3", L"b.xp3", 300}};
    payload.totalBytes = 400;
    const InstalledCase cases[] = {
        {"all present", {{L"a.xp3", 100}, {L"b.xp3", 300}}, 400, true},
        {"one missing", {{L"a.xp3", 100}}, 100, false},
        {"one of another size", {{L"a.xp3", 100}, {L"b.xp3", 299}}, 399, false},
        {"a folder named like an archive", {{L"a.xp3", 100}, {L"b.xp3", -1}}, 100, false},
        {"letter case differs", {{L"A.XP3", 100}, {L"B.Xp3", 300}}, 400, true},
        {"none", {}, 0, false},
    };
    int n = 0;
    for (const InstalledCase& c : cases) {
        std::wstring dir = makeFolder(L"installed-" + std::to_wstring(n++));
        for (auto& [name, size] : c.present) {
            if (size < 0)
                CreateDirectoryW((dir + L"\\" + name).c_str(), nullptr);
            else
                ASSERT_TRUE(setLength(dir + L"\\" + name, size));
        }
        EXPECT_EQ(existingPayloadBytes(payload, dir), c.existing) << c.why;
        EXPECT_EQ(isPatchInstalled(payload, dir), c.installed) << c.why;
    }
    EXPECT_FALSE(isPatchInstalled(Payload{}, makeFolder(L"installed-0")));
    EXPECT_FALSE(isPatchInstalled(payload, L""));
}

TEST(InstalledState, RefreshOnlyForAChosenFolder) {
    std::wstring dir = makeFolder(L"refresh-state");
    ASSERT_TRUE(setLength(dir + L"\\a.xp3", 100));
    app = AppState{};
    app.payload.files = {{L"x\\a.xp3", L"a.xp3", 100}};
    app.payload.totalBytes = 100;
    app.gamePath = dir;
    for (LocationState s : {Found, Picked, Forced}) {
        app.locationState = s;
        app.freeBytes = app.diskTotalBytes = 7;
        layerDirty = false;
        refreshInstallState();
        EXPECT_TRUE(layerDirty);
        EXPECT_GT(app.freeBytes, 0);
        EXPECT_GE(app.diskTotalBytes, app.freeBytes);
        EXPECT_EQ(app.existingBytes, 100);
        EXPECT_TRUE(app.patchInstalled);
    }
    for (LocationState s : {Detecting, NotFound, Invalid}) {
        app.locationState = s;
        refreshInstallState();
        EXPECT_EQ(app.freeBytes, -1);
        EXPECT_EQ(app.diskTotalBytes, -1);
        EXPECT_EQ(app.existingBytes, 0);
        EXPECT_FALSE(app.patchInstalled);
    }
    app.locationState = Picked;
    app.gamePath = dir + L"\\no\\such\\folder";
    refreshInstallState();
    EXPECT_EQ(app.freeBytes, -1) << "a volume that cannot be queried";
    EXPECT_EQ(app.diskTotalBytes, -1);
    app = AppState{};
}

TEST(InstalledState, FreeSpaceOfARootAndAFolder) {
    SpaceFigures withSlash = freeSpaceOf(L"C:\\");
    SpaceFigures without = freeSpaceOf(L"C:");
    EXPECT_GT(withSlash.freeBytes, 0);
    EXPECT_GT(without.totalBytes, 0);
    SpaceFigures none = freeSpaceOf(L"Q:\\nowhere");
    EXPECT_EQ(none.freeBytes, -1);
    EXPECT_EQ(none.totalBytes, -1);
}

}  // namespace

// A patch may ship every archive as a delta: the scan counts what the patch list says they
// rebuild, and a delta the list cannot account for at its own size, so that Install can still
// be clicked and its checks name the fault.
TEST(Payload, DeltasCountAsTheArchivesTheyRebuild) {
    std::wstring dir = makeFolder(L"payload-deltas");
    ASSERT_TRUE(setLength(dir + L"\\data.xp3.delta", 300));
    ASSERT_TRUE(setLength(dir + L"\\data.xp3.delta.part", 300));  // not a delta by its long name
    const std::string digest(64, 'a');
    ASSERT_TRUE(writeText(dir + L"\\PATCHLIST",
                          "velnari-patch 1\ndata.xp3\t5000000000\t" + digest + "\t4000\t" + digest + "\tdata.xp3.delta\n"));
    Payload p = scanPayload(dir);
    ASSERT_EQ(p.files.size(), 1u);
    EXPECT_EQ(p.files[0].name, L"data.xp3");
    EXPECT_FALSE(p.files[0].whole);
    ASSERT_EQ(p.files[0].bases.size(), 1u);
    EXPECT_EQ(p.files[0].bases[0].deltaPath, dir + L"\\data.xp3.delta");
    EXPECT_EQ(p.totalBytes, 5'000'000'000);

    ASSERT_TRUE(writeText(dir + L"\\PATCHLIST", "velnari-patch 1\nbroken\n"));
    p = scanPayload(dir);
    ASSERT_EQ(p.files.size(), 1u);
    EXPECT_EQ(p.files[0].name, L"data.xp3.delta");
    EXPECT_EQ(p.totalBytes, 300);
}
