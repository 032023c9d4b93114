#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/checksum_list.h"
#include "tests/native/known_digests.h"

namespace {

using namespace knownDigests;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return s;
}

// The bytes Windows tools save for a text: UTF-16 with its byte-order mark.
std::string utf16(const std::u16string& text, bool bigEndian = false, bool mark = true) {
    std::string out = !mark ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char high = (char)(unit >> 8), low = (char)(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

std::vector<std::wstring> namesOf(const ChecksumList& list) {
    std::vector<std::wstring> names;
    for (const ChecksumEntry& entry : list.entries) names.push_back(entry.name);
    return names;
}

std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(ChecksumList, ReadsWhatSha256sumWrites) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::wstring> names;
    } cases[] = {
        {"text mode, LF", emptyHex + "  data.xp3\n" + abcHex + "  patch1.xp3\n", {L"data.xp3", L"patch1.xp3"}},
        {"binary mode, CR LF", emptyHex + " *data.xp3\r\n" + abcHex + " *patch1.xp3\r\n", {L"data.xp3", L"patch1.xp3"}},
        {"no line break at the end", emptyHex + "  data.xp3", {L"data.xp3"}},
        {"upper-case digits", upper(emptyHex) + "  data.xp3\n", {L"data.xp3"}},
        {"byte-order mark", "\xEF\xBB\xBF" + emptyHex + "  data.xp3\n", {L"data.xp3"}},
        {"empty lines skipped", "\n" + emptyHex + "  a.xp3\n\r\n\n" + abcHex + "  b.xp3\n\n", {L"a.xp3", L"b.xp3"}},
        {"spaces inside the name", emptyHex + "  my patch  1.xp3\n", {L"my patch  1.xp3"}},
        {"name starting with an asterisk", emptyHex + " **x.txt\n", {L"*x.txt"}},
        {"UTF-8 name", emptyHex + "  \xE8\xA1\xA5\xE4\xB8\x81.xp3\n", {L"\u8865\u4E01.xp3"}},
        {"the program's own line", emptyHex + "  VelnariPatchSetup.exe\n", {L"VelnariPatchSetup.exe"}},
        {"nothing at all", "", {}},
    };
    for (const Case& c : cases) {
        ChecksumList list = parseChecksumList(c.text);
        EXPECT_EQ(list.badLine, 0) << c.what;
        EXPECT_EQ(namesOf(list), c.names) << c.what;
    }
    ChecksumList list = parseChecksumList(upper(emptyHex) + "  a.xp3\n" + abcHex + " *b.xp3\n");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].digest, bytesOf(emptyHex));
    EXPECT_EQ(list.entries[1].digest, bytesOf(abcHex));
}

