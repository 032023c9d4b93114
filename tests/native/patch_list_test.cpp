#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "patch/checksum_list.h"
#include "patch/patch_list.h"
#include "tests/native/known_digests.h"

namespace {

using namespace knownDigests;

const std::string head = "velnari-patch 1\n";
std::string whole(const std::string& name, const std::string& size = "1048576") {
    return name + "\t" + size + "\t" + abcHex + "\n";
}
std::string delta(const std::string& name, const std::string& deltaName, const std::string& baseSize = "1000") {
    return name + "\t2000\t" + abcHex + "\t" + baseSize + "\t" + emptyHex + "\t" + deltaName + "\n";
}

TEST(PatchList, ReadsWholeAndDeltaLines) {
    PatchList list = parsePatchList(head + whole("patch1.xp3") + delta("data.xp3", "data.xp3.delta"));
    ASSERT_EQ(list.badLine, 0);
    EXPECT_EQ(list.format, 1);
    EXPECT_EQ(list.target, "");
    EXPECT_TRUE(list.updates.empty());
    ASSERT_EQ(list.archives.size(), 2u);
    const PatchArchive& w = list.archives[0];
    EXPECT_EQ(w.name, L"patch1.xp3");
    EXPECT_EQ(w.size, 1048576u);
    EXPECT_EQ(w.sha256, bytesOf(abcHex));
    EXPECT_TRUE(w.whole);
    EXPECT_TRUE(w.bases.empty());
    const PatchArchive& d = list.archives[1];
    EXPECT_EQ(d.name, L"data.xp3");
    EXPECT_EQ(d.size, 2000u);
    EXPECT_FALSE(d.whole);
    ASSERT_EQ(d.bases.size(), 1u);
    EXPECT_EQ(d.bases[0].label, "");
    EXPECT_EQ(d.bases[0].size, 1000u);
    EXPECT_EQ(d.bases[0].sha256, bytesOf(emptyHex));
    EXPECT_EQ(d.bases[0].deltaName, L"data.xp3.delta");
}

TEST(PatchList, AcceptsWhatEditorsAndTheToolWrite) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::wstring> names;
    } cases[] = {
        {"CR LF", "velnari-patch 1\r\n" + std::string("a.xp3\t5\t") + abcHex + "\r\n", {L"a.xp3"}},
        {"byte-order mark", "\xEF\xBB\xBF" + head + whole("a.xp3"), {L"a.xp3"}},
        {"no line break at the end", head + "a.xp3\t5\t" + abcHex, {L"a.xp3"}},
        {"format line alone", "velnari-patch 1", {}},
        {"empty and comment lines", head + "\n# made by make_patch.sh\n" + whole("a.xp3") + "\r\n", {L"a.xp3"}},
        {"upper-case digits", head + "a.xp3\t5\t" + std::string(64, 'F') + "\n", {L"a.xp3"}},
        {"UTF-8 names with spaces", head + delta("\xE8\xA1\xA5 \xE4\xB8\x81.xp3", "\xE8\xA1\xA5 \xE4\xB8\x81.delta"),
         {L"\u8865 \u4E01.xp3"}},
        {"largest size", head + whole("a.xp3", "9223372036854775807"), {L"a.xp3"}},
    };
    for (const Case& c : cases) {
        PatchList list = parsePatchList(c.text);
        EXPECT_EQ(list.badLine, 0) << c.what;
        std::vector<std::wstring> names;
        for (const PatchArchive& e : list.archives) names.push_back(e.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// Each refusal names its line and leaves no entries: a list that is wrong anywhere is not used.
TEST(PatchList, RefusesAnyMalformedLineByItsNumber) {
    struct Case {
        const char* what;
        std::string text;
        int badLine;
    } cases[] = {
        {"empty file", "", 1},
        {"no format line", whole("a.xp3"), 1},
        {"format line with a trailing space", "velnari-patch 1 \n" + whole("a.xp3"), 1},
        {"UTF-16", std::string("\xFF\xFEv\0", 4), 1},
        {"four fields", head + "a.xp3\t5\t" + abcHex + "\t7\n", 2},
        {"spaces for tabs", head + "a.xp3 5 " + abcHex + "\n", 2},
        {"empty field", head + "a.xp3\t\t" + abcHex + "\n", 2},
        {"size 0", head + whole("a.xp3", "0"), 2},
        {"leading zero", head + whole("a.xp3", "05"), 2},
        {"sign", head + whole("a.xp3", "+5"), 2},
        {"size past 2^63", head + whole("a.xp3", "9223372036854775808"), 2},
        {"size past 2^64", head + whole("a.xp3", "18446744073709551617"), 2},
        {"short digest", head + "a.xp3\t5\t" + abcHex.substr(1) + "\n", 2},
        {"digest not hex", head + "a.xp3\t5\t" + std::string(64, 'g') + "\n", 2},
        {"base size 0", head + delta("a.xp3", "a.delta", "0"), 2},
        {"archive not .xp3", head + whole("a.txt"), 2},
        {"delta named .xp3", head + delta("a.xp3", "a.new.xp3"), 2},
        {"delta not named .delta", head + delta("a.xp3", "a.xp3.patch"), 2},
        {"delta named the suffix alone", head + delta("a.xp3", ".delta"), 2},
        {"name a path", head + delta("a.xp3", "..\\..\\Windows\\a.delta"), 2},
        {"name a Unix path", head + whole("x/a.xp3"), 2},
        {"drive", head + delta("a.xp3", "C:a.delta"), 2},
        {"device", head + delta("a.xp3", "con.delta"), 2},
        {"device, another case", head + whole("Com1.xp3"), 2},
        {"trailing dot", head + delta("a.xp3", "a.delta."), 2},
        {"trailing space", head + delta("a.xp3", "a.delta "), 2},
        {"dot dot", head + delta("a.xp3", ".."), 2},
        {"control character", head + whole("a\x01.xp3"), 2},
        {"not UTF-8", head + whole("a\xFF.xp3"), 2},
        {"overlong UTF-8", head + whole("a\xC0\xAE.xp3"), 2},
        {"surrogate in UTF-8", head + whole("a\xED\xA0\x80.xp3"), 2},
        {"archive twice, other case", head + whole("a.xp3") + "\n" + whole("A.XP3"), 4},
        {"delta file twice", head + delta("a.xp3", "x.delta") + delta("b.xp3", "X.DELTA"), 3},
        {"bad line after good ones", head + whole("a.xp3") + whole("b.xp3") + "junk\n", 4},
        {"seven fields", head + "a.xp3\t5\t" + abcHex + "\t1\t" + abcHex + "\ta.delta\t\n", 2},
        {"a field longer than any name", head + whole(std::string(800, 'a') + ".xp3"), 2},
    };
    for (const Case& c : cases) {
        PatchList list = parsePatchList(c.text);
        EXPECT_EQ(list.badLine, c.badLine) << c.what;
        EXPECT_TRUE(list.archives.empty()) << c.what;
        EXPECT_FALSE(list.newerFormat) << c.what;
    }
}

// The file name rules (file_names.h) hold for every archive and delta the list names.
TEST(PatchList, RefusesNamesThatCouldMeanAnotherFile) {
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"letter case outside ASCII", whole("d\xC3\xA4t\xC3\xA4.xp3")},
        {"... only in the delta's name", delta("data.xp3", "d\xC3\xA4t\xC3\xA4.delta")},
        {"Greek", whole("\xCE\xB1.xp3")},
        {"full-width Latin", whole("\xEF\xBD\x81.xp3")},
        {"8.3 short name", whole("DATA~1.XP3")},
        {"short name as the delta", delta("data.xp3", "DATA~1.DEL.delta")},
        {"NUL with spaces before the dot", whole("nul .xp3")},
        {"COM0", whole("COM0.xp3")},
        {"LPT0", delta("a.xp3", "lpt0.delta")},
        {"COM superscript one", whole("COM\xC2\xB9.xp3")},
        {"LPT superscript three", whole("LPT\xC2\xB3.xp3")},
        {"CONIN$", whole("CONIN$.xp3")},
        {"CONOUT$, another case", delta("a.xp3", "conout$.delta")},
        {"longer than a name can be", whole(std::string(246, 'a') + ".xp3")},
    };
    for (const Case& c : cases) {
        PatchList list = parsePatchList(head + whole("first.xp3") + c.line);
        EXPECT_EQ(list.badLine, 3) << c.what;
        EXPECT_TRUE(list.archives.empty()) << c.what;
    }
    // Two lines for one file: only in letters outside ASCII, which are refused, or by the same
    // key, found however long the list is.
    EXPECT_EQ(parsePatchList(head + whole("\xE8\xA1\xA5.xp3") + whole("\xE8\xA1\xA5.XP3")).badLine, 3);
}

