#include <gtest/gtest.h>

#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "patch/file_names.h"

namespace {

TEST(InstallMath, ErrorKeysByCode) {
    const struct {
        uint32_t code;
        const char* key;
        const char* atMove;
    } cases[] = {
        {5, "errAccess", "errInUse"},  // at the move, access denied means the archive is held open
        {32, "errInUse", "errInUse"},  {33, "errInUse", "errInUse"},
        {39, "errDiskFull", "errDiskFull"}, {112, "errDiskFull", "errDiskFull"},
        {0, "errGeneric", "errGeneric"}, {2, "errGeneric", "errGeneric"},
        {29, "errGeneric", "errGeneric"}, {1223, "errGeneric", "errGeneric"},
        {0xFFFFFFFFu, "errGeneric", "errGeneric"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(errorKeyFor(c.code), c.key) << c.code;
        EXPECT_STREQ(moveErrorKeyFor(c.code), c.atMove) << c.code;
    }
    EXPECT_EQ(errorCodeDetail(112), L"#112");
    EXPECT_EQ(errorCodeDetail(4294967295u), L"#4294967295");
}

TEST(InstallMath, SpeedWaitsForTwoTenthsOfASecond) {
    std::vector<SpeedSample> samples;
    double speed = 0;
    sampleInstallSpeed(samples, 10.0, 0, speed);
    sampleInstallSpeed(samples, 10.1, 50'000'000, speed);
    sampleInstallSpeed(samples, 10.2, 100'000'000, speed);  // exactly 0.2 s: not yet
    EXPECT_EQ(speed, 0);
    sampleInstallSpeed(samples, 10.25, 125'000'000, speed);
    EXPECT_NEAR(speed, 500'000'000, 1);
}

TEST(InstallMath, SpeedAveragesOverTwoSecondsAndFallsToZeroWhenStalled) {
    std::vector<SpeedSample> samples;
    double speed = 0;
    double t = 0;
    int64_t bytes = 0;
    for (; t < 5.0; t += 1.0 / 60) {  // 100 MB/s steady
        sampleInstallSpeed(samples, t, bytes, speed);
        bytes += 100'000'000 / 60;
    }
    EXPECT_NEAR(speed, 100'000'000, 2'000'000);
    EXPECT_LE(samples.front().time, samples.back().time);
    EXPECT_LE(samples.back().time - samples.front().time, 2.0 + 1e-9);
    EXPECT_LE(samples.size(), 2u * 60 + 2);  // about two seconds of frames, no more

    int64_t stalled = bytes;
    for (double end = t + 1.0; t < end; t += 1.0 / 60) sampleInstallSpeed(samples, t, stalled, speed);
    EXPECT_GT(speed, 10'000'000);  // one second into the stall: half the window still moved
    for (double end = t + 1.05; t < end; t += 1.0 / 60) sampleInstallSpeed(samples, t, stalled, speed);
    EXPECT_EQ(speed, 0);
}

TEST(InstallMath, LongGapKeepsTwoSamples) {
    std::vector<SpeedSample> samples;
    double speed = 0;
    sampleInstallSpeed(samples, 0, 0, speed);
    sampleInstallSpeed(samples, 0.5, 500, speed);
    sampleInstallSpeed(samples, 30.5, 30'500, speed);  // window was minimised for 30 s
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(speed, 1000, 1e-6);
    sampleInstallSpeed(samples, 30.6, 30'600, speed);
    EXPECT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples.front().time, 30.5);
}

// A minimised window samples four times a second instead of sixty, and the copy may change pace
// meanwhile (the disk cache fills): the speed follows the new pace within the two-second window
// and never jumps when frames come back; the remaining time follows from it.
TEST(InstallMath, SpeedStaysSensibleThroughAMinimisedStretch) {
    const struct {
        double seconds, interval, rate;  // a stretch of polls at one cadence and copy speed
    } stretches[] = {
        {3, 1.0 / 60, 100e6},  // shown
        {20, 0.25, 40e6},      // minimised, slower disk
        {3, 1.0 / 60, 40e6},   // shown again
    };
    const int64_t total = 2'000'000'000;
    std::vector<SpeedSample> samples;
    double speed = 0, t = 0, last = 0, bytes = 0;
    for (const auto& s : stretches) {
        for (double end = t + s.seconds; t < end - 1e-9; t += s.interval) {
            bytes += s.rate * (t - last);
            last = t;
            sampleInstallSpeed(samples, t, (int64_t)bytes, speed);
            EXPECT_LE(samples.size(), 2u * 60 + 2) << "at " << t;
            // Two and a half seconds into a stretch the old pace has left the window.
            if (t > 5.5) EXPECT_NEAR(speed, s.rate, s.rate * 0.05) << "at " << t;
        }
    }
    EXPECT_NEAR(remainingSeconds((int64_t)bytes, total, speed), (total - bytes) / 40e6, 1.0);
}

TEST(InstallMath, FractionAndRemainingTime) {
    EXPECT_EQ(installFraction(0, 0), 0);
    EXPECT_EQ(installFraction(5, 10), 0.5);
    EXPECT_EQ(installFraction(12, 10), 1);
    EXPECT_EQ(installFraction(-1, 10), 0);
    int64_t big = 6'000'000'000;  // beyond 32 bits
    EXPECT_NEAR(installFraction(big / 3, big), 1.0 / 3, 1e-12);

    EXPECT_LT(remainingSeconds(0, 100, 0), 0);
    EXPECT_LT(remainingSeconds(0, 100, 1), 0);  // 1 byte/s counts as unknown
    EXPECT_DOUBLE_EQ(remainingSeconds(25, 100, 1.5), 50);
    EXPECT_DOUBLE_EQ(remainingSeconds(big / 2, big, 1e9), 3.0);
    EXPECT_EQ(remainingSeconds(100, 100, 1e6), 0);
}

TEST(InstallMath, RelaunchParameters) {
    const struct {
        UiLanguage language;
        std::wstring folder;
        bool muted;
        std::wstring expected;
    } cases[] = {
        {Simplified, L"C:\\Games\\Velnari", false, L"--elevated --lang sc --dir \"C:\\Games\\Velnari\""},
        {Traditional, L"C:\\Games\\Velnari", true, L"--elevated --lang tc --dir \"C:\\Games\\Velnari\" --mute"},
        {Simplified, L"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Velnari\\", false,
         L"--elevated --lang sc --dir \"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Velnari\""},
        {Simplified, L"D:\\", false, L"--elevated --lang sc --dir \"D:\""},
        {Simplified, L"D:\\\\\\", true, L"--elevated --lang sc --dir \"D:\" --mute"},
        {Traditional, L"E:\\\u904A\u6232 \u76EE\u9304", false, L"--elevated --lang tc --dir \"E:\\\u904A\u6232 \u76EE\u9304\""},
    };
    for (const auto& c : cases) EXPECT_EQ(relaunchParameters(c.language, c.folder, c.muted), c.expected);
}

TEST(InstallMath, SpaceCheckBoundary) {
    const int64_t patch = 3'000'000'000;
    EXPECT_TRUE(spaceSuffices(patch + spaceMargin, patch));
    EXPECT_FALSE(spaceSuffices(patch + spaceMargin - 1, patch));
    EXPECT_TRUE(spaceSuffices(-1, patch));  // unknown free space skips the check
    EXPECT_FALSE(spaceSuffices(0, 1));
}

// Lists may claim up to 2^63 - 1 bytes an archive: sums stay at the largest count instead of
// wrapping to a small or negative one, and a patch past any disk never fits.
TEST(InstallMath, SizesDoNotOverflow) {
    const int64_t most = INT64_MAX;
    EXPECT_EQ(addBytes(most, 1), most);
    EXPECT_EQ(addBytes(most, most), most);
    EXPECT_EQ(addBytes(most - 5, 3), most - 2);
    EXPECT_EQ(addBytes(5, -3), 2);
    EXPECT_EQ(addBytes(INT64_MIN, -1), INT64_MIN);
    EXPECT_FALSE(spaceSuffices(most, most));
    EXPECT_FALSE(spaceSuffices(most, most - spaceMargin + 1));
    EXPECT_FALSE(spaceSuffices(-1, most));  // not even when the free space is unknown
    EXPECT_FALSE(spaceSuffices(-1, largestDiskBytes));
    EXPECT_TRUE(spaceSuffices(-1, largestDiskBytes - spaceMargin));
    EXPECT_TRUE(spaceSuffices(most, 100'000'000'000'000));
}

TEST(InstallMath, ArchivesByTheirOwnName) {
    const struct {
        const wchar_t* name;
        bool archive;
    } cases[] = {
        {L"data.xp3", true},        {L"Patch2.XP3", true},      {L"voice.Xp3", true},
        {L"\u7EB8.xp3", true},     {L"data.xp3_old", false},   {L"voice.xp3.bak", false},
        {L"DATAX~1.XP3 ", false},   {L"xp3", false},            {L"data.xp", false},
        {L"dataxp3", false},        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isArchiveName(c.name), c.archive) << std::wstring(c.name).size();
}

}  // namespace

// The check before the writing is a step of its own only when the worker has something to
// read in it; an ordinary patch goes straight to the bytes written.
TEST(InstallMath, JobProgressShowsTheCheckOnlyWhenThereIsSomethingToRead) {
    InstallJob job;
    job.writeTotalBytes = 900;
    job.bytesDone = 0;
    JobProgress start = jobProgress(job);
    EXPECT_FALSE(start.checking);
    EXPECT_EQ(start.total, 900);
    job.checkTotalBytes = 4000;
    job.checkBytesDone = 1000;
    JobProgress check = jobProgress(job);
    EXPECT_TRUE(check.checking);
    EXPECT_EQ(check.done, 1000);
    EXPECT_EQ(check.total, 4000);
    job.phase = InstallWriting;
    job.bytesDone = 300;
    JobProgress write = jobProgress(job);
    EXPECT_FALSE(write.checking);
    EXPECT_EQ(write.done, 300);
    EXPECT_EQ(write.total, 900);
}
