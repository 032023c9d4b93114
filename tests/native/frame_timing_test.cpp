#include <gtest/gtest.h>

#include <cmath>

#include "core/app_state.h"
#include "render/frame_timing.h"
#include "render/render.h"

namespace {

class FrameTimingTest : public testing::Test {
protected:
    void SetUp() override {
        app = AppState{};
        layerDirty = false;
        screenshotMode = false;
    }
    void TearDown() override {
        app = AppState{};
        layerDirty = true;
        screenshotMode = false;
    }
};

TEST_F(FrameTimingTest, SheetOpenAlphaCurve) {
    EXPECT_EQ(sheetOpenAlpha(), 0);  // no sheet
    app.activeSheet = ErrorSheet;
    app.sheetOpenTime = 10;
    struct Case {
        double now;
        float alpha;
    } cases[] = {
        {9, 0}, {10, 0}, {10.2, 0.875f}, {10.1, 1 - 0.75f * 0.75f * 0.75f}, {10.4, 1}, {20, 1},
    };
    for (const Case& c : cases) {
        app.frameTime = c.now;
        EXPECT_NEAR(sheetOpenAlpha(), c.alpha, 1e-5f) << c.now;
    }
    app.frameTime = 10;
    screenshotMode = true;
    EXPECT_EQ(sheetOpenAlpha(), 1);
}

TEST_F(FrameTimingTest, SheetAnimatingWhileOpeningClosingAndEarlyDoneSheet) {
    app.frameTime = 100;
    EXPECT_FALSE(sheetAnimating());
    app.activeSheet = ErrorSheet;
    app.sheetOpenTime = 99.8;
    EXPECT_TRUE(sheetAnimating());  // still opening
    app.sheetOpenTime = 99.5;
    EXPECT_FALSE(sheetAnimating());
    EXPECT_FALSE(sheetBakedNow()) << "a settled sheet is not baked while the intro runs";
    app.introFinished = true;
    EXPECT_TRUE(sheetBakedNow());
    // The done sheet keeps animating its badge for 0.8 s.
    app.activeSheet = DoneSheet;
    EXPECT_TRUE(sheetAnimating());
    EXPECT_FALSE(sheetBakedNow());
    app.sheetOpenTime = 99.1;
    EXPECT_FALSE(sheetAnimating());
    // A closing sheet animates whatever else is open.
    app.activeSheet = NoSheet;
    app.sheetCloseStart = 99.99;
    EXPECT_TRUE(sheetAnimating());
}

TEST_F(FrameTimingTest, ClosingSheetFadesOutCubically) {
    app.sheetCloseStart = 5;
    app.frameTime = 5;
    EXPECT_FLOAT_EQ(sheetCloseAlpha(), 1);
    app.frameTime = 5.15;
    EXPECT_NEAR(sheetCloseAlpha(), 0.125f, 1e-5f);
    // Drawn for about 0.235 s: (1 - t)^3 <= 0.01 from t = 0.7846.
    app.frameTime = 5 + 0.3 * 0.78;
    EXPECT_GT(sheetCloseAlpha(), 0.01f);
    app.frameTime = 5 + 0.3 * 0.79;
    EXPECT_LE(sheetCloseAlpha(), 0.01f);
    app.frameTime = 6;
    EXPECT_EQ(sheetCloseAlpha(), 0);
}

TEST_F(FrameTimingTest, HoverEasesAQuarterPerFrameAndSettles) {
    // Every hit id eases when hovered, the first and the last included.
    for (int id = 1; id <= 23; ++id) {
        app.hoverAmount.clear();
        app.hoveredId = id;
        easeHover();
        EXPECT_FLOAT_EQ(app.hoverAmount[id], 0.25f) << id;
        EXPECT_FALSE(hoverSettled()) << id;
    }
    app.hoverAmount.clear();
    app.hoveredId = 8;
    easeHover();
    EXPECT_FLOAT_EQ(app.hoverAmount[8], 0.25f);
    EXPECT_FLOAT_EQ(app.hoverAmount[1], 0);
    EXPECT_FALSE(hoverSettled());
    for (int i = 0; i < 15; ++i) easeHover();
    EXPECT_NEAR(app.hoverAmount[8], 1 - std::pow(0.75, 16), 1e-5);
    EXPECT_FALSE(hoverSettled());  // 0.75^16 is still just above 0.01
    easeHover();
    EXPECT_TRUE(hoverSettled());
    // From 1, the amount falls to 0.01 or less after 17 frames, not before.
    app.hoveredId = 0;
    app.hoverAmount[8] = 1;
    for (int i = 0; i < 16; ++i) easeHover();
    EXPECT_GT(app.hoverAmount[8], 0.01f);
    EXPECT_FALSE(hoverSettled());
    easeHover();
    EXPECT_LE(app.hoverAmount[8], 0.01f);
    EXPECT_TRUE(hoverSettled());
}

TEST_F(FrameTimingTest, MainLayerRedrawConditions) {
    // A settled main screen needs no redraw.
    app.locationState = Found;
    app.mainFadeInStart = 0;
    app.frameTime = 10;
    EXPECT_FALSE(mainLayerNeedsRedraw(false, false));
    struct Case {
        const char* what;
        void (*apply)();
    } cases[] = {
        {"dirty", [] { layerDirty = true; }},
        {"entrance", [] { app.frameTime = 1.3; }},
        {"detecting", [] { app.locationState = Detecting; }},
        {"installing", [] { app.installPhase = 1; }},
        {"pressed", [] { app.pressedId = 8; }},
        {"hover moving", [] { app.hoverAmount[3] = 0.02f; }},
    };
    for (const Case& c : cases) {
        AppState keep = app;
        c.apply();
        EXPECT_TRUE(mainLayerNeedsRedraw(false, false)) << c.what;
        app = keep;
        layerDirty = false;
    }
    EXPECT_TRUE(mainLayerNeedsRedraw(true, false));
    EXPECT_TRUE(mainLayerNeedsRedraw(false, true));
    EXPECT_FALSE(mainLayerNeedsRedraw(true, true));
    // The entrance never forces a redraw in screenshot mode.
    app.frameTime = 0.5;
    EXPECT_TRUE(mainLayerNeedsRedraw(false, false));
    screenshotMode = true;
    EXPECT_FALSE(mainLayerNeedsRedraw(false, false));
}

}  // namespace