// The second format: versions by their labels.
const std::string head2 = "velnari-patch 2\ntarget\t1.3\n";
const std::string sevens = std::string(64, '7'), eights = std::string(64, '8');
std::string archive2(const std::string& name, const std::string& source, const std::string& size = "3000") {
    return "archive\t" + name + "\t" + size + "\t" + abcHex + "\t" + source + "\n";
}
std::string from2(const std::string& label, const std::string& deltaName, const std::string& size = "1000",
                  const std::string& digest = emptyHex) {
    return "from\t" + label + "\t" + size + "\t" + digest + "\t" + deltaName + "\n";
}
// A base without a delta: the archive itself.
std::string same2(const std::string& label) { return from2(label, "-", "3000", abcHex); }

TEST(PatchList, ReadsVersionsAndTheirDeltas) {
    PatchList list = parsePatchList(head2 + archive2("data.xp3", "-") + from2("1.1", "data.xp3.1.1.delta") +
                                    from2("1.2", "data.xp3.delta", "2000", sevens) + archive2("voice.xp3", "whole", "500") +
                                    from2("1.0+eu", "-", "99", eights) + archive2("patch1.xp3", "-") + same2("1.1") +
                                    same2("1.2"));
    ASSERT_EQ(list.badLine, 0);
    EXPECT_EQ(list.format, 2);
    EXPECT_EQ(list.target, "1.3");
    EXPECT_EQ(list.updates, (std::vector<std::string>{"1.1", "1.2", "1.0+eu"}));
    ASSERT_EQ(list.archives.size(), 3u);
    const PatchArchive& d = list.archives[0];
    EXPECT_EQ(d.name, L"data.xp3");
    EXPECT_EQ(d.size, 3000u);
    EXPECT_EQ(d.sha256, bytesOf(abcHex));
    EXPECT_FALSE(d.whole);
    ASSERT_EQ(d.bases.size(), 2u);
    EXPECT_EQ(d.bases[0].label, "1.1");
    EXPECT_EQ(d.bases[0].size, 1000u);
    EXPECT_EQ(d.bases[0].sha256, bytesOf(emptyHex));
    EXPECT_EQ(d.bases[0].deltaName, L"data.xp3.1.1.delta");
    EXPECT_EQ(d.bases[1].label, "1.2");
    EXPECT_EQ(d.bases[1].sha256, bytesOf(sevens));
    EXPECT_EQ(d.bases[1].deltaName, L"data.xp3.delta");
    const PatchArchive& v = list.archives[1];
    EXPECT_TRUE(v.whole);
    ASSERT_EQ(v.bases.size(), 1u);
    EXPECT_TRUE(v.bases[0].deltaName.empty());
    const PatchArchive& p = list.archives[2];
    ASSERT_EQ(p.bases.size(), 2u);
    EXPECT_TRUE(p.bases[1].deltaName.empty());
}

