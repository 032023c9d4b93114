#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/app_state.h"
#include "render/strings.h"
#include "screens/sheet_motion.h"

namespace {

TEST(SheetMotion, BackOutPassesThroughItsKnownPoints) {
    struct Case {
        double t, e;
    } cases[] = {{0, 0}, {0.25, 0.775}, {0.5, 1.05}, {1, 1}, {-3, 0}, {7, 1}};
    for (const Case& c : cases) EXPECT_NEAR(backOut(c.t), c.e, 1e-12) << "t=" << c.t;
    // The overshoot peaks a little above 1.07 a little past 0.6.
    double best = 0, bestT = 0;
    for (int i = 0; i <= 1000; ++i) {
        double e = backOut(i / 1000.0);
        if (e > best) best = e, bestT = i / 1000.0;
    }
    EXPECT_NEAR(best, 1.07, 0.01);
    EXPECT_NEAR(bestT, 0.61, 0.02);
}

TEST(SheetMotion, SettledLanguagePanelIsCentredInAFullHdWindow) {
    SheetPlacement p = sheetPlacement(1920, 1080, sheetPanelSize(LanguageSheet), 1);
    EXPECT_FLOAT_EQ(p.zoom, 1);
    EXPECT_FLOAT_EQ(p.dx, 530);                    // spans 530 .. 1390
    EXPECT_FLOAT_EQ(p.dy, 324);                    // spans 324 .. 756
    EXPECT_FLOAT_EQ(p.dx + 860 * p.zoom, 1390);
    EXPECT_FLOAT_EQ(p.dy + 432 * p.zoom, 756);
}

TEST(SheetMotion, PanelPopsInSmallAndLowThenOvershoots) {
    SheetSize error = sheetPanelSize(ErrorSheet);
    SheetPlacement half = sheetPlacement(1920, 1080, error, 0.5f);
    EXPECT_NEAR(half.zoom, 1.003, 1e-5);
    EXPECT_NEAR(half.dy - (540 - half.zoom * 200), 12, 1e-3);  // 12 units below its place
    SheetPlacement quarter = sheetPlacement(1920, 1080, error, 0.25f);
    EXPECT_NEAR(quarter.zoom, 0.9865, 1e-5);

    // In a 1280 x 720 window the canvas scale 2/3 applies to the zoom and to the drop.
    SheetPlacement small = sheetPlacement(1280, 720, error, 0.5f);
    EXPECT_NEAR(small.zoom, 1.003 * 2 / 3, 1e-5);
    EXPECT_NEAR(small.dy - (360 - small.zoom * 200), 8, 1e-3);
    // A window wider than 16:9 is limited by its height and keeps the panel centred.
    SheetPlacement wide = sheetPlacement(2560, 1080, error, 1);
    EXPECT_FLOAT_EQ(wide.zoom, 1);
    EXPECT_FLOAT_EQ(wide.dx, 1280 - 360);
}

TEST(SheetMotion, PanelSizes) {
    EXPECT_EQ(sheetPanelSize(LanguageSheet).width, 860);
    EXPECT_EQ(sheetPanelSize(LanguageSheet).height, 432);
    EXPECT_EQ(sheetPanelSize(DoneSheet).height, 420);
    EXPECT_EQ(sheetPanelSize(ErrorSheet).height, 400);
}

TEST(SheetMotion, ButtonRowSplitsIntoTwoWithAGapOrSpansWhole) {
    SheetSize error = sheetPanelSize(ErrorSheet);
    PanelRect left = sheetButtonRect(error, 2, 0), right = sheetButtonRect(error, 2, 1);
    EXPECT_FLOAT_EQ(left.right - left.left, 318);
    EXPECT_FLOAT_EQ(right.right - right.left, 318);
    EXPECT_FLOAT_EQ(right.left - left.right, 16);
    EXPECT_FLOAT_EQ(left.left, 34);
    EXPECT_FLOAT_EQ(right.right, 686);
    EXPECT_FLOAT_EQ(left.top, 296);
    EXPECT_FLOAT_EQ(left.bottom, 366);
    PanelRect whole = sheetButtonRect(error, 1, 0);
    EXPECT_FLOAT_EQ(whole.right - whole.left, 652);
    EXPECT_FLOAT_EQ(sheetButtonRect(sheetPanelSize(DoneSheet), 2, 0).top, 316);
}

TEST(SheetMotion, DoneBadgeGrowsFromNothingOvershootsAndSettles) {
    EXPECT_DOUBLE_EQ(doneBadgeScale(5.0, 5.0), 0);
    EXPECT_GT(doneBadgeScale(5.0 + 0.6 * 0.61, 5.0), 1.06);
    EXPECT_DOUBLE_EQ(doneBadgeScale(5.6, 5.0), 1);
    EXPECT_DOUBLE_EQ(doneBadgeScale(10.0, -10.0), 1);  // opened long ago: settled
    EXPECT_DOUBLE_EQ(doneBadgeScale(4.0, 5.0), 0);     // clock before the opening
}

TEST(SheetMotion, ErrorSheetFormFollowsTheKey) {
    EXPECT_EQ(errorSheetForm("errPickedFound"), ErrorFormFound);
    EXPECT_EQ(errorSheetForm("errPicked"), ErrorFormPicked);
    EXPECT_EQ(errorSheetForm("noPayload"), ErrorFormNoPayload);
    EXPECT_EQ(errorSheetForm("noPayloadZip"), ErrorFormZip);
    EXPECT_EQ(errorSheetForm("noPayloadGame"), ErrorFormGame);
    for (const char* key : {"errRunning", "errNoSpace", "errGeneric", "errAccess", "somethingUnknown", "", "errpicked"})
        EXPECT_EQ(errorSheetForm(key), ErrorFormRetry) << key;
}

// The zip sheet's folder wraps after a backslash, never inside a folder's name.
TEST(SheetMotion, APathBreaksOnlyAfterItsBackslashes) {
    EXPECT_EQ(pathWithBreaks(L"C:\\Temp\\Temp1_a.zip\\a"), L"C:\\\u200BTemp\\\u200BTemp1_a.zip\\\u200Ba");
    EXPECT_EQ(pathWithBreaks(L"no separators"), L"no separators");
    EXPECT_EQ(pathWithBreaks(L"\\\\server"), L"\\\u200B\\\u200Bserver");
    EXPECT_EQ(pathWithBreaks(L""), L"");
}

TEST(IntroTiming, FrameFollowsTheClockAndStaysInsideTheFilm) {
    struct Case {
        double now, start;
        int fps, count, frame;
    } cases[] = {
        {10.0, 7.4, 30, 121, 77},  // 30 x 2.6 is just below 78 in double precision
        {0.0, 0.0, 30, 121, 0},
        {1.0 / 30, 0.0, 30, 121, 1},
        {4.0, 0.0, 30, 121, 120},    // the film's last frame
        {4.3, 0.0, 30, 121, 120},    // held through the tail
        {100.0, 0.0, 30, 121, 120},
        {-5.0, 0.0, 30, 121, 0},     // clock behind the start
        {1.0, 0.0, 30, 0, 0},        // empty film
        {1e300, 0.0, 30, 121, 120},  // absurd clock, no overflow
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 30, 121, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(introFrameIndex(c.now, c.start, c.fps, c.count), c.frame) << c.now << " " << c.count;
}

TEST(IntroTiming, FilmEndsItselfAfterItsLastFrameWasHeld) {
    // 121 frames at 30 per second end 121 / 30 + 0.35 s after the start.
    double end = 121.0 / 30.0 + 0.35;
    EXPECT_FALSE(introRanOut(2.0 + end, 2.0, 30, 121));
    EXPECT_TRUE(introRanOut(2.0 + end + 1e-6, 2.0, 30, 121));
    EXPECT_FALSE(introRanOut(2.0 + 4.0, 2.0, 30, 121));
    // No film: only the tail.
    EXPECT_TRUE(introRanOut(0.36, 0.0, 30, 0));
    EXPECT_TRUE(introRanOut(0.36, 0.0, 0, 121));
}

TEST(IntroTiming, CrossFadeAndSheetOpeningOverTheIntro) {
    EXPECT_DOUBLE_EQ(introFadeProgress(3.0, -1), 0);
    EXPECT_DOUBLE_EQ(introFadeProgress(3.0, 3.0), 0);
    EXPECT_NEAR(introFadeProgress(3.275, 3.0), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(introFadeProgress(3.55, 3.0), 1);
    EXPECT_DOUBLE_EQ(introFadeProgress(9.0, 3.0), 1);

    EXPECT_DOUBLE_EQ(introSheetAlpha(3.0, 3.0), 0);
    EXPECT_NEAR(introSheetAlpha(3.225, 3.0), 0.875, 1e-12);  // half way: 1 - 0.5^3
    EXPECT_DOUBLE_EQ(introSheetAlpha(3.45, 3.0), 1);
    EXPECT_DOUBLE_EQ(introSheetAlpha(2.0, 3.0), 0);
}

}  // namespace

namespace {

TEST(ErrorSheetText, GenericAndNoSpaceFillTheirPlaceholderOthersShowTheirText) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(errorSheetMessage("errNoSpace", L"1.2 GB"), L"目标磁盘剩余空间不足，至少需要 1.2 GB。");
    EXPECT_EQ(errorSheetMessage("errGeneric", L"#5"), L"安装时出现错误：#5");
    // Other keys show their text as stored, whatever the argument.
    EXPECT_EQ(errorSheetMessage("errRunning", L"ignored"), std::wstring(uiText("errRunning")));
    EXPECT_EQ(errorSheetMessage("noSuchKey", L"x"), L"?");
}

// The checksum refusals and a damaged archive must name the file (or the line) the player has
// to look at, in both languages.
TEST(ErrorSheetText, ChecksumMessagesNameTheirFile) {
    struct Case {
        const char* key;
        const wchar_t* argument;
        const wchar_t* needle;
    } cases[] = {
        {"errCorrupt", L"patch1.xp3", L"\u300Cpatch1.xp3\u300D"},
        {"errSumsMissing", L"data.xp3", L"\u300Cdata.xp3\u300D"},
        {"errSumsUnlisted", L"extra.xp3", L"\u300Cextra.xp3\u300D"},
        {"errSumsLine", L"7", L"SHA256SUMS"},
        {"errSumsLine", L"7", L" 7 "},
        {"errSumsRead", L"#5", L"SHA256SUMS"},
        {"errSumsHash", L"", L"bcrypt.dll"},
        {"errName", L"DATA~1.XP3", L"\u300CDATA~1.XP3\u300D"},
    };
    for (UiLanguage language : {Simplified, Traditional}) {
        app.uiLanguage = language;
        for (const Case& c : cases) {
            std::wstring message = errorSheetMessage(c.key, c.argument);
            EXPECT_NE(message.find(c.needle), std::wstring::npos) << c.key << " " << language;
            EXPECT_EQ(message.find(L"{0}"), std::wstring::npos) << c.key << " " << language;
        }
    }
    app.uiLanguage = Simplified;
}

// A verdict's sheet names the archive, the versions the patch updates and the one it brings;
// only an unknown version is told of a newer patch. A list without versions speaks of none.
TEST(ErrorSheetText, VerdictSheetsNameTheArchiveAndTheVersions) {
    const std::wstring detail = L"data.xp3|1.1\u30011.2|1.3";
    for (UiLanguage language : {Simplified, Traditional}) {
        app.uiLanguage = language;
        for (const char* key : {"errArchiveMissing", "errArchiveDamaged", "errArchiveUnknown"}) {
            const std::wstring message = errorSheetMessage(key, detail);
            SCOPED_TRACE(std::string(key) + " " + std::to_string(language));
            EXPECT_NE(message.find(L"\u300Cdata.xp3\u300D"), std::wstring::npos);
            EXPECT_NE(message.find(L"1.1\u30011.2 "), std::wstring::npos);
            EXPECT_NE(message.find(L" 1.3 "), std::wstring::npos);
            EXPECT_NE(message.find(L"Steam"), std::wstring::npos);
            EXPECT_EQ(message.find(L"{"), std::wstring::npos);
            EXPECT_EQ(message.find(L"|"), std::wstring::npos);
            const bool newer = message.find(language == Simplified ? L"\u66F4\u65B0\u7684\u8865\u4E01" : L"\u66F4\u65B0\u7684\u4FEE\u88DC\u6A94") != std::wstring::npos;
            EXPECT_EQ(newer, std::string(key) == "errArchiveUnknown");

            const std::wstring plain = errorSheetMessage(key, L"data.xp3||");
            EXPECT_NE(plain.find(L"\u300Cdata.xp3\u300D"), std::wstring::npos);
            EXPECT_EQ(plain, std::wstring(formatText((std::string(key) + "Unnamed").c_str(), L"data.xp3")));
            EXPECT_EQ(plain.find(L"{"), std::wstring::npos);
        }
    }
    app.uiLanguage = Simplified;
}

}  // namespace