// What publishers save on Windows: the list from a PowerShell redirect or Notepad's "Unicode",
// comment lines, and names followed by spaces, tabs or dots, which Windows drops from a name.
TEST(ChecksumList, ReadsListsAsSavedOnWindows) {
    const std::u16string e = widen(emptyHex), a = widen(abcHex);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::wstring> names;
    } cases[] = {
        {"UTF-16LE with its mark, CR LF (PowerShell 5.1, Notepad)",
         utf16(e + u"  data.xp3\r\n" + a + u" *patch1.xp3\r\n"), {L"data.xp3", L"patch1.xp3"}},
        {"UTF-16BE with its mark", utf16(e + u"  data.xp3\n" + a + u"  patch1.xp3", true),
         {L"data.xp3", L"patch1.xp3"}},
        {"UTF-16 names outside ASCII and outside the first plane",
         utf16(e + u"  \u8865\u4E01.xp3\r\n" + a + u"  \U0001F431.xp3\r\n"), {L"\u8865\u4E01.xp3", L"\U0001F431.xp3"}},
        {"UTF-16, nothing but the mark", utf16(u""), {}},
        {"comment lines", "# made by hand\n" + emptyHex + "  a.xp3\n#" + abcHex + "  b.xp3\n", {L"a.xp3"}},
        {"comment right after the UTF-8 mark", "\xEF\xBB\xBF# list\r\n" + emptyHex + "  a.xp3\r\n", {L"a.xp3"}},
        {"comment in UTF-16", utf16(u"# \u6821\u9A8C\r\n" + e + u"  a.xp3\r\n"), {L"a.xp3"}},
        {"comment that is not UTF-8", "# \xFF\xFE\x01\n" + emptyHex + "  a.xp3\n", {L"a.xp3"}},
        {"spaces after the name", emptyHex + "  data.xp3   \n", {L"data.xp3"}},
        {"tab after the name, CR LF", emptyHex + "  data.xp3\t\r\n", {L"data.xp3"}},
        {"dots, spaces and tabs after the name", emptyHex + " *data.xp3. \t.. \n", {L"data.xp3"}},
        {"spaces inside the name stay", emptyHex + "  my patch  1.xp3 \n", {L"my patch  1.xp3"}},
        {"dots inside the name stay", emptyHex + "  v1.2.xp3.\n", {L"v1.2.xp3"}},
        {"UTF-16 name with spaces after it", utf16(e + u"  data.xp3 \t\r\n"), {L"data.xp3"}},
    };
    for (const Case& c : cases) {
        ChecksumList list = parseChecksumList(c.text);
        EXPECT_EQ(list.badLine, 0) << c.what;
        EXPECT_EQ(namesOf(list), c.names) << c.what;
    }

    // The list PowerShell wrote, with a space after one name, gives every archive its digest.
    std::vector<PayloadFile> files = {{L"C:\\dl\\data.xp3", L"data.xp3", 10, ""},
                                      {L"C:\\dl\\Patch2.XP3", L"Patch2.XP3", 10, ""}};
    ChecksumList list = parseChecksumList(utf16(e + u"  data.xp3 \r\n" + a + u"  patch2.xp3\r\n"));
    ASSERT_EQ(matchChecksums(list, files).key, "");
    EXPECT_EQ(files[0].sha256, bytesOf(emptyHex));
    EXPECT_EQ(files[1].sha256, bytesOf(abcHex));
}

TEST(ChecksumList, NamesTheFirstBadLine) {
    const std::string good = emptyHex + "  good.xp3\n";
    struct Case {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"63 digits", emptyHex.substr(1) + "  data.xp3\n", 1},
        {"65 digits", emptyHex + "0  data.xp3\n", 1},
        {"a digit that is not hex", "g" + emptyHex.substr(1) + "  data.xp3\n", 1},
        {"one space", emptyHex + " data.xp3\n", 1},
        {"tab", emptyHex + "\tdata.xp3\n", 1},
        {"no name", emptyHex + "  \n", 1},
        {"no name, binary mode", emptyHex + " *\r\n", 1},
        {"hash only", emptyHex + "\n", 1},
        {"BSD tag form", "SHA256 (data.xp3) = " + emptyHex + "\n", 1},
        {"escaped name", "\\" + emptyHex + "  data\\nx.xp3\n", 1},
        {"leading space", " " + emptyHex + "  data.xp3\n", 1},
        {"line of spaces", good + "   \n", 2},
        {"bad after good ones", good + emptyHex + "  a.xp3\n" + "oops\n" + good, 3},
        {"counted across empty lines", "\n\n" + emptyHex + "  x.xp3\r\n\r\nnot a line\r\n", 5},
        {"not UTF-8", emptyHex + "  \xFF.xp3\n", 1},
        {"overlong UTF-8", emptyHex + "  \xC0\xAF.xp3\n", 1},
        {"encoded surrogate", emptyHex + "  \xED\xA0\x80.xp3\n", 1},
        {"UTF-8 cut short", emptyHex + "  a\xE8\xA1", 1},
        {"control character", emptyHex + "  a\x01.xp3\n", 1},
        {"lone CR inside", emptyHex + "  a\rb.xp3\n", 1},
        {"NUL inside", emptyHex + std::string("  a\0b.xp3\n", 10), 1},
        {"the same name twice", good + abcHex + "  GOOD.XP3\n", 2},
        {"a BOM not at the start", good + "\xEF\xBB\xBF" + good, 2},
        {"a name of nothing but spaces and dots", good + emptyHex + "  . .\t\n", 2},
        {"a name listed again with a space after it", good + abcHex + "  good.xp3 \n", 2},
        {"a comment not at the line's start", good + " # note\n", 2},
        {"UTF-16 without its mark", utf16(widen(good), false, false), 1},
        {"UTF-16 unpaired high surrogate", utf16(widen(good) + widen(emptyHex) + u"  a\xD83D.xp3\r\n"), 2},
        {"UTF-16 unpaired low surrogate", utf16(widen(good) + widen(emptyHex) + u"  a\xDC31.xp3\r\n"), 2},
        {"UTF-16 surrogates in the wrong order", utf16(widen(emptyHex) + u"  \xDC31\xD83D.xp3"), 1},
        {"UTF-16 high surrogate at the very end", utf16(widen(good) + widen(emptyHex) + u"  a.xp3\xD83D"), 2},
        {"UTF-16 NUL in a name", utf16(widen(emptyHex) + std::u16string(u"  a\0.xp3", 8)), 1},
        {"UTF-16 odd byte count, half a unit after the last line break", utf16(widen(good + emptyHex + "  a.xp3\n")) + "x", 3},
        {"UTF-16 odd byte count, half a unit ending the last line", utf16(widen(good) + widen(emptyHex) + u"  a.xp3") + "\n", 2},
        {"UTF-16 lines counted across comments and empty lines",
         utf16(u"# list\r\n\r\n" + widen(good) + u"oops\r\n"), 4},
        {"UTF-16 mark over UTF-8 text", "\xFF\xFE" + good, 1},
        {"UTF-32 with its mark", std::string("\xFF\xFE\0\0", 4) + good, 1},
    };
    for (const Case& c : cases) {
        ChecksumList list = parseChecksumList(c.text);
        EXPECT_EQ(list.badLine, c.line) << c.what;
        EXPECT_TRUE(list.entries.empty()) << c.what;
    }
}