TEST(PatchList, AcceptsTheSecondFormatAsTheToolsWriteIt) {
    struct Case {
        const char* what;
        std::string text;
        size_t archives;
    } cases[] = {
        {"a full patch: whole archives only", head2 + archive2("a.xp3", "whole") + archive2("b.xp3", "whole"), 2},
        {"target alone", head2, 0},
        {"CR LF, comments, a byte-order mark", "\xEF\xBB\xBFvelnari-patch 2\r\n# 1.3\r\n\r\ntarget\t1.3\r\n" +
                                                   archive2("a.xp3", "whole"),
         1},
        {"one delta for the identical copies of two versions",
         head2 + archive2("a.xp3", "-") + from2("1.1", "a.xp3.1.1.delta") + from2("1.2", "a.xp3.1.1.delta"), 1},
        {"upper-case digits and the longest label",
         "velnari-patch 2\ntarget\t" + std::string(32, 'v') + "\narchive\ta.xp3\t5\t" + std::string(64, 'A') + "\twhole\n", 1},
        {"labels of every allowed character", head2 + archive2("a.xp3", "-") + from2("A-z_0+9.x", "a.delta"), 1},
        {"a delta from a version that keeps the size", head2 + archive2("a.xp3", "-") + from2("1.2", "a.delta", "3000"), 1},
    };
    for (const Case& c : cases) {
        PatchList list = parsePatchList(c.text);
        EXPECT_EQ(list.badLine, 0) << c.what;
        EXPECT_EQ(list.archives.size(), c.archives) << c.what;
    }
}

