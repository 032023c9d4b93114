#include <gtest/gtest.h>

#include "render/text_keys.h"

TEST(TextKeys, FormatKeyPrintsSizeWithOneDecimal) {
    EXPECT_EQ(textFormatKey(0, 15, 600), L"0|15.0|600");
    EXPECT_EQ(textFormatKey(1, 13.5f, 500), L"1|13.5|500");
    // Sizes that print alike share a format.
    EXPECT_EQ(textFormatKey(0, 14.52f, 700), textFormatKey(0, 14.54f, 700));
    EXPECT_NE(textFormatKey(0, 14.5f, 700), textFormatKey(1, 14.5f, 700));
}

TEST(TextKeys, LayoutKeyRoundsTheBoxAndEndsWithTheText) {
    std::wstring label = L"\u5B89\u88C5";
    EXPECT_EQ(textLayoutKey(0, 18, 600, 200, 48, 1, 1, false, label), L"0|18.0|600|200|48|1|1|0|" + label);
    // 199.6 and 200.4 both print as 200: one layout serves both widths.
    EXPECT_EQ(textLayoutKey(0, 18, 600, 199.6f, 48, 1, 1, false, label),
              textLayoutKey(0, 18, 600, 200.4f, 48, 1, 1, false, label));
    EXPECT_NE(textLayoutKey(0, 18, 600, 200, 48, 1, 1, false, label),
              textLayoutKey(0, 18, 600, 201, 48, 1, 1, false, label));
    EXPECT_NE(textLayoutKey(0, 18, 600, 200, 48, 1, 1, false, label),
              textLayoutKey(0, 18, 600, 200, 48, 1, 1, true, label));
    // A text that itself looks like a key field cannot collide with another box: the prefix
    // has a fixed number of fields.
    EXPECT_NE(textLayoutKey(0, 18, 600, 200, 48, 1, 1, false, L"1|x"),
              textLayoutKey(0, 18, 600, 200, 48, 1, 1, true, L"x"));
    // Huge boxes (measuring uses 4000) and non-finite sizes still format without overflow.
    EXPECT_EQ(textLayoutKey(1, 20, 500, 4000, 40, 0, 0, false, L"a"), L"1|20.0|500|4000|40|0|0|0|a");
    EXPECT_FALSE(textLayoutKey(0, 3.4e38f, 600, 3.4e38f, -3.4e38f, 0, 0, true, L"a").empty());
}
