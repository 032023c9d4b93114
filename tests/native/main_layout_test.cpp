#include <gtest/gtest.h>

#include <cmath>

#include "screens/main_layout.h"

namespace {

TEST(CanvasMapping, FitsTheCanvasCentredWithBars) {
    struct Case {
        float w, h, scale, offsetX, offsetY;
    };
    const Case cases[] = {
        {1920, 1080, 1, 0, 0},
        {1280, 720, 2.0f / 3, 0, 0},
        {2560, 1080, 1, 320, 0},          // wider than 16:9: bars left and right
        {1080, 1080, 0.5625f, 0, 236.25f}, // taller: bars above and below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CanvasMapping m = canvasMapping(c.w, c.h);
        EXPECT_FLOAT_EQ(m.scale, c.scale);
        EXPECT_FLOAT_EQ(m.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(m.offsetY, c.offsetY);
    }
}

TEST(Entrance, GroupsEnterStaggeredAndSettle) {
    float p[entranceGroupCount];
    entranceProgresses(0.15, false, p);
    EXPECT_GT(p[0], 0.0f);
    EXPECT_LT(p[0], 1.0f);
    EXPECT_EQ(p[1], 0.0f);  // progress 0 draws nothing at all
    EXPECT_EQ(p[2], 0.0f);

    // Ease-out cubic: halfway through its 0.9 s a group is at 1 - 0.5^3.
    EXPECT_FLOAT_EQ(entranceProgress(0.45 + 0.28, 0.28f), 0.875f);
    EXPECT_EQ(entranceProgress(-0.2, 0), 0.0f);  // waiting before the start

    entranceProgresses(1.18, false, p);
    for (float v : p) EXPECT_FLOAT_EQ(v, 1.0f);
    entranceProgresses(1.31, false, p);
    for (float v : p) EXPECT_EQ(v, 1.0f);
    // A screenshot shows the settled interface whatever the clock says.
    entranceProgresses(-5, true, p);
    for (float v : p) EXPECT_EQ(v, 1.0f);
}

TEST(FishField, FirstBackdropFishStartsAtTheLeftEdgeAboveTheTop) {
    // Seed 0, index 0 has k = 0: period 13 s, phase 0, smallest size.
    FishPose f = fishPose(0, 1920, 1080, 0, 1, 0, 1);
    EXPECT_NEAR(f.x, 0, 1e-9);
    EXPECT_NEAR(f.y, -40, 1e-9);
    EXPECT_NEAR(f.size, 0.7, 1e-9);
    EXPECT_EQ(f.rgb, 0xF7B9C8u);
    EXPECT_FLOAT_EQ(f.alpha, 0.55f);

    // Half a fall later it is halfway down; one whole period later it is back at the top.
    FishPose half = fishPose(0, 1920, 1080, 6.5, 1, 0, 1);
    EXPECT_NEAR(half.y, 0.5 * (1080 + 80) - 40, 1e-6);
    FishPose again = fishPose(0, 1920, 1080, 13, 1, 0, 1);
    EXPECT_NEAR(again.y, -40, 1e-6);

    // Sizes follow the window height only.
    FishPose small = fishPose(0, 1920, 540, 0, 1, 0, 1);
    EXPECT_NEAR(small.size, 0.35, 1e-9);
    EXPECT_NEAR(small.y, -20, 1e-9);
}

TEST(FishField, IsDeterministicAndStaysInItsRanges) {
    for (int seed : {0, 7}) {
        for (int i = 0; i < 36; i++) {
            for (double t : {0.0, 3.3, 47.25, 1000.0}) {
                FishPose a = fishPose(i, 1280, 720, t, 0.75f, seed, 1);
                FishPose b = fishPose(i, 1280, 720, t, 0.75f, seed, 1);
                EXPECT_EQ(a.x, b.x);
                EXPECT_EQ(a.y, b.y);
                EXPECT_EQ(a.angleDeg, b.angleDeg);
                double s = 720.0 / 1080;
                EXPECT_GE(a.y, -40 * s - 1e-9);
                EXPECT_LE(a.y, 720 + 40 * s + 1e-9);
                EXPECT_GE(a.size, 0.7 * s - 1e-9);
                EXPECT_LE(a.size, 1.492 * s + 1e-9);
                EXPECT_GE(a.alpha, 0.55f * 0.75f - 1e-6f);
                EXPECT_LE(a.alpha, 0.865f * 0.75f + 1e-6f);
                const uint32_t colours[3] = {0xF7B9C8, 0xF4A7B9, 0xFAD0DA};
                EXPECT_EQ(a.rgb, colours[i % 3]);
            }
        }
    }
}

TEST(FishField, FrontFishAreSpreadOverTheHeight) {
    // With seed 0 the fish fall with their drift; with a seed the height is offset by the
    // index so ten front fish do not start together. At time 0 the backdrop's first fish
    // is above the window while the front field covers the height.
    int inUpperHalf = 0, inLowerHalf = 0;
    for (int i = 0; i < 10; i++) {
        FishPose f = fishPose(i, 1920, 1080, 0, 0.42f, 7, 0.75f);
        (f.y < 540 ? inUpperHalf : inLowerHalf)++;
    }
    EXPECT_GE(inUpperHalf, 2);
    EXPECT_GE(inLowerHalf, 2);
}

}  // namespace
