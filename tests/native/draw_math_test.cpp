#include <gtest/gtest.h>

#include "render/draw_math.h"

namespace {

void expectColour(const ColorRgba& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-5f);
    EXPECT_NEAR(c.g, g, 1e-5f);
    EXPECT_NEAR(c.b, b, 1e-5f);
    EXPECT_NEAR(c.a, a, 1e-5f);
}

TEST(DrawMath, HexColoursSplitIntoChannels) {
    expectColour(rgbaFromHex(0xE85050, 0.5f), 0xE8 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 0.5f);
    // Bits above the 24 colour bits are ignored.
    expectColour(rgbaFromHex(0xFF000000u | 0x0000FF, 1), 0, 0, 1, 1);
}

TEST(DrawMath, ShadowLayersGrowOutwardsAndFadeFromTheInside) {
    auto layers = shadowLayers({100, 100, 200, 150}, 8, 16, 0.4f, 6);
    // Largest first: i = 8, g = 16.
    EXPECT_FLOAT_EQ(layers[0].rect.left, 84);
    EXPECT_FLOAT_EQ(layers[0].rect.top, 100 - 16 + 6);
    EXPECT_FLOAT_EQ(layers[0].rect.right, 216);
    EXPECT_FLOAT_EQ(layers[0].rect.bottom, 150 + 16 + 6);
    EXPECT_FLOAT_EQ(layers[0].radius, 24);
    EXPECT_NEAR(layers[0].alpha, 0.4f * 0.02f, 1e-6f);  // (1 - 1)^2 leaves only the base
    // Innermost (i = 1) is still 0.125 * spread larger than the rect on every side.
    EXPECT_FLOAT_EQ(layers[7].rect.left, 98);
    EXPECT_FLOAT_EQ(layers[7].rect.bottom, 158);
    EXPECT_NEAR(layers[7].alpha, 0.875f * 0.875f * 0.4f * 0.55f + 0.008f, 1e-6f);
    for (int i = 1; i < 8; ++i) {
        EXPECT_GT(layers[i].alpha, layers[i - 1].alpha);
        EXPECT_LT(layers[i].rect.right, layers[i - 1].rect.right);
    }
    // With a negative radius the outer layers round, the inner ones stay square.
    auto square = shadowLayers({0, 0, 10, 10}, -4, 8, 1, 0);
    EXPECT_FLOAT_EQ(square[0].radius, 4);
    EXPECT_LE(square[7].radius, 0);
}

TEST(DrawMath, BitmapFitAndCover) {
    struct Case {
        bool cover;
        float anchorY;
        RectF expected;
    } cases[] = {
        // 200 x 100 picture into a 100 x 100 box.
        {false, 0.5f, {0, 25, 100, 75}},
        {false, 0.0f, {0, 0, 100, 50}},
        {true, 0.5f, {-50, 0, 150, 100}},
        {true, 0.0f, {-50, 0, 150, 100}},
    };
    for (const Case& c : cases) {
        RectF r = bitmapFitRect(200, 100, {0, 0, 100, 100}, c.cover, c.anchorY);
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
    // A tall picture anchored at the top covers a wide box from its top edge down.
    RectF top = bitmapFitRect(100, 400, {10, 20, 210, 120}, true, 0);
    EXPECT_FLOAT_EQ(top.top, 20);
    EXPECT_FLOAT_EQ(top.bottom, 820);
    // An empty picture draws nothing instead of dividing by zero.
    RectF empty = bitmapFitRect(0, 0, {0, 0, 10, 10}, true, 0.5f);
    EXPECT_EQ(empty.right - empty.left, 0);
}

TEST(DrawMath, ButtonLooksByStyleAndState) {
    RectF rect{10, 20, 110, 60};
    // Primary: shadow grows with hover; press deepens the fill and moves the face 1 down.
    ButtonLook rest = buttonLook(0, rect, 0, false, true);
    EXPECT_TRUE(rest.shadow);
    EXPECT_FLOAT_EQ(rest.shadowSpread, 10);
    EXPECT_FLOAT_EQ(rest.shadowOpacity, 0.22f);
    EXPECT_EQ(rest.shadowRgb, 0xE85050u);
    expectColour(rest.fill, 0xE8 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1);
    expectColour(rest.label, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(rest.face.top, 20);
    ButtonLook pressed = buttonLook(0, rect, 1, true, true);
    EXPECT_FLOAT_EQ(pressed.shadowSpread, 16);
    EXPECT_FLOAT_EQ(pressed.face.top, 21);
    EXPECT_FLOAT_EQ(pressed.face.bottom, 61);
    EXPECT_FLOAT_EQ(pressed.face.left, 10);
    expectColour(pressed.fill, 0xD4 / 255.0f, 0x3F / 255.0f, 0x3F / 255.0f, 1);  // k = 0.6 + 0.4
    // Disabled Primary: no shadow, everything at 0.45.
    ButtonLook disabled = buttonLook(0, rect, 0, false, false);
    EXPECT_FALSE(disabled.shadow);
    EXPECT_FLOAT_EQ(disabled.fill.a, 0.45f);
    EXPECT_FLOAT_EQ(disabled.label.a, 0.45f);

    ButtonLook soft = buttonLook(1, rect, 0.5f, false, true);
    expectColour(soft.fill, (0xFC + (0xF9 - 0xFC) * 0.5f) / 255, (0xE8 + (0xD5 - 0xE8) * 0.5f) / 255,
                 (0xE8 + (0xD5 - 0xE8) * 0.5f) / 255, 1);
    EXPECT_FALSE(soft.border);
    expectColour(soft.label, 0xB5 / 255.0f, 0x33 / 255.0f, 0x33 / 255.0f, 1);

    // Outline: no overlay at exactly 0 hover; the overlay alpha ignores the disabled dimming.
    EXPECT_FALSE(buttonLook(2, rect, 0, false, true).overlay);
    ButtonLook outline = buttonLook(2, rect, 1, false, false);
    EXPECT_TRUE(outline.overlay);
    EXPECT_FLOAT_EQ(outline.overlayColour.a, 0.04f);
    EXPECT_FLOAT_EQ(outline.borderWidth, 1.2f);
    expectColour(outline.borderColour, 0xC4 / 255.0f, 0xC4 / 255.0f, 0xCF / 255.0f, 0.45f);

    // Plain, and any unknown style drawn as Plain.
    for (int style : {3, 7, -1}) {
        ButtonLook plain = buttonLook(style, rect, 1, false, true);
        EXPECT_TRUE(plain.border);
        EXPECT_FLOAT_EQ(plain.borderWidth, 1.4f);
        expectColour(plain.borderColour, 0xEA / 255.0f, 0xDF / 255.0f, 0xE4 / 255.0f, 1);
        expectColour(plain.fill, (255 + (0xFC - 255) * 0.6f) / 255, (255 + (0xE8 - 255) * 0.6f) / 255,
                     (255 + (0xE8 - 255) * 0.6f) / 255, 1);
    }
}

}  // namespace