// Every rule of the second format, each broken once; the list is refused whole at that line.
TEST(PatchList, RefusesEveryBrokenRuleOfTheSecondFormat) {
    const std::string a = archive2("a.xp3", "-");
    struct Case {
        const char* what;
        std::string text;
        int badLine;
    } cases[] = {
        {"no target", "velnari-patch 2\n" + archive2("a.xp3", "whole"), 2},
        {"no target at all, nothing after the format line", "velnari-patch 2\n", 2},
        {"no target, no line end", "velnari-patch 2", 2},
        {"the target after an archive", "velnari-patch 2\n" + archive2("a.xp3", "whole") + "target\t1.3\n", 2},
        {"two targets", head2 + "target\t1.4\n", 3},
        {"a target without a label", "velnari-patch 2\ntarget\n", 2},
        {"a target with two", "velnari-patch 2\ntarget\t1.3\t1.4\n", 2},
        {"a label starting with a dot", "velnari-patch 2\ntarget\t.3\n", 2},
        {"a label ending with a dot", head2 + a + from2("1.", "a.delta"), 4},
        {"a label with a space", head2 + a + from2("1 1", "a.delta"), 4},
        {"a label with a slash", head2 + a + from2("1/1", "a.delta"), 4},
        {"a label past 32 characters", head2 + a + from2(std::string(33, '1'), "a.delta"), 4},
        {"a label outside ASCII", head2 + a + from2("1.1\xC3\xA4", "a.delta"), 4},
        {"an empty label", head2 + a + from2("", "a.delta"), 4},
        {"a from line before any archive", head2 + from2("1.1", "a.delta"), 3},
        {"the target's own label as a base", head2 + a + from2("1.3", "a.delta"), 4},
        {"a label twice for one archive", head2 + a + from2("1.1", "a.delta") + from2("1.1", "b.delta", "7"), 5},
        {"a source neither whole nor -", head2 + archive2("a.xp3", "delta") + from2("1.1", "a.delta"), 3},
        {"an archive line of four fields", head2 + "archive\ta.xp3\t5\t" + abcHex + "\n", 3},
        {"an archive line of six fields", head2 + "archive\ta.xp3\t5\t" + abcHex + "\twhole\tx\n", 3},
        {"a from line of four fields", head2 + a + "from\t1.1\t5\t" + abcHex + "\n", 4},
        {"an unknown kind of line", head2 + "patch\ta.xp3\n", 3},
        {"a format 1 line in format 2", head2 + whole("a.xp3"), 3},
        {"an archive without versions, before another", head2 + a + archive2("b.xp3", "whole"), 3},
        {"an archive without versions, at the end", head2 + archive2("b.xp3", "whole") + a, 4},
        {"a base without a delta that is another copy", head2 + a + from2("1.1", "-"), 4},
        {"... of the same size", head2 + a + from2("1.1", "-", "3000"), 4},
        {"a delta under an archive shipped whole", head2 + archive2("a.xp3", "whole") + from2("1.1", "a.delta"), 4},
        {"one delta under two archives", head2 + a + from2("1.1", "x.delta") + archive2("b.xp3", "-") +
                                             from2("1.1", "X.DELTA"), 6},
        {"one delta for two different copies", head2 + a + from2("1.1", "a.delta") + from2("1.2", "a.delta", "1001"), 5},
        {"an archive twice", head2 + archive2("a.xp3", "whole") + archive2("A.XP3", "whole"), 4},
        {"a delta named .xp3", head2 + a + from2("1.1", "a.old.xp3"), 4},
        {"a delta not named .delta", head2 + a + from2("1.1", "a.patch"), 4},
        {"a delta a path", head2 + a + from2("1.1", "..\\a.delta"), 4},
        {"a delta a device", head2 + a + from2("1.1", "aux.delta"), 4},
        {"an archive not .xp3", head2 + archive2("a.txt", "whole"), 3},
        {"an archive of size 0", head2 + archive2("a.xp3", "whole", "0"), 3},
        {"a base of size 0", head2 + a + from2("1.1", "a.delta", "0"), 4},
        {"a base size with a leading zero", head2 + a + from2("1.1", "a.delta", "01"), 4},
        {"a base size past 2^63", head2 + a + from2("1.1", "a.delta", "9223372036854775808"), 4},
        {"a short base digest", head2 + a + from2("1.1", "a.delta", "1000", emptyHex.substr(2)), 4},
        {"a field past the longest", head2 + a + from2("1.1", std::string(800, 'a') + ".delta"), 4},
        {"spaces for tabs", head2 + "archive a.xp3 5 " + abcHex + " whole\n", 3},
    };
    for (const Case& c : cases) {
        PatchList list = parsePatchList(c.text);
        EXPECT_EQ(list.badLine, c.badLine) << c.what;
        EXPECT_TRUE(list.archives.empty()) << c.what;
        EXPECT_TRUE(list.target.empty()) << c.what;
        EXPECT_FALSE(list.newerFormat) << c.what;
    }
}

