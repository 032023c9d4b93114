#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app_state.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/install_progress.h"
#include "render/strings.h"
#include "screens/card_content.h"

namespace {

constexpr int64_t MiB = 1024ll * 1024;
constexpr int64_t GiB = 1024 * MiB;
const std::wstring dash = L"\u2014";

AppState chosenFolder(int64_t patch, int64_t free, int64_t existing) {
    AppState s;
    s.locationState = Found;
    s.gamePath = L"D:\\Steam\\steamapps\\common\\Velnari";
    s.payload.files = {{L"D:\\p\\data.xp3", L"data.xp3", patch}};
    s.payload.totalBytes = patch;
    s.freeBytes = free;
    s.diskTotalBytes = 100 * GiB;
    s.existingBytes = existing;
    return s;
}

std::wstring joined(const SummaryFigure& f) { return f.unit.empty() ? f.number : f.number + L" " + f.unit; }

TEST(SummaryFigures, AfterInstallCountsReplacedFilesAndWarnsWithTheInstallMargin) {
    struct Case {
        const char* name;
        int64_t patch, free, existing;
        int64_t after;  // -1: em dash
        bool warning;
    };
    const Case cases[] = {
        {"plenty of room", 2 * GiB, 10 * GiB, 3 * GiB / 2, 10 * GiB + 3 * GiB / 2 - 2 * GiB, false},
        // Free space below patch + 64 MiB is red even though the remainder is positive.
        {"replaced files", 2 * GiB, 198 * GiB / 100, 19 * GiB / 10, 198 * GiB / 100 + 19 * GiB / 10 - 2 * GiB, true},
        {"exactly the margin", 2 * GiB, 2 * GiB + 64 * MiB, 0, 64 * MiB, false},
        {"one byte short", 2 * GiB, 2 * GiB + 64 * MiB - 1, 0, 64 * MiB - 1, true},
        {"does not fit", 2 * GiB, 1 * GiB, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = chosenFolder(c.patch, c.free, c.existing);
        SummaryFigure f[3];
        summaryFigures(s, f);
        EXPECT_EQ(joined(f[0]), formatBytes(c.patch));
        EXPECT_EQ(joined(f[1]), formatBytes(c.free));
        EXPECT_EQ(joined(f[2]), c.after < 0 ? dash : formatBytes(c.after));
        EXPECT_FALSE(f[0].warning);
        EXPECT_FALSE(f[1].warning);
        EXPECT_EQ(f[2].warning, c.warning);
        EXPECT_STREQ(f[0].labelKey, "statPatch");
        EXPECT_STREQ(f[1].labelKey, "statFree");
        EXPECT_STREQ(f[2].labelKey, "statAfter");
    }
}

TEST(SummaryFigures, UnknownDiskShowsDashesAndNeverWarns) {
    AppState base = chosenFolder(2 * GiB, 1 * MiB, 0);
    AppState detecting = base, notFound = base, invalid = base, noFree = base, noPath = base;
    detecting.locationState = Detecting;
    notFound.locationState = NotFound;
    invalid.locationState = Invalid;
    noFree.freeBytes = -1;
    noPath.gamePath.clear();
    for (AppState* s : {&detecting, &notFound, &invalid, &noFree, &noPath}) {
        SummaryFigure f[3];
        summaryFigures(*s, f);
        EXPECT_EQ(joined(f[0]), formatBytes(2 * GiB));
        EXPECT_EQ(f[1].number, dash);
        EXPECT_EQ(f[1].unit, L"");
        EXPECT_EQ(f[2].number, dash);
        EXPECT_FALSE(f[2].warning);
    }
}

TEST(SummaryFigures, NoArchivesShowsADashAndTheFreeSpaceRemains) {
    AppState s = chosenFolder(0, 5 * GiB, 0);
    s.payload = Payload{};
    SummaryFigure f[3];
    summaryFigures(s, f);
    EXPECT_EQ(f[0].number, dash);
    EXPECT_EQ(joined(f[2]), formatBytes(5 * GiB));
    EXPECT_FALSE(f[2].warning);
    s.freeBytes = 10 * MiB;  // less than 64 MiB free: red although nothing is to be written
    summaryFigures(s, f);
    EXPECT_TRUE(f[2].warning);
}

TEST(SummaryFigures, SplitsAtTheFirstSpace) {
    struct Case {
        const wchar_t *text, *number, *unit;
    };
    const Case cases[] = {{L"1.25 GB", L"1.25", L"GB"}, {L"\u2014", L"\u2014", L""}, {L"12", L"12", L""},
                          {L"1 2 3", L"1", L"2 3"},     {L"", L"", L""}};
    for (const Case& c : cases) {
        std::wstring number, unit;
        splitNumberUnit(c.text, number, unit);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(LocationCard, ChipFollowsTheLocationState) {
    struct Case {
        int state;
        const char* key;
        uint32_t accent, text;
    };
    const Case cases[] = {
        {Detecting, "detecting", 0x8A8A96, 0x5F5F6B}, {Found, "chipFound", 0x2BB3B1, 0x13787A},
        {Picked, "chipManual", 0x3A9AD6, 0x17689F},   {Forced, "chipForced", 0xF2B632, 0x8A5E00},
        {NotFound, "chipNotFound", 0xE85050, 0xB53333}, {Invalid, "chipInvalid", 0xE85050, 0xB53333},
        {6, "chipInvalid", 0xE85050, 0xB53333},       {250, "chipInvalid", 0xE85050, 0xB53333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ChipStyle style = chipStyle(c.state);
        EXPECT_STREQ(style.key, c.key);
        EXPECT_EQ(style.accent, c.accent);
        EXPECT_EQ(style.text, c.text);
    }
}

TEST(LocationCard, PatchedSuffixOnlyForAChosenFolder) {
    AppState s = chosenFolder(GiB, 10 * GiB, GiB);
    s.patchInstalled = true;
    const std::wstring suffix = std::wstring(L" \u00B7 ") + uiText("chipPatched");
    for (int state : {Found, Picked, Forced}) {
        s.locationState = (LocationState)state;
        EXPECT_EQ(chipLabel(s), uiText(chipStyle(state).key) + suffix);
    }
    for (int state : {Detecting, NotFound, Invalid}) {
        s.locationState = (LocationState)state;
        EXPECT_EQ(chipLabel(s), uiText(chipStyle(state).key));
    }
    s.locationState = Found;
    s.gamePath.clear();
    EXPECT_EQ(chipLabel(s), uiText("chipFound"));
}

TEST(LocationCard, ButtonAndPathTextsByState) {
    struct Case {
        int state;
        bool hasPath, detecting;
        const char *folderKey, *redetectKey, *pathKey;  // pathKey null: the folder itself
    };
    const Case cases[] = {
        {Detecting, false, true, "browse", "detecting", "detecting"},
        {Found, true, false, "change", "redetect", nullptr},
        {Picked, true, false, "change", "redetect", nullptr},
        {Forced, true, false, "change", "redetect", nullptr},
        {NotFound, false, false, "browse", "redetect", "pathNone"},
        // A rejected folder is still shown, but the button offers to browse.
        {Invalid, true, false, "browse", "redetect", nullptr},
        {Invalid, false, false, "browse", "redetect", "pathNone"},
        {9, true, false, "browse", "redetect", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " path " << c.hasPath);
        AppState s;
        s.locationState = (LocationState)c.state;
        s.gamePath = c.hasPath ? L"C:\\Games" : L"";
        s.detectionRunning = c.detecting;
        EXPECT_EQ(folderButtonLabel(s), uiText(c.folderKey));
        EXPECT_EQ(redetectButtonLabel(s), uiText(c.redetectKey));
        bool placeholder = false;
        std::wstring path = pathBoxText(s, placeholder);
        EXPECT_EQ(placeholder, c.pathKey != nullptr);
        EXPECT_EQ(path, c.pathKey ? std::wstring(uiText(c.pathKey)) : s.gamePath);
    }
}

TEST(LocationCard, PayloadNamesJoinedInListOrder) {
    AppState s;
    EXPECT_EQ(joinPayloadNames(s), L"");
    s.payload.files = {{L"", L"data.xp3", 1}, {L"", L"patch2.xp3", 1}, {L"", L"voice.xp3", 1}};
    EXPECT_EQ(joinPayloadNames(s), L"data.xp3 / patch2.xp3 / voice.xp3");
}

TEST(LocationCard, DiskBarKeepsMinimumWidths) {
    struct Case {
        const char* name;
        int64_t disk, free, patch, existing;
        bool shown;
        float usedRight;
        bool patchShown;
        float patchLeft, patchRight;
    };
    const Case cases[] = {
        {"half used", 100 * GiB, 50 * GiB, 10 * GiB, 0, true, 84 + 494, true, 84 + 494, 84 + 494 + 98.8f},
        {"tiny shares", 1000 * GiB, 1000 * GiB - 1, 1, 0, true, 84 + 10, true, 84, 84 + 6},
        {"patch already present", 100 * GiB, 50 * GiB, 10 * GiB, 10 * GiB, true, 84 + 494, false, 0, 0},
        // Almost full: the patch bar is only as wide as the free part, but at least 6.
        {"almost full", 100 * GiB, GiB / 100, 10 * GiB, 0, true, 84 + 988 * 0.9999f, true, 84 + 988 * 0.9999f,
         84 + 988 * 0.9999f + 6},
        {"no disk total", 0, 50 * GiB, 10 * GiB, 0, false, 0, false, 0, 0},
        {"no free space figure", 100 * GiB, -1, 10 * GiB, 0, false, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = chosenFolder(c.patch, c.free, c.existing);
        s.diskTotalBytes = c.disk;
        DiskBar bar = diskBar(s);
        EXPECT_EQ(bar.shown, c.shown);
        if (!c.shown) continue;
        EXPECT_NEAR(bar.usedRight, c.usedRight, 0.01);
        EXPECT_EQ(bar.patchShown, c.patchShown);
        if (!c.patchShown) continue;
        EXPECT_NEAR(bar.patchLeft, c.patchLeft, 0.01);
        EXPECT_NEAR(bar.patchRight, c.patchRight, 0.01);
    }
}

TEST(LocationCard, LegendNamesTheDriveInTheCurrentLanguage) {
    AppState s = chosenFolder(2 * GiB, 40 * GiB, 0);
    std::wstring legend[3];
    diskLegend(s, legend);
    EXPECT_EQ(legend[0], L"已使用 " + formatBytes(60 * GiB));
    EXPECT_EQ(legend[1], std::wstring(uiText("statPatch")) + L" " + formatBytes(2 * GiB));
    EXPECT_EQ(legend[2], L"磁盘 D:  " + formatBytes(100 * GiB));
    s.uiLanguage = Traditional;
    s.gamePath = L"E";  // shorter than two characters
    diskLegend(s, legend);
    EXPECT_EQ(legend[2], L"磁碟 E  " + formatBytes(100 * GiB));
}

// --- Install panel ---------------------------------------------------------------------

TEST(InstallPanel, CanInstallNeedsAChosenFolderAndArchives) {
    AppState s = chosenFolder(GiB, 10 * GiB, 0);
    EXPECT_TRUE(canInstall(s));
    for (int state : {Detecting, NotFound, Invalid}) {
        s.locationState = (LocationState)state;
        EXPECT_FALSE(canInstall(s));
    }
    s.locationState = Forced;
    EXPECT_TRUE(canInstall(s));
    s.payload = Payload{};
    EXPECT_FALSE(canInstall(s));
}

// A job writing an ordinary patch, as a poll leaves the state: its bytes against the whole patch,
// the shown fraction already caught up with them.
InstallJob runningJob;
InstallView writingView(AppState& s, int64_t bytesDone, bool done) {
    s.installJob = &runningJob;
    s.installChecking = false;
    followShownProgress(s, JobProgress{false, bytesDone, s.payload.totalBytes}, done, 1.0);
    s.shownFraction = s.stepFraction;
    s.completionTime = done ? 1.0 : -1.0;
    InstallView view = installView(s);
    s.installJob = nullptr;
    return view;
}

TEST(InstallPanel, NinetyNineUntilTheWorkerReportsSuccess) {
    AppState s = chosenFolder(1000, 10 * GiB, 0);
    s.installPhase = 1;
    InstallView all = writingView(s, 1000, false);  // every byte written, not yet reported
    EXPECT_EQ(all.percent, 99);
    EXPECT_STREQ(all.titleKey, "finishing");
    EXPECT_TRUE(all.cancelShown);

    InstallView done = writingView(s, 1000, true);
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.percent, 100);
    EXPECT_EQ(done.shown, 1);
    EXPECT_STREQ(done.titleKey, "doneTitle");
    EXPECT_EQ(done.titleColour, 0x13787Au);
    EXPECT_FALSE(done.cancelShown);
    EXPECT_EQ(done.status, formatBytes(1000) + L" / " + formatBytes(1000));

    InstallView running = writingView(s, 630, false);
    EXPECT_EQ(running.percent, 63);
    EXPECT_STREQ(running.titleKey, "installing");

    // Without a job the view counts as fully written but not done.
    InstallView noJob = installView(s);
    EXPECT_EQ(noJob.fraction, 1);
    EXPECT_FALSE(noJob.done);
    EXPECT_STREQ(noJob.titleKey, "finishing");
}

// The ring's arc and percentage, the bar and the byte figures are one value: while the shown
// fraction is still catching up with the job, the figures say what the bar shows, not the bytes
// the worker has reached. (Seen before: the ring at 35 % beside "108.0 MB / 221.5 MB".)
TEST(InstallPanel, RingBarAndFiguresShowOneProgress) {
    const int64_t total = 221 * MiB + MiB / 2;
    AppState s = chosenFolder(total, 10 * GiB, 0);
    s.installPhase = 1;
    s.installJob = &runningJob;
    s.stepBytes = total;
    s.stepFraction = 108.0 * MiB / total;
    s.shownFraction = 0.35;
    s.bytesPerSecond = 10 * MiB;
    InstallView v = installView(s);
    EXPECT_EQ(v.shown, 0.35);
    EXPECT_EQ(v.percent, 35);
    const int64_t shownBytes = (int64_t)std::llround(0.35 * total);
    EXPECT_EQ(v.status, formatText("progressFmt", formatBytes(shownBytes), formatBytes(total), formatBytes(10 * MiB),
                                   formatDuration((double)(total - shownBytes) / (10 * MiB))));

    // The success the poll has not seen yet is not shown: the painter reads no job of its own.
    runningJob.result = 1;
    EXPECT_FALSE(installView(s).done);
    EXPECT_EQ(installView(s).percent, 35);
    runningJob.result = 0;
    // Once the poll has seen it, everything is full at once.
    s.completionTime = 2.0;
    InstallView done = installView(s);
    EXPECT_EQ(done.shown, 1);
    EXPECT_EQ(done.percent, 100);
    s.installJob = nullptr;
}

// The check of the game's archives is a step of its own with its own bytes; the writing then
// counts only the archives that are not current already, and the end names the whole patch.
TEST(InstallPanel, TheCheckIsItsOwnStepAndCurrentArchivesAreNotCounted) {
    AppState s = chosenFolder(1000, 10 * GiB, 0);
    s.installPhase = 1;
    s.installJob = &runningJob;
    s.installChecking = true;
    followShownProgress(s, JobProgress{true, 500, 2000}, false, 1.0);
    s.shownFraction = 0.25;
    InstallView check = installView(s);
    EXPECT_STREQ(check.titleKey, "checking");
    EXPECT_EQ(check.fraction, 0.25);
    EXPECT_TRUE(check.cancelShown);
    EXPECT_EQ(check.status, formatText("progressFmt", formatBytes(500), formatBytes(2000), dash, dash));

    s.installChecking = false;
    followShownProgress(s, JobProgress{false, 200, 400}, false, 1.1);
    s.shownFraction = 0.5;
    InstallView write = installView(s);
    EXPECT_STREQ(write.titleKey, "installing");
    EXPECT_EQ(write.fraction, 0.5);
    EXPECT_EQ(write.status, formatText("progressFmt", formatBytes(200), formatBytes(400), dash, dash));

    followShownProgress(s, JobProgress{false, 0, 0}, true, 1.2);
    s.completionTime = 1.2;
    InstallView done = installView(s);
    EXPECT_EQ(done.status, formatBytes(1000) + L" / " + formatBytes(1000));
    s.installJob = nullptr;
}

TEST(InstallPanel, TinyPayloadDividesByOne) {
    for (int64_t total : {0, 1}) {
        AppState s = chosenFolder(total, 10 * GiB, 0);
        s.installPhase = 1;
        InstallView v = writingView(s, 0, false);
        EXPECT_EQ(v.fraction, 0);
        EXPECT_STREQ(v.titleKey, "installing");
        v = writingView(s, total, false);
        EXPECT_EQ(v.fraction, total);  // 1 byte of 1 is all written
        EXPECT_LT(v.percent, 100);
    }
}

TEST(InstallPanel, StatusLineShowsSpeedAndTimeOnlyAboveOneBytePerSecond) {
    AppState s = chosenFolder(10 * MiB, 10 * GiB, 0);
    s.installPhase = 1;
    s.bytesPerSecond = 1;
    InstallView slow = writingView(s, 4 * MiB, false);
    EXPECT_EQ(slow.status, formatText("progressFmt", formatBytes(4 * MiB), formatBytes(10 * MiB), dash, dash));
    s.bytesPerSecond = 2.0 * MiB + 0.75;
    InstallView fast = writingView(s, 4 * MiB, false);
    EXPECT_EQ(fast.status, formatText("progressFmt", formatBytes(4 * MiB), formatBytes(10 * MiB),
                                      formatBytes(2 * MiB), formatDuration(6.0 * MiB / (2.0 * MiB + 0.75))));
}

TEST(InstallPanel, RingFillsTheSpaceAboveTheBottomLine) {
    RingGeometry ring = ringGeometry(917);
    EXPECT_FLOAT_EQ(ring.radius, 50.5f);
    EXPECT_FLOAT_EQ(ring.cx, 1218.5f);
    EXPECT_FLOAT_EQ(ring.cy, 965.5f);
    // A longer notice pushes the top down and shrinks the ring.
    EXPECT_LT(ringGeometry(950).radius, ring.radius);
}

}  // namespace
