#include <gtest/gtest.h>

#include "app/window_fit.h"

namespace {

struct FitCase {
    int workLeft, workTop, workW, workH;
    int optW, optH;
    int clientW, clientH, outerW, outerH, x, y;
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
        // --size turns fitting off, even beyond the work area (negative offset).
        {0, 0, 1366, 728, 800, 600, 800, 600, 816, 639, 275, 44},
        {0, 0, 1366, 728, 3000, 2000, 3000, 2000, 3016, 2039, -825, -655},
        // Width 0 falls back to 1920 and fitting applies with the given height.
        {0, 0, 1366, 728, 0, 600, 1240, 387, 1256, 426, 55, 151},
        // Negative sizes count as not given.
        {0, 0, 1366, 728, -5, -5, 1120, 630, 1136, 669, 115, 29},
        // Sizes past what any window can be are taken as the largest one, without overflow.
        {0, 0, 1366, 728, 2147483647, 1, 16384, 1, 16400, 40, -7517, 344},
        {0, 0, 1366, 728, 2147483647, 2147483647, 16384, 16384, 16400, 16423, -7517, -7847},
    };
    for (const FitCase& c : cases) {
        WindowPlacementPlan p = fitWindow(c.workLeft, c.workTop, c.workW, c.workH, 16, 39, c.optW, c.optH);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(p.clientW, c.clientW);
        EXPECT_EQ(p.clientH, c.clientH);
        EXPECT_EQ(p.outerW, c.outerW);
        EXPECT_EQ(p.outerH, c.outerH);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

}  // namespace
