#include <gtest/gtest.h>

#include "location/steam_text.h"
#include "tests/native/fake_machine.h"

namespace {

std::vector<std::wstring> scan(const std::wstring& text) {
    std::vector<std::wstring> paths;
    scanLibraryText(text, paths);
    return paths;
}

std::vector<std::wstring> scanBytes(const std::string& bytes) { return scan(decodeUtf8Text(bytes)); }

// Code units as the platform stores them (UTF-16 on Windows, code points elsewhere).
std::wstring units(std::initializer_list<uint32_t> codePoints) {
    std::wstring s;
    for (uint32_t cp : codePoints) {
        if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
            s += (wchar_t)(0xD800 + ((cp - 0x10000) >> 10));
            s += (wchar_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            s += (wchar_t)cp;
        }
    }
    return s;
}

TEST(Utf8Text, DecodesAndReplacesEachBrokenSequence) {
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"abc", L"abc"},
        {"\xEF\xBB\xBF\"x\"", units({0xFEFF, '"', 'x', '"'})},
        {"\xE7\xBA\xB8\xE7\x81\xAF", units({0x7EB8, 0x706F})},
        {"\xF0\x9F\x8E\xAE!", units({0x1F3AE, '!'})},
        {"\xC3\xA9", units({0xE9})},
        {"a\xC3", units({'a', 0xFFFD})},
        {"\xE7\xBA\"", units({0xFFFD, '"'})},              // cut short: the quote survives
        {"\xC0\xAF", units({0xFFFD, 0xFFFD})},             // overlong
        {"\xE0\x80\xAF", units({0xFFFD, 0xFFFD, 0xFFFD})}, // overlong
        {"\xED\xA0\x80", units({0xFFFD, 0xFFFD, 0xFFFD})}, // encoded surrogate
        {"\xF4\x90\x80\x80", units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"\xF0\x9F\x8E", units({0xFFFD})},
        {"a\xFF" "b\x80" "c", units({'a', 0xFFFD, 'b', 0xFFFD, 'c'})},
        {std::string("a\0b", 3), units({'a', 0, 'b'})},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8Text(c.in), c.out) << c.in;
}

TEST(LibraryText, NewerLayoutFromRealSteamFiles) {
    std::string three = steamFixture("libraryfolders-three-libraries.vdf");
    ASSERT_FALSE(three.empty()) << "fixture missing";
    EXPECT_EQ(scanBytes(three),
              (std::vector<std::wstring>{L"C:\\Games\\Steam", L"D:\\SteamLibrary", L"F:\\SteamLibrary"}));
    std::string single = steamFixture("libraryfolders-single-empty-apps.vdf");
    ASSERT_FALSE(single.empty()) << "fixture missing";
    EXPECT_EQ(scanBytes(single), (std::vector<std::wstring>{L"C:\\Users\\Jeroen\\Desktop\\steamcmd"}));
}

TEST(LibraryText, OlderLayoutWithNumberedPaths) {
    std::string old =
        "\"LibraryFolders\"\n{\n"
        "\t\"TimeNextStatsReport\"\t\t\"1609459200\"\n"
        "\t\"ContentStatsID\"\t\t\"-4273116297476426212\"\n"
        "\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n"
        "\t\"2\"\t\t\"E:\\\\\xE6\xB8\xB8\xE6\x88\x8F\\\\Steam\"\n"
        "}\n";
    EXPECT_EQ(scanBytes(old), (std::vector<std::wstring>{L"D:\\SteamLibrary", L"E:\\\u6E38\u620F\\Steam"}));
}

