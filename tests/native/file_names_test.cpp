#include <gtest/gtest.h>

#include <string>

#include "patch/file_names.h"

namespace {

const char* problemName(NameProblem p) {
    switch (p) {
    case NameProblem::none: return "none";
    case NameProblem::empty: return "empty";
    case NameProblem::tooLong: return "tooLong";
    case NameProblem::badCharacter: return "badCharacter";
    case NameProblem::trailingDotOrSpace: return "trailingDotOrSpace";
    case NameProblem::device: return "device";
    case NameProblem::shortNameForm: return "shortNameForm";
    case NameProblem::caseOutsideAscii: return "caseOutsideAscii";
    }
    return "?";
}

// A code point outside the first plane as wchar_t text, on either width of wchar_t.
std::wstring beyondBmp(char32_t c) {
    if (sizeof(wchar_t) > 2) return std::wstring(1, (wchar_t)c);
    c -= 0x10000;
    return {(wchar_t)(0xD800 + (c >> 10)), (wchar_t)(0xDC00 + (c & 0x3FF))};
}

TEST(FileNames, EachNameMeansOneFile) {
    struct Case {
        const char* what;
        std::wstring name;
        NameProblem problem;
    } cases[] = {
        {"plain", L"data.xp3", NameProblem::none},
        {"ASCII letters in any case", L"Patch2.XP3", NameProblem::none},
        {"Chinese, which has no letter case", L"\u8865\u4E01 \u4E00.xp3", NameProblem::none},
        {"kana, digits, dashes", L"\u30D1\u30C3\u30C1-2_v1.2.xp3", NameProblem::none},
        {"outside the first plane, no case", beyondBmp(0x20BB7) + L".xp3", NameProblem::none},
        {"a tilde without a digit", L"data~old.xp3", NameProblem::none},
        {"a device name inside a longer name", L"console.xp3", NameProblem::none},
        {"COM10 is no device", L"COM10.xp3", NameProblem::none},
        {"a leading space keeps it from the device", L" con.xp3", NameProblem::none},

        {"empty", L"", NameProblem::empty},

        // Windows compares letters outside ASCII by each volume's own table: refused, not guessed.
        {"Latin with a diaeresis", L"d\u00E4t\u00E4.xp3", NameProblem::caseOutsideAscii},
        {"its upper case", L"D\u00C4T\u00C4.XP3", NameProblem::caseOutsideAscii},
        {"sharp s", L"stra\u00DFe.xp3", NameProblem::caseOutsideAscii},
        {"dotless i, which some tables fold to I", L"\u0131ndex.xp3", NameProblem::caseOutsideAscii},
        {"long s, which some tables fold to S", L"\u017Fave.xp3", NameProblem::caseOutsideAscii},
        {"Kelvin sign, which folds to k", L"\u212Aey.xp3", NameProblem::caseOutsideAscii},
        {"Greek", L"\u03B1\u03C1\u03C7\u03B5\u03AF\u03BF.xp3", NameProblem::caseOutsideAscii},
        {"Cyrillic", L"\u0434\u0430\u043D\u043D\u044B\u0435.xp3", NameProblem::caseOutsideAscii},
        {"full-width Latin", L"\uFF44\uFF41\uFF54\uFF41.xp3", NameProblem::caseOutsideAscii},
        {"circled letter", L"\u24D0.xp3", NameProblem::caseOutsideAscii},
        {"Roman numeral", L"\u2170.xp3", NameProblem::caseOutsideAscii},
        {"Deseret, outside the first plane", beyondBmp(0x10428) + L".xp3", NameProblem::caseOutsideAscii},

        // An 8.3 short name can belong to another file: data.xp3_orig is DATA~1.XP3 on NTFS.
        {"short name", L"DATA~1.XP3", NameProblem::shortNameForm},
        {"short name, lower case", L"data~1.xp3", NameProblem::shortNameForm},
        {"short name of two digits", L"DATA~12.XP3", NameProblem::shortNameForm},
        {"hashed short name", L"DA3F~1.XP3", NameProblem::shortNameForm},
        {"short-name form of a delta", L"DATA~1.DEL", NameProblem::shortNameForm},

        {"CON", L"CON", NameProblem::device},
        {"con with an extension", L"con.xp3", NameProblem::device},
        {"with two extensions", L"Aux.tar.xp3", NameProblem::device},
        {"spaces before the dot", L"nul .xp3", NameProblem::device},
        {"PRN, mixed case", L"pRn.xp3", NameProblem::device},
        {"COM0", L"COM0", NameProblem::device},
        {"COM9", L"com9.xp3", NameProblem::device},
        {"LPT0", L"LPT0.xp3", NameProblem::device},
        {"COM superscript one", L"COM\u00B9.xp3", NameProblem::device},
        {"COM superscript two", L"com\u00B2.xp3", NameProblem::device},
        {"LPT superscript three", L"LPT\u00B3.xp3", NameProblem::device},
        {"CONIN$", L"CONIN$", NameProblem::device},
        {"conout$ with an extension", L"conout$.xp3", NameProblem::device},

        {"a path", L"..\\a.xp3", NameProblem::badCharacter},
        {"a Unix path", L"x/a.xp3", NameProblem::badCharacter},
        {"a drive", L"C:a.xp3", NameProblem::badCharacter},
        {"a stream", L"a.xp3:zone", NameProblem::badCharacter},
        {"a wildcard", L"a*.xp3", NameProblem::badCharacter},
        {"a control character", L"a\x01.xp3", NameProblem::badCharacter},
        {"DEL", L"a\x7F.xp3", NameProblem::badCharacter},
        {"trailing dot", L"a.xp3.", NameProblem::trailingDotOrSpace},
        {"trailing space", L"a.xp3 ", NameProblem::trailingDotOrSpace},
        {"dot dot", L"..", NameProblem::trailingDotOrSpace},
        {"249 units", std::wstring(245, L'a') + L".xp3", NameProblem::none},
        {"250 units", std::wstring(246, L'a') + L".xp3", NameProblem::tooLong},
        {"pairs count as two units", std::wstring(241, L'a') + beyondBmp(0x20BB7) + beyondBmp(0x20BB7) + L".xp3",
         NameProblem::none},
        {"... past the limit", std::wstring(242, L'a') + beyondBmp(0x20BB7) + beyondBmp(0x20BB7) + L".xp3",
         NameProblem::tooLong},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(problemName(fileNameProblem(c.name)), problemName(c.problem)) << c.what;
    if (sizeof(wchar_t) == 2) {
        EXPECT_EQ(fileNameProblem(std::wstring(L"a") + (wchar_t)0xD800 + L".xp3"), NameProblem::badCharacter);
        EXPECT_EQ(fileNameProblem(std::wstring(L"a") + (wchar_t)0xDC00 + L".xp3"), NameProblem::badCharacter);
    }
}

TEST(FileNames, LetterCaseFollowsUnicodeBeyondAscii) {
    for (char32_t c : {U'A', U'z', U'\u00C0', U'\u00FF', U'\u0100', U'\u01C5', U'\u0410', U'\u10A0', U'\u1E9E',
                       U'\u2C00', U'\uA640', U'\uFF21', U'\U00010400', U'\U0001E900'})
        EXPECT_TRUE(hasLetterCase(c)) << (uint32_t)c;
    for (char32_t c : {U'0', U'~', U'\u00AA', U'\u00D7', U'\u00F7', U'\u4E00', U'\u3042', U'\uAC00', U'\uFF10',
                       U'\U00020BB7', U'\U0001F431'})
        EXPECT_FALSE(hasLetterCase(c)) << (uint32_t)c;
}

TEST(FileNames, KeysFoldAsciiLettersOnly) {
    EXPECT_TRUE(sameFileName(L"Data.Xp3", L"dATA.xP3"));
    EXPECT_EQ(fileNameKey(L"Data.Xp3"), fileNameKey(L"DATA.XP3"));
    EXPECT_FALSE(sameFileName(L"data.xp3", L"data.xp3 "));
    EXPECT_FALSE(sameFileName(L"data.xp3", L"data.xp"));
    // Only names the rules refuse differ beyond ASCII; they never meet a key.
    EXPECT_FALSE(sameFileName(L"\u00E9t\u00E9.xp3", L"\u00C9T\u00C9.XP3"));
    EXPECT_EQ(fileNameKey(L"\u8865\u4E01.xp3"), L"\u8865\u4E01.XP3");
}

}  // namespace