std::vector<PayloadFile> archives(std::initializer_list<const wchar_t*> names) {
    std::vector<PayloadFile> files;
    for (const wchar_t* n : names) files.push_back({std::wstring(L"C:\\dl\\") + n, n, 10, ""});
    return files;
}

TEST(ChecksumMatch, EveryArchiveListedAndEveryListedArchivePresent) {
    const std::string list = emptyHex + "  data.xp3\n" + abcHex + "  Patch2.XP3\n" + emptyHex +
                             "  VelnariPatchSetup.exe\n" + abcHex + "  readme.txt\n";
    struct Case {
        const char* what;
        std::vector<PayloadFile> files;
        std::string key;
        std::wstring name;
    } cases[] = {
        {"exactly the listed archives", archives({L"data.xp3", L"Patch2.XP3"}), "", L""},
        {"letter case differs", archives({L"DATA.XP3", L"patch2.xp3"}), "", L""},
        {"a listed archive missing", archives({L"data.xp3"}), "errSumsMissing", L"Patch2.XP3"},
        {"an archive not listed", archives({L"data.xp3", L"Patch2.XP3", L"extra.xp3"}), "errSumsUnlisted",
         L"extra.xp3"},
        {"renamed by a download", archives({L"data (1).xp3", L"Patch2.XP3"}), "errSumsMissing", L"data.xp3"},
        {"nothing beside it", archives({}), "errSumsMissing", L"data.xp3"},
    };
    for (Case& c : cases) {
        ChecksumMatch match = matchChecksums(parseChecksumList(list), c.files);
        EXPECT_EQ(match.key, c.key) << c.what;
        EXPECT_EQ(match.name, c.name) << c.what;
    }

    std::vector<PayloadFile> files = archives({L"patch2.xp3", L"Data.xp3"});
    ASSERT_EQ(matchChecksums(parseChecksumList(list), files).key, "");
    EXPECT_EQ(files[0].sha256, bytesOf(abcHex));
    EXPECT_EQ(files[1].sha256, bytesOf(emptyHex));
}

