#include <gtest/gtest.h>

#include "render/text_keys.h"

// What the keys decide is which requests share one cache entry: requests that would draw the
// same get one entry, any difference that shows on screen gets its own.
TEST(TextKeys, FormatsShareAnEntryOnlyWhenTheyPrintAlike) {
    struct Case {
        const char* why;
        int languageA;
        float sizeA;
        int weightA;
        int languageB;
        float sizeB;
        int weightB;
        bool shared;
    } cases[] = {
        {"same request", 0, 15, 600, 0, 15, 600, true},
        {"sizes that print alike", 0, 14.52f, 700, 0, 14.54f, 700, true},
        {"half a unit apart", 0, 13.5f, 500, 0, 14, 500, false},
        {"a tenth apart", 0, 13.5f, 500, 0, 13.6f, 500, false},
        {"other language", 0, 14.5f, 700, 1, 14.5f, 700, false},
        {"other weight", 0, 14.5f, 600, 0, 14.5f, 700, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textFormatKey(c.languageA, c.sizeA, c.weightA) == textFormatKey(c.languageB, c.sizeB, c.weightB),
                  c.shared)
            << c.why;
}

TEST(TextKeys, LayoutsShareAnEntryOnlyForTheSameTextInTheSameBox) {
    const std::wstring label = L"\u5B89\u88C5";
    struct Layout {
        int language;
        float size;
        int weight;
        float maxWidth, maxHeight;
        int hAlign, vAlign;
        bool wrap;
        std::wstring text;
        std::wstring key() const {
            return textLayoutKey(language, size, weight, maxWidth, maxHeight, hAlign, vAlign, wrap, text);
        }
    };
    const Layout base{0, 18, 600, 200, 48, 1, 1, false, label};
    auto with = [&](auto change) {
        Layout l = base;
        change(l);
        return l;
    };
    struct Case {
        const char* why;
        Layout a, b;
        bool shared;
    } cases[] = {
        {"same request", base, base, true},
        // 199.6 and 200.4 both print as 200: one layout serves both widths.
        {"widths that round alike", with([](Layout& l) { l.maxWidth = 199.6f; }),
         with([](Layout& l) { l.maxWidth = 200.4f; }), true},
        {"one unit wider", base, with([](Layout& l) { l.maxWidth = 201; }), false},
        {"one unit taller", base, with([](Layout& l) { l.maxHeight = 49; }), false},
        {"other language", base, with([](Layout& l) { l.language = 1; }), false},
        {"other size", base, with([](Layout& l) { l.size = 18.5f; }), false},
        {"other weight", base, with([](Layout& l) { l.weight = 700; }), false},
        {"other horizontal alignment", base, with([](Layout& l) { l.hAlign = 0; }), false},
        {"other vertical alignment", base, with([](Layout& l) { l.vAlign = 0; }), false},
        {"wrapping", base, with([](Layout& l) { l.wrap = true; }), false},
        {"other text", base, with([](Layout& l) { l.text = L"\u5B89"; }), false},
        // A text that itself looks like a key field cannot collide with another box.
        {"text shaped like a field", with([](Layout& l) { l.text = L"1|x"; }),
         with([](Layout& l) {
             l.wrap = true;
             l.text = L"x";
         }),
         false},
        // Measuring uses a 4000-unit box.
        {"huge boxes", with([](Layout& l) { l.maxWidth = 4000; }), with([](Layout& l) { l.maxWidth = 4001; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.key() == c.b.key(), c.shared) << c.why;
    // Sizes beyond any box still make a key (the buffer holds any float printed in full).
    EXPECT_FALSE(textLayoutKey(0, 3.4e38f, 600, 3.4e38f, -3.4e38f, 0, 0, true, L"a").empty());
}