TEST(LibraryText, KeysValuesAndEscapes) {
    struct Case {
        const char* text;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"\"PATH\" \"C:\\\\Lib\"", {L"C:\\Lib"}},
        {"\"Path\"\t \t\"C:\\\\Lib\"", {L"C:\\Lib"}},
        {"\"path\" \"\\\\\\\\nas\\\\steam\"", {L"\\\\nas\\steam"}},
        {"\"path\" \"C:\\\\a\\\"b\" \"1\" \"D:\\\\x\"", {L"C:\\a\"b", L"D:\\x"}},
        {"\"path\" \"C:\\q\\x\"", {L"C:qx"}},                      // a lone backslash escapes anything
        {"\"228980\" \"687329258\" \"0\" \"C:\"", {L"C:"}},        // digit key, non-path value
        {"\"label\" \"C:\\\\x\" \"12a\" \"C:\\\\y\" \"\" \"C:\\\\z\"", {}},
        {"\"path\" \"\" \"path\" \"C\" \"path\" \"xy\" \"path\" \"\\\\x\"", {}},
        {"\"pa\\th\" \"C:\\\\x\"", {}},                             // backslash in a key is plain
        {"\"0\"\n{\n\t\"path\"\t\t\"C:\\\\Lib\"\n}", {L"C:\\Lib"}},
        {"\"path\"\n\"C:\\\\NotAValue\" \"X\"", {}},                // a line break ends the key
        {"\"path\"\r\n\"1\" \"D:\\\\Lib\"", {L"D:\\Lib"}},          // and the next key is found normally
        {"\"path\" \"C:\\\\abc", {L"C:\\abc"}},                    // unterminated value ends with the text
        {"\"path\" \"C:\\\\abc\\", {L"C:\\abc\\"}},                // a final backslash is itself
        {"\"path", {}},
        {"\"path\"", {}},
        {"\"path\"   ", {}},
        {"\"\"\"\"\"\"", {}},
        {"", {}},
        {"// comment \"path\" \"C:\\\\Commented\"", {L"C:\\Commented"}},  // comments are not interpreted
    };
    for (const Case& c : cases) EXPECT_EQ(scanBytes(c.text), c.paths) << c.text;
}

TEST(LibraryText, ByteOrderMarkAndBrokenBytesOutsideQuotes) {
    EXPECT_EQ(scanBytes("\xEF\xBB\xBF\"path\" \"C:\\\\Lib\""), (std::vector<std::wstring>{L"C:\\Lib"}));
    EXPECT_EQ(scanBytes("\xFF\xFE\"1\"\t\"D:\\\\L\xFFib\""), (std::vector<std::wstring>{units({'D', ':', '\\', 'L', 0xFFFD, 'i', 'b'})}));
}

// The raw text of the next quoted string, when it names one folder: a value that could lead
// out of steamapps\common is not used.
TEST(ManifestText, InstallDirIsTheRawTextOfTheNextQuotedString) {
    std::wstring name;
    std::string manifest = steamFixture("appmanifest-redistributables.acf");
    ASSERT_FALSE(manifest.empty()) << "fixture missing";
    ASSERT_TRUE(findInstallDir(decodeUtf8Text(manifest), name));
    EXPECT_EQ(name, L"Steamworks Shared");

    struct Case {
        const wchar_t* text;
        bool found;
        const wchar_t* name;
    } cases[] = {
        {L"\"installdir\"\t\t\"A B \"", true, L"A B "},
        {L"\"installdir\"\n{\n\"x\"", true, L"x"},
        {L"\"installdir\" \"\u7EB8 v1.2\"", true, L"\u7EB8 v1.2"},
        {L"\"installdir\" \"\"", false, L""},
        {L"\"installdir\"\t\t\"A\\\\B \"", false, L""},
        {L"\"installdir\" \"..\\\\..\\\\Somewhere\"", false, L""},
        {L"\"installdir\" \"..\"", false, L""},
        {L"\"installdir\" \".\"", false, L""},
        {L"\"installdir\" \"...\"", false, L""},
        {L"\"installdir\" \"C:\"", false, L""},
        {L"\"installdir\" \"D:Game\"", false, L""},
        {L"\"installdir\" \"Game/Sub\"", false, L""},
        {L"\"installdir\" \"one\" \"installdir\" \"two\"", true, L"one"},
        {L"\"InstallDir\" \"Game\"", false, L""},
        {L"installdir \"Game\"", false, L""},
        {L"\"installdir\"", false, L""},
        {L"\"installdir\" \"open", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring got;
        EXPECT_EQ(findInstallDir(c.text, got), c.found) << c.text;
        if (c.found) EXPECT_EQ(got, c.name) << c.text;
    }
}

}  // namespace
