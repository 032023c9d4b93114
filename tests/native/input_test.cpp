#include <gtest/gtest.h>

#include <cmath>

#include "app/input.h"
#include "core/app_state.h"
#include "tests/native/fake_platform.h"

namespace {

HitRegion region(int id, float l, float t, float r, float b, Matrix3x2 m = {}, bool enabled = true) {
    HitRegion h;
    h.hitId = id;
    h.rect = {l, t, r, b};
    h.transform = m;
    h.enabled = enabled;
    return h;
}

Matrix3x2 scaleTranslate(float s, float dx, float dy) {
    Matrix3x2 m;
    m.m11 = s;
    m.m22 = s;
    m.dx = dx;
    m.dy = dy;
    return m;
}

// A rotation by 90 degrees about the origin followed by a shift: (x, y) -> (-y + dx, x + dy).
Matrix3x2 quarterTurn(float dx, float dy) {
    Matrix3x2 m;
    m.m11 = 0;
    m.m12 = 1;
    m.m21 = -1;
    m.m22 = 0;
    m.dx = dx;
    m.dy = dy;
    return m;
}

class InputTest : public testing::Test {
protected:
    void SetUp() override {
        app = AppState{};
        resetFakePlatform();
    }
    void TearDown() override { app = AppState{}; }
};

TEST_F(InputTest, HitTestMapsPointsBackThroughEachRegionsTransform) {
    Matrix3x2 singular;
    singular.m11 = 0;
    singular.m22 = 0;
    app.hitRegions = {
        region(5, 0, 0, 100, 100),
        // Half-scale canvas shifted by (200, 0): design rect 0..100 covers window 200..250.
        region(6, 0, 0, 100, 100, scaleTranslate(0.5f, 200, 0)),
        // Quarter turn: design rect x 0..40, y 0..10 covers window x 290..300, y 0..40.
        region(7, 0, 0, 40, 10, quarterTurn(300, 0)),
        region(9, 400, 0, 450, 50, {}, false),
        region(12, -1000, -1000, 1000, 1000, singular),
        // Drawn later, so it wins over region 5 where they overlap.
        region(8, 50, 50, 150, 150),
    };
    struct Case {
        float x, y;
        int expected;
    } cases[] = {
        {0, 0, 5},        // left and top edges are inside
        {99.9f, 10, 5},
        {100, 10, 0},     // right edge is outside
        {10, 100, 0},     // bottom edge is outside
        {60, 60, 8},      // overlap: the later region
        {149, 149, 8},
        {200, 0, 6},
        {249.9f, 49.9f, 6},
        {250, 10, 0},
        {295, 20, 7},
        {289, 20, 0},
        {295, 41, 0},
        {420, 20, -1},    // disabled element
        {-5, -5, 0},      // outside the client area during capture
        {700, 700, 0},    // only the singular region spans this; it never matches
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitTest(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(InputTest, ClickFilterByOpenSheet) {
    struct Case {
        SheetId sheet;
        int id;
        bool counts;
    } cases[] = {
        {NoSheet, 1, true},        {NoSheet, 8, true},        {NoSheet, 21, true},
        {LanguageSheet, 1, false}, {LanguageSheet, 4, false}, {LanguageSheet, 5, false},
        {LanguageSheet, 10, true}, {LanguageSheet, 21, true}, {LanguageSheet, 22, true},
        {DoneSheet, 1, true},      {DoneSheet, 4, true},      {DoneSheet, 5, false},
        {DoneSheet, 8, false},     {DoneSheet, 9, false},     {DoneSheet, 12, true},
        {ErrorSheet, 3, true},     {ErrorSheet, 6, false},    {ErrorSheet, 14, true},
        {ErrorSheet, 23, false},
    };
    for (const Case& c : cases) {
        app.activeSheet = c.sheet;
        EXPECT_EQ(clickCounts(c.id), c.counts) << "sheet " << c.sheet << " id " << c.id;
    }
}

TEST_F(InputTest, HandCursorRule) {
    struct Case {
        SheetId sheet;
        int hovered;
        bool hand;
    } cases[] = {
        {NoSheet, 0, false},       {NoSheet, 8, true},         {NoSheet, 23, true},
        {DoneSheet, 21, true},     {ErrorSheet, 21, true},     {LanguageSheet, 21, false},
        {LanguageSheet, 22, false}, {DoneSheet, 22, false},    {LanguageSheet, 10, true},
    };
    for (const Case& c : cases) {
        app.activeSheet = c.sheet;
        app.hoveredId = c.hovered;
        EXPECT_EQ(wantsHandCursor(), c.hand) << "sheet " << c.sheet << " hovered " << c.hovered;
    }
}

TEST_F(InputTest, PointerMoveTracksHoverButNeverADisabledElement) {
    app.hitRegions = {region(8, 0, 0, 10, 10), region(9, 20, 0, 30, 10, {}, false)};
    pointerMove(5, 5);
    EXPECT_EQ(app.hoveredId, 8);
    EXPECT_EQ(app.mouseX, 5);
    pointerMove(25, 5);
    EXPECT_EQ(app.hoveredId, 0);
    pointerMove(50, 50);
    EXPECT_EQ(app.hoveredId, 0);
    EXPECT_EQ(app.mouseY, 50);
}

}  // namespace