// The line limit and the field cap hold for the second format as for the first, and a list of
// the most lines, every archive with many versions, is read in time that grows with its length.
TEST(PatchList, ReadsOrRefusesHugeListsOfTheSecondFormat) {
    std::string full = head2;
    int lines = 2;
    for (int i = 0; lines < listLineLimit; ++i) {
        full += archive2("a" + std::to_string(i) + ".xp3", "-");
        ++lines;
        for (int j = 0; j < 9 && lines < listLineLimit; ++j, ++lines)
            full += from2("0." + std::to_string(j), "d" + std::to_string(i) + "." + std::to_string(j) + ".delta",
                          std::to_string(100 + j));
    }
    PatchList list = parsePatchList(full);
    EXPECT_EQ(list.badLine, 0);
    EXPECT_EQ(list.updates.size(), 9u);
    list = parsePatchList(full + from2("2.0", "x.delta"));
    EXPECT_EQ(list.badLine, listLineLimit + 1);
    EXPECT_TRUE(list.tooLong);
    list = parsePatchList(head2 + std::string(16u << 20, '\t') + "\n");
    EXPECT_EQ(list.badLine, 3);
}

// Hostile lists cost time in proportion to their length: names are kept by key, lines past the
// limit are not read, and a line is split into no more fields than it may have. Timed by
// bench/list_reading.sh.
TEST(PatchList, ReadsOrRefusesHugeListsByTheirLines) {
    std::string full = head;
    for (int i = 2; i <= listLineLimit; ++i) full += delta("a" + std::to_string(i) + ".xp3", "d" + std::to_string(i) + ".delta");
    PatchList list = parsePatchList(full);
    EXPECT_EQ(list.badLine, 0);
    EXPECT_EQ(list.archives.size(), (size_t)listLineLimit - 1);

    // A delta file named again by the last line, in other letters' case.
    std::string twice = full;
    twice.replace(twice.rfind("\t") + 1, std::string::npos, "D2.DELTA\n");
    list = parsePatchList(twice);
    EXPECT_EQ(list.badLine, listLineLimit);
    EXPECT_FALSE(list.tooLong);

    // 16 MiB in more than 40,000 lines.
    std::string tooMany = head;
    for (int i = 0; tooMany.size() < (16u << 20); ++i) tooMany += whole("a" + std::to_string(i) + ".xp3");
    ASSERT_GT(std::count(tooMany.begin(), tooMany.end(), '\n'), 40000);
    list = parsePatchList(tooMany);
    EXPECT_EQ(list.badLine, listLineLimit + 1);
    EXPECT_TRUE(list.tooLong);
    EXPECT_TRUE(list.archives.empty());

    // One line of 16 M tabs, and one of a 16 MiB name.
    list = parsePatchList(head + std::string(16u << 20, '\t') + "\n");
    EXPECT_EQ(list.badLine, 2);
    EXPECT_FALSE(list.tooLong);
    list = parsePatchList(head + whole(std::string(16u << 20, 'a') + ".xp3"));
    EXPECT_EQ(list.badLine, 2);
    // A first line of 16 MiB is no format line.
    list = parsePatchList(std::string(16u << 20, 'v') + "\n");
    EXPECT_EQ(list.badLine, 1);
    EXPECT_FALSE(list.newerFormat);
}

TEST(PatchList, TellsALaterFormatFromABrokenOne) {
    for (const char* line : {"velnari-patch 3", "velnari-patch 17"}) {
        PatchList list = parsePatchList(std::string(line) + "\n" + whole("a.xp3"));
        EXPECT_EQ(list.badLine, 1) << line;
        EXPECT_TRUE(list.newerFormat) << line;
    }
    for (const char* line : {"velnari-patch 0", "velnari-patch x", "velnari-patch"})
        EXPECT_FALSE(parsePatchList(std::string(line) + "\n").newerFormat) << line;
}

}  // namespace