// The name of an archive or a delta file is what the installer writes or reads by: the file name
// rules hold for it. Lines for other files name nothing the installer opens.
TEST(ChecksumList, RefusesArchiveNamesThatCouldMeanAnotherFile) {
    struct Case {
        const char* what;
        std::string name;
        int line;  // 0: read
    } cases[] = {
        {"letter case outside ASCII", "d\xC3\xA4t\xC3\xA4.xp3", 2},
        {"... in a delta's name", "\xC3\x84.xp3.delta", 2},
        {"8.3 short name", "DATA~1.XP3", 2},
        {"device with an extension", "nul .xp3", 2},
        {"COM with a superscript", "COM\xC2\xB9.xp3", 2},
        {"LPT0", "lpt0.delta", 2},
        {"CONIN$", "CONIN$.xp3", 2},
        {"a path", "sub/data.xp3", 2},
        {"an asterisk", "*x.xp3", 2},
        {"longer than a name can be", std::string(246, 'a') + ".xp3", 2},
        {"another file's name may hold what an archive's may not",
         "D\xC3\xA4t\xC3\xA4~1/readme.txt", 0},
        {"Chinese", "\xE8\xA1\xA5\xE4\xB8\x81.xp3", 0},
    };
    for (const Case& c : cases) {
        ChecksumList list = parseChecksumList(emptyHex + "  good.xp3\n" + abcHex + " *" + c.name + "\n");
        EXPECT_EQ(list.badLine, c.line) << c.what;
        EXPECT_EQ(list.entries.size(), c.line ? 0u : 2u) << c.what;
    }
}

// Hostile lists cost time in proportion to their length: names are kept by key, lines past the
// limit are not read, and no name longer than a path is decoded. bench/list_reading.sh times them.
TEST(ChecksumList, ReadsOrRefusesHugeListsByTheirLines) {
    std::string full;
    for (int i = 1; i <= listLineLimit; ++i) full += emptyHex + "  archive" + std::to_string(i) + ".xp3\n";
    ChecksumList list = parseChecksumList(full);
    EXPECT_EQ(list.badLine, 0);
    EXPECT_EQ(list.entries.size(), (size_t)listLineLimit);

    // The same name again on the last line, in other letters' case, is still found.
    std::string twice = full;
    twice.replace(twice.rfind("archive"), std::string::npos, "ARCHIVE1.XP3\n");
    list = parseChecksumList(twice);
    EXPECT_EQ(list.badLine, listLineLimit);
    EXPECT_FALSE(list.tooLong);

    std::string tooMany;
    for (int i = 1; tooMany.size() < (16u << 20); ++i) tooMany += emptyHex + "  a" + std::to_string(i) + ".xp3\n";
    list = parseChecksumList(tooMany);
    EXPECT_EQ(list.badLine, listLineLimit + 1);
    EXPECT_TRUE(list.tooLong);
    EXPECT_TRUE(list.entries.empty());

    // One line of 16 MiB: a name longer than any path.
    list = parseChecksumList(emptyHex + "  " + std::string(16u << 20, 'a') + ".txt\n");
    EXPECT_EQ(list.badLine, 1);
    list = parseChecksumList(emptyHex + "  a.txt" + std::string(16u << 20, ' ') + "\n");
    EXPECT_EQ(list.badLine, 0);
}

TEST(ChecksumMatch, ANameThatOnlyLooksAlikeIsNotTheListedFile) {
    // A refusal hands out no digests, so nothing of a half-matched list reaches the copy.
    std::vector<PayloadFile> files = archives({L"data.xp3", L"other.xp3"});
    EXPECT_EQ(matchChecksums(parseChecksumList(emptyHex + "  data.xp3\n"), files).key, "errSumsUnlisted");
    EXPECT_TRUE(files[0].sha256.empty());
    // A name with a space after it is the name without (Windows drops it); one with another
    // ending is another file.
    files = archives({L"data.xp3"});
    EXPECT_EQ(matchChecksums(parseChecksumList(emptyHex + "  data.xp3 \n"), files).key, "");
    files = archives({L"data.xp3"});
    EXPECT_EQ(matchChecksums(parseChecksumList(emptyHex + "  data.xp\n"), files).key, "errSumsUnlisted");
}

}  // namespace
