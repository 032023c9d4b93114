#include <gtest/gtest.h>

#include <climits>

#include "app/window_fit.h"

namespace {

struct Expected {
    int clientW, clientH, outerW, outerH, x, y;
};

void expectPlan(const WindowPlacementPlan& p, const Expected& e) {
    EXPECT_EQ(p.clientW, e.clientW);
    EXPECT_EQ(p.clientH, e.clientH);
    EXPECT_EQ(p.outerW, e.outerW);
    EXPECT_EQ(p.outerH, e.outerH);
    EXPECT_EQ(p.x, e.x);
    EXPECT_EQ(p.y, e.y);
}

struct FitCase {
    int workLeft, workTop, workW, workH;
    int optW, optH;
    Expected want;
};

// Work area, frame and scale of the monitor, then the --size values.
struct MonitorCase {
    int workLeft, workTop, workW, workH, frameW, frameH, dpi;
    int optW, optH;
    Expected want;
};

TEST(WindowFit, WorkedExamples) {
    const FitCase cases[] = {
        // 1366 x 728 work area, 16 x 39 frame: shrinks to 1120 x 630.
        {0, 0, 1366, 728, 0, 0, 1120, 630, 1136, 669, 115, 29},
        {100, 50, 1366, 728, 0, 0, 1120, 630, 1136, 669, 215, 79},
        // 1920 x 1040 does not fit 1920 x 1080 either.
        {0, 0, 1920, 1040, 0, 0, 1630, 917, 1646, 956, 137, 42},
        // Plenty of room: unchanged.
        {0, 0, 3840, 2120, 0, 0, 1920, 1080, 1936, 1119, 952, 500},
        // --size turns fitting off, even beyond the work area (negative offset); a window
        // narrower than the minimum is centred at the minimum's width, which it gets anyway.
        {0, 0, 1366, 728, 800, 600, 944, 600, 960, 639, 203, 44},
        {0, 0, 1366, 728, 3000, 2000, 3000, 2000, 3016, 2039, -825, -655},
        // Width 0 falls back to 1920 and fitting applies with the given height (then the
        // minimum height).
        {0, 0, 1366, 728, 0, 600, 1240, 541, 1256, 580, 55, 74},
        // Negative sizes count as not given.
        {0, 0, 1366, 728, -5, -5, 1120, 630, 1136, 669, 115, 29},
        // Sizes past what any window can be are taken as the largest one, without overflow.
        {0, 0, 1366, 728, 2147483647, 1, 16384, 541, 16400, 580, -7517, 74},
        {0, 0, 1366, 728, 2147483647, 2147483647, 16384, 16384, 16400, 16423, -7517, -7847},
    };
    for (const FitCase& c : cases) {
        WindowPlacementPlan p = fitWindow(c.workLeft, c.workTop, c.workW, c.workH, 16, 39, 96, c.optW, c.optH);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        expectPlan(p, c.want);
    }
}

TEST(WindowFit, DefaultSizeGrowsWithTheMonitorsScale) {
    const MonitorCase cases[] = {
        // Room enough: the design times the scale (150 %, 200 %), frames of those scales.
        {0, 0, 3840, 2100, 24, 58, 144, 0, 0, 2880, 1620, 2904, 1678, 468, 211},
        {0, 0, 7680, 4240, 32, 78, 192, 0, 0, 3840, 2160, 3872, 2238, 1904, 1001},
        // A 3840 x 2160 screen at 200 % holds the window as 1920 x 1080 at 100 % would:
        // fitted to the work area, not a quarter of it.
        {0, 0, 3840, 2080, 32, 78, 192, 0, 0, 3262, 1835, 3294, 1913, 273, 83},
        // 125 % on a screen already too small for 100 %: the same fitted window.
        {0, 0, 1920, 1040, 16, 39, 120, 0, 0, 1630, 917, 1646, 956, 137, 42},
        // --size is in pixels whatever the scale.
        {0, 0, 3840, 2080, 32, 78, 192, 1280, 720, 1280, 720, 1312, 798, 1264, 641},
        // An unknown scale is 100 %.
        {0, 0, 3840, 2120, 16, 39, 0, 0, 0, 1920, 1080, 1936, 1119, 952, 500},
        {0, 0, 3840, 2120, 16, 39, -1, 0, 0, 1920, 1080, 1936, 1119, 952, 500},
        // An absurd scale keeps the design's proportions and overflows nothing.
        {0, 0, 1366, 728, 16, 39, INT_MAX, 0, 0, 1119, 630, 1135, 669, 115, 29},
    };
    for (const MonitorCase& c : cases) {
        WindowPlacementPlan p =
            fitWindow(c.workLeft, c.workTop, c.workW, c.workH, c.frameW, c.frameH, c.dpi, c.optW, c.optH);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        expectPlan(p, c.want);
    }
}

TEST(WindowFit, MinimumSizeNeverExceedsTheWorkArea) {
    const struct {
        int workW, workH, w, h;
    } cases[] = {
        {1920, 1040, 960, 580}, {1024, 560, 960, 560}, {800, 480, 800, 480},
        {960, 580, 960, 580},   {0, 0, 960, 580},      {-5, 600, 960, 580},
    };
    for (const auto& c : cases) {
        WindowSize least = minimumWindowSize(c.workW, c.workH);
        EXPECT_EQ(least.w, c.w) << c.workW << "x" << c.workH;
        EXPECT_EQ(least.h, c.h) << c.workW << "x" << c.workH;
    }
}

TEST(WindowFit, SmallScreensHoldTheWholeWindowAtItsFinalSize) {
    const MonitorCase cases[] = {
        // 1024 x 600 with a 40-pixel taskbar: the fitted 862 x 515 grows to the minimum's
        // width and the whole work area's height, placed at that size.
        {0, 0, 1024, 560, 16, 39, 96, 0, 0, 944, 521, 960, 560, 32, 0},
        {1920, 40, 1024, 560, 16, 39, 96, 0, 0, 944, 521, 960, 560, 1952, 40},
        {0, 0, 1024, 600, 16, 39, 96, 0, 0, 944, 541, 960, 580, 32, 10},
        {0, 0, 1024, 560, 32, 78, 192, 0, 0, 928, 482, 960, 560, 32, 0},
        // Smaller than the minimum both ways: the work area exactly.
        {0, 0, 800, 480, 16, 39, 96, 0, 0, 784, 441, 800, 480, 0, 0},
        // --size may still exceed the work area.
        {0, 0, 800, 480, 16, 39, 96, 800, 600, 800, 600, 816, 639, -8, -79},
    };
    for (const MonitorCase& c : cases) {
        WindowPlacementPlan p =
            fitWindow(c.workLeft, c.workTop, c.workW, c.workH, c.frameW, c.frameH, c.dpi, c.optW, c.optH);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        expectPlan(p, c.want);
    }
}

}  // namespace

// A shortcut's "minimised" or "maximised" is followed; hiding, or anything unknown, still shows
// the window: a hidden installer could be neither reached nor closed.
TEST(WindowFit, FirstShowingFollowsTheStarterButNeverHides) {
    const struct {
        int requested, shown;
    } cases[] = {
        {10, 5},  // SW_SHOWDEFAULT: started without a show request
        {1, 5},   // SW_SHOWNORMAL
        {0, 5},   // SW_HIDE
        {4, 5},   // SW_SHOWNOACTIVATE
        {2, 2},   // SW_SHOWMINIMIZED
        {6, 6},   // SW_MINIMIZE
        {7, 7},   // SW_SHOWMINNOACTIVE
        {11, 7},  // SW_FORCEMINIMIZE
        {3, 3},   // SW_SHOWMAXIMIZED
        {-1, 5},
        {99, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(initialShowCommand(c.requested), c.shown) << c.requested;
}
