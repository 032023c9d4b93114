#include <gtest/gtest.h>

#include "core/options.h"

namespace {

Options parse(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"C:\\x\\VelnariPatchSetup.exe");
    Options o;
    parseArguments(args, o);
    return o;
}

TEST(Options, DefaultsWhenNothingIsGiven) {
    Options o = parse({});
    EXPECT_FALSE(o.elevated);
    EXPECT_FALSE(o.mute);
    EXPECT_FALSE(o.silent);
    EXPECT_EQ(o.lang, -1);
    EXPECT_TRUE(o.dir.empty() && o.shot.empty() && o.state.empty() && o.testInstall.empty());
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0);
    EXPECT_FALSE(o.help);
}

// Both spellings ask for the options; a value option's value is never read as one, and a
// look-alike (other case, Windows' /h) is ignored like any unknown argument. Asking for help
// changes no other option: --silent keeps meaning "no sound".
TEST(Options, HelpIsAskedForByEitherSpelling) {
    const struct {
        std::vector<std::wstring> args;
        bool help;
    } cases[] = {
        {{L"/?"}, true},
        {{L"--help"}, true},
        {{L"--silent", L"--help"}, true},
        {{L"--dir", L"/?"}, false},
        {{L"--test-install", L"--help"}, false},
        {{L"--HELP"}, false},
        {{L"/h"}, false},
        {{L"-?"}, false},
    };
    for (const auto& c : cases) {
        Options o = parse(c.args);
        EXPECT_EQ(o.help, c.help) << c.args.back().c_str();
        EXPECT_FALSE(o.mute);
        EXPECT_EQ(o.silent, c.args[0] == L"--silent");
    }
}

struct LangCase {
    std::vector<std::wstring> args;
    int lang;
    bool mute;
};

TEST(Options, LanguageAndValueEating) {
    const LangCase cases[] = {
        {{L"--lang", L"tc"}, 1, false},
        {{L"--lang", L"sc"}, 0, false},
        {{L"--lang", L"TC"}, 0, false},          // only the exact value selects Traditional
        {{L"--lang", L"xx"}, 0, false},
        {{L"--lang"}, 0, false},                 // missing value: Simplified
        {{L"--LANG", L"tc"}, -1, false},         // names are case-sensitive; tc is then a stray
        {{L"--lang", L"--mute"}, 0, false},      // the value is eaten, not seen as an option
        {{L"--lang", L"tc", L"--lang", L"sc"}, 0, false},  // repeats overwrite
        {{L"--mute", L"--lang", L"tc"}, 1, true},
    };
    for (const LangCase& c : cases) {
        Options o = parse(c.args);
        EXPECT_EQ(o.lang, c.lang) << (c.args.empty() ? L"" : c.args[0]).size();
        EXPECT_EQ(o.mute, c.mute);
    }
}

TEST(Options, FlagsAndStrings) {
    Options o = parse({L"--elevated", L"--silent", L"--dir", L"D:\\Games\\Steam\\steamapps\\common\\\u7EB8\u706F\u7B3C",
                       L"--shot", L"out.png", L"--state", L"done", L"--test-install", L"E:\\g", L"stray", L"--unknown"});
    EXPECT_TRUE(o.elevated);
    EXPECT_TRUE(o.silent);
    EXPECT_FALSE(o.mute);
    EXPECT_EQ(o.dir, L"D:\\Games\\Steam\\steamapps\\common\\\u7EB8\u706F\u7B3C");
    EXPECT_EQ(o.shot, L"out.png");
    EXPECT_EQ(o.state, L"done");
    EXPECT_EQ(o.testInstall, L"E:\\g");
}

TEST(Options, ValueOptionAtTheEndStoresEmpty) {
    Options o = parse({L"--dir", L"X", L"--dir"});
    EXPECT_TRUE(o.dir.empty());
    o = parse({L"--shot"});
    EXPECT_TRUE(o.shot.empty());
}

struct SizeCase {
    const wchar_t* value;
    int width, height;
};

TEST(Options, SizeParsing) {
    const SizeCase cases[] = {
        {L"1280x720", 1280, 720},  {L"1280X720", 1280, 0}, {L"1280", 1280, 0},     {L"x720", 0, 0},
        {L"-5x-5", -5, -5},        {L"0x600", 0, 600},     {L"+800x+600", 800, 600}, {L" 800x 600", 800, 600},
        {L"800 x600", 800, 0},     {L"", 0, 0},            {L"abc", 0, 0},          {L"99999999999x5", 2147483647, 5},
        {L"3000x2000junk", 3000, 2000},
    };
    for (const SizeCase& c : cases) {
        Options o = parse({L"--size", c.value});
        EXPECT_EQ(o.width, c.width) << "value index " << (&c - cases);
        EXPECT_EQ(o.height, c.height) << "value index " << (&c - cases);
    }
}

TEST(Options, SizeKeepsEarlierFieldsThatCannotBeRead) {
    Options o = parse({L"--size", L"800x600", L"--size", L"1024"});
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 600);
}

TEST(Options, RelaunchLine) {
    Options o = parse({L"--elevated", L"--lang", L"tc", L"--dir", L"D:\\Games\\My Steam\\common\\\u7EB8", L"--mute"});
    EXPECT_TRUE(o.elevated);
    EXPECT_EQ(o.lang, 1);
    EXPECT_EQ(o.dir, L"D:\\Games\\My Steam\\common\\\u7EB8");
    EXPECT_TRUE(o.mute);
}

}  // namespace
