/*
 * Checks how planPatch joins a parsed patch list with the archives and delta files found in a
 * folder. The files vector goes in holding the found archives and, when a list is given and agrees
 * with them, comes out with one entry per archive of that list, those to be rebuilt from deltas
 * included. A refusal comes back as a PatchMatch with a message key and a file name.
 * matchChecksums and patchTotalBytes then work on the planned vector, so planning has to come
 * first. The found files are made up in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/checksum_list.h"
#include "install/install_math.h"
#include "patch/patch_plan.h"
#include "tests/native/known_digests.h"

namespace {

using namespace knownDigests;

const std::string head = "velnari-patch 1\n";
// The digests in the form that PayloadFile::sha256 holds: target is what an archive must have in
// the end, base belongs to the copy its delta starts from.
const std::string target = bytesOf(abcHex), base = bytesOf(emptyHex);

std::string whole(const std::string& name, const std::string& size) { return name + "\t" + size + "\t" + abcHex + "\n"; }
std::string delta(const std::string& name, const std::string& deltaName) {
    return name + "\t3000\t" + abcHex + "\t1000\t" + emptyHex + "\t" + deltaName + "\n";
}

// An archive as found in a folder, with path, name and size but no digest; planPatch fills that in
// from the list.
PayloadFile archive(const wchar_t* name, int64_t size) {
    PayloadFile file;
    file.fullPath = std::wstring(L"C:\\dl\\") + name;
    file.name = name;
    file.size = size;
    return file;
}
DeltaFile deltaFile(const wchar_t* name, int64_t size = 77) { return {std::wstring(L"C:\\dl\\") + name, name, size}; }

TEST(PatchPlan, AListMakesTheArchivesAndTheDeltasOneList) {
    PatchList list = parsePatchList(head + whole("patch1.xp3", "20") + delta("data.xp3", "data.xp3.delta"));
    ASSERT_EQ(list.badLine, 0);
    std::vector<PayloadFile> files = {archive(L"Patch1.XP3", 20)};
    // files is both input and result: one archive goes in, two entries come out. The delta does
    // not become an entry of its own but ends up in the bases of data.xp3.
    PatchMatch match = planPatch(&list, files, {deltaFile(L"DATA.XP3.DELTA")});
    ASSERT_EQ(match.key, "") << std::string(match.name.begin(), match.name.end());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, L"Patch1.XP3");
    EXPECT_EQ(files[0].sha256, target);
    EXPECT_FALSE(files[0].delta);
    EXPECT_TRUE(files[0].whole);
    EXPECT_EQ(files[0].fullPath, L"C:\\dl\\Patch1.XP3");
    const PayloadFile& d = files[1];
    EXPECT_FALSE(d.whole);
    EXPECT_FALSE(d.delta);  // until the check finds the game's copy to be its base
    // An archive still to be rebuilt has no file yet, so its name is the list's and its path is
    // empty. Files that exist keep the spelling found in the folder, like Patch1.XP3 and
    // DATA.XP3.DELTA, although the list writes both in lower case.
    EXPECT_EQ(d.name, L"data.xp3");
    EXPECT_EQ(d.fullPath, L"");
    EXPECT_EQ(d.size, 3000);  // what the space check and the progress count, not the delta's 77 bytes
    EXPECT_EQ(d.sha256, target);
    ASSERT_EQ(d.bases.size(), 1u);
    EXPECT_EQ(d.bases[0].label, "");
    EXPECT_EQ(d.bases[0].deltaPath, L"C:\\dl\\DATA.XP3.DELTA");
    EXPECT_EQ(d.bases[0].deltaName, L"DATA.XP3.DELTA");
    EXPECT_EQ(d.bases[0].deltaSize, 77);
    EXPECT_EQ(d.bases[0].size, 1000);
    EXPECT_EQ(d.bases[0].sha256, base);
    // 20 for patch1.xp3 plus 3000 for the rebuilt data.xp3.
    EXPECT_EQ(patchTotalBytes(files), 3020);
}

TEST(PatchPlan, FilesAndListMustAgree) {
    struct Case {
        const char* what;
        // Tells a missing list, passed as nullptr, from a list without entries. Without a list,
        // whole archives alone are accepted; with one, each file found has to be one that it
        // ships.
        bool withList;
        std::string list;
        std::vector<PayloadFile> archives;
        std::vector<DeltaFile> deltas;
        // Empty when files and list agree. errSumsMissing stands for a listed file that is absent
        // and for an absent PATCHLIST. errListUnlisted is also the answer to an a.xp3 of the right
        // 3000 bytes when the list has it rebuilt from a delta. A wrong size, 4 bytes found for 5
        // listed, is errCorrupt.
        const char* key;
        const wchar_t* name;
    } cases[] = {
        {"no list, archives only", false, "", {archive(L"a.xp3", 5)}, {}, "", L""},
        // Half an unpack: the delta is the patch's own, the list that belongs to it is what is missing.
        {"no list for a delta", false, "", {archive(L"a.xp3", 5)}, {deltaFile(L"b.xp3.delta")}, "errSumsMissing",
         L"PATCHLIST"},
        {"an archive the list does not name", true, head + whole("a.xp3", "5"), {archive(L"a.xp3", 5), archive(L"x.xp3", 5)},
         {}, "errListUnlisted", L"x.xp3"},
        {"an archive the list rebuilds from a delta", true, head + delta("a.xp3", "a.xp3.delta"),
         {archive(L"a.xp3", 3000)}, {deltaFile(L"a.xp3.delta")}, "errListUnlisted", L"a.xp3"},
        {"an archive cut short", true, head + whole("a.xp3", "5"), {archive(L"a.xp3", 4)}, {}, "errCorrupt", L"a.xp3"},
        {"a listed archive missing", true, head + whole("a.xp3", "5") + whole("b.xp3", "6"), {archive(L"a.xp3", 5)}, {},
         "errSumsMissing", L"b.xp3"},
        {"a listed delta missing", true, head + delta("a.xp3", "a.xp3.delta"), {}, {}, "errSumsMissing", L"a.xp3.delta"},
        {"a delta the list does not name", true, head + delta("a.xp3", "a.xp3.delta"), {},
         {deltaFile(L"a.xp3.delta"), deltaFile(L"old.xp3.delta")}, "errListUnlisted", L"old.xp3.delta"},
        {"an empty list with nothing beside it", true, head, {}, {}, "", L""},
        // Names found beside the installer are held to the rules of the lists' names, list or not.
        {"an archive named as a short name", false, "", {archive(L"a.xp3", 5), archive(L"DATA~1.XP3", 5)}, {},
         "errName", L"DATA~1.XP3"},
        {"an archive with letter case outside ASCII", true, head + whole("a.xp3", "5"),
         {archive(L"a.xp3", 5), archive(L"\u00C4.xp3", 5)}, {}, "errName", L"\u00C4.xp3"},
        {"a delta named as a device", true, head + delta("a.xp3", "a.xp3.delta"), {},
         {deltaFile(L"a.xp3.delta"), deltaFile(L"COM\u00B9.delta")}, "errName", L"COM\u00B9.delta"},
        // A folder that tells letter case apart holds both; the game folder takes them for one.
        {"two archives of one name", false, "", {archive(L"data.xp3", 5), archive(L"DATA.xp3", 6)}, {}, "errName",
         L"DATA.xp3"},
        {"two deltas of one name", true, head + delta("a.xp3", "a.xp3.delta"), {},
         {deltaFile(L"a.xp3.delta"), deltaFile(L"A.XP3.DELTA")}, "errName", L"A.XP3.DELTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case without a list parses the bare format line, so that the check below holds for it
        // too; planPatch then gets nullptr and not this result.
        PatchList list = parsePatchList(c.withList ? c.list : head);
        ASSERT_EQ(list.badLine, 0);
        std::vector<PayloadFile> files = c.archives;
        PatchMatch match = planPatch(c.withList ? &list : nullptr, files, c.deltas);
        EXPECT_EQ(match.key, c.key);
        EXPECT_EQ(match.name, c.name);
        // A plan that succeeds may add entries to files, so the comparison with the original
        // archives is for refusals.
        if (match.key.empty()) continue;
        // A refusal leaves the archives as they were.
        ASSERT_EQ(files.size(), c.archives.size());
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].name, c.archives[i].name);
    }
}

TEST(PatchPlan, StartUpCountsWhatItCannotPlanYet) {
    std::vector<PayloadFile> files = {archive(L"a.xp3", 5)};
    // planPatch refuses a delta without a list. The lenient form still has to give a total, so the
    // delta becomes an entry under its own name and size: 5 + 40 = 45.
    planPatchLeniently(nullptr, files, {deltaFile(L"data.xp3.delta", 40)});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].name, L"data.xp3.delta");
    EXPECT_EQ(patchTotalBytes(files), 45);
}

TEST(PatchPlan, ATotalPastAnyCountStaysAtTheLargest) {
    // Written out because delta fixes the size at 3000. Each archive has 2^63 - 1 bytes, the
    // largest size a list may give. Two of them do not fit in int64_t, and signed overflow is
    // undefined in C++, so the sum has to stop at INT64_MAX.
    PatchList list = parsePatchList(head + "a.xp3\t9223372036854775807\t" + abcHex + "\t1000\t" + emptyHex +
                                    "\ta.xp3.delta\n" + "b.xp3\t9223372036854775807\t" + abcHex + "\t1000\t" +
                                    emptyHex + "\tb.xp3.delta\n");
    ASSERT_EQ(list.badLine, 0);
    std::vector<PayloadFile> files;
    ASSERT_EQ(planPatch(&list, files, {deltaFile(L"a.xp3.delta"), deltaFile(L"b.xp3.delta")}).key, "");
    EXPECT_EQ(patchTotalBytes(files), INT64_MAX);
}

TEST(PatchPlan, Sha256sumsCoversTheDeltaFiles) {
    // Makes a new plan for each case, because matchChecksums writes into the files it is given and
    // a shared vector would carry digests over to the next case.
    auto planned = [] {
        PatchList list = parsePatchList(head + whole("patch1.xp3", "20") + delta("data.xp3", "data.xp3.delta"));
        std::vector<PayloadFile> files = {archive(L"patch1.xp3", 20)};
        planPatch(&list, files, {deltaFile(L"data.xp3.delta")});
        return files;
    };
    const std::string deltaHex = std::string(64, 'd');
    struct Case {
        const char* what;
        // SHA256SUMS covers the files that are shipped. One that it omits gives errSumsUnlisted; a
        // name in it that is not shipped gives errSumsMissing, and data.xp3 counts as such because
        // it is rebuilt, not delivered. For an archive in both lists the two digests must agree.
        std::string sums;
        const char* key;
        const wchar_t* name;
    } cases[] = {
        {"both listed", abcHex + " *patch1.xp3\n" + deltaHex + " *data.xp3.delta\n", "", L""},
        {"the delta not listed", abcHex + " *patch1.xp3\n", "errSumsUnlisted", L"data.xp3.delta"},
        {"a listed delta not there", abcHex + " *patch1.xp3\n" + deltaHex + " *data.xp3.delta\n" + deltaHex +
                                        " *old.xp3.delta\n",
         "errSumsMissing", L"old.xp3.delta"},
        {"the rebuilt archive is no file of the patch", abcHex + " *patch1.xp3\n" + deltaHex + " *data.xp3.delta\n" +
                                                            abcHex + " *data.xp3\n",
         "errSumsMissing", L"data.xp3"},
        {"an archive whose two digests differ", emptyHex + " *patch1.xp3\n" + deltaHex + " *data.xp3.delta\n",
         "errCorrupt", L"patch1.xp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChecksumList sums = parseChecksumList(c.sums);
        ASSERT_EQ(sums.badLine, 0);
        std::vector<PayloadFile> files = planned();
        ChecksumMatch match = matchChecksums(sums, files);
        EXPECT_EQ(match.key, c.key);
        EXPECT_EQ(match.name, c.name);
        if (!match.key.empty()) continue;
        EXPECT_EQ(files[0].sha256, target);
        EXPECT_EQ(files[1].sha256, target);  // still the list's: SHA256SUMS gives the delta file's
        EXPECT_EQ(files[1].bases[0].deltaSha256, bytesOf(deltaHex));
    }
}

// A list of the second format: an archive with a delta for each of two versions, one whose
// versions share a delta, one left out of the download (every version's copy is the archive).
const std::string sevens = std::string(64, '7'), eights = std::string(64, '8');
const std::string head2 = "velnari-patch 2\ntarget\t1.3\n";
// head2 has to stand above this string, since such constants are initialised from top to bottom
// within a source file. Both bases of voice.xp3 have 400 bytes and one digest, which is what
// allows them one delta. Those of patch1.xp3 repeat its own 20 bytes and digest, so "-" can take
// the place of a delta.
const std::string twoBases = head2 +
    "archive\tdata.xp3\t3000\t" + abcHex + "\t-\n"
    "from\t1.1\t1000\t" + emptyHex + "\tdata.xp3.1.1.delta\n"
    "from\t1.2\t2000\t" + sevens + "\tdata.xp3.delta\n"
    "archive\tvoice.xp3\t500\t" + abcHex + "\t-\n"
    "from\t1.1\t400\t" + eights + "\tvoice.xp3.1.1.delta\n"
    "from\t1.2\t400\t" + eights + "\tvoice.xp3.1.1.delta\n"
    "archive\tpatch1.xp3\t20\t" + abcHex + "\t-\n"
    "from\t1.1\t20\t" + abcHex + "\t-\n"
    "from\t1.2\t20\t" + abcHex + "\t-\n"
    "archive\tmovie.xp3\t60\t" + abcHex + "\twhole\n"
    "from\t1.1\t50\t" + sevens + "\t-\n";

TEST(PatchPlan, EveryVersionsDeltaIsPlannedAndALeftOutArchiveStillListed) {
    PatchList list = parsePatchList(twoBases);
    ASSERT_EQ(list.badLine, 0);
    std::vector<PayloadFile> files = {archive(L"movie.xp3", 60)};
    PatchMatch match = planPatch(&list, files,
                                 {deltaFile(L"data.xp3.1.1.delta", 10), deltaFile(L"data.xp3.delta", 20),
                                  deltaFile(L"voice.xp3.1.1.delta", 30)});
    ASSERT_EQ(match.key, "") << std::string(match.name.begin(), match.name.end());
    // One found archive becomes four entries in the order of the list. movie.xp3 moves from index
    // 0 to index 3, so an index taken before planPatch does not hold after it.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].name, L"data.xp3");
    ASSERT_EQ(files[0].bases.size(), 2u);
    EXPECT_EQ(files[0].bases[1].label, "1.2");
    EXPECT_EQ(files[0].bases[1].deltaSize, 20);
    EXPECT_EQ(files[1].bases[0].deltaPath, files[1].bases[1].deltaPath);
    // An archive left out of the download shows as not whole, with no delta name on its bases.
    EXPECT_FALSE(files[2].whole);
    EXPECT_TRUE(files[2].bases[0].deltaName.empty());
    EXPECT_TRUE(files[3].whole);
    EXPECT_EQ(files[3].bases[0].label, "1.1");
    // The left-out archive is never written: it takes no room.
    EXPECT_EQ(patchTotalBytes(files), 3000 + 500 + 60);

    // SHA256SUMS names each delta file once, whichever versions share it.
    ChecksumList sums = parseChecksumList(abcHex + " *movie.xp3\n" + sevens + " *data.xp3.1.1.delta\n" + eights +
                                          " *data.xp3.delta\n" + emptyHex + " *voice.xp3.1.1.delta\n");
    ASSERT_EQ(matchChecksums(sums, files).key, "");
    EXPECT_EQ(files[0].bases[0].deltaSha256, bytesOf(sevens));
    EXPECT_EQ(files[0].bases[1].deltaSha256, bytesOf(eights));
    // The second of the two bases that share a delta; filling in just the first would leave this
    // one empty.
    EXPECT_EQ(files[1].bases[1].deltaSha256, bytesOf(emptyHex));
    EXPECT_TRUE(files[2].bases[0].deltaSha256.empty());
}

TEST(PatchPlan, EveryVersionsDeltaMustBeThere) {
    PatchList list = parsePatchList(twoBases);
    ASSERT_EQ(list.badLine, 0);
    std::vector<PayloadFile> files = {archive(L"movie.xp3", 60)};
    // The delta from 1.2 is there and the one from 1.1 is not. A patch that could still serve one
    // version is refused all the same, with the absent file named.
    PatchMatch match = planPatch(&list, files, {deltaFile(L"data.xp3.delta"), deltaFile(L"voice.xp3.1.1.delta")});
    EXPECT_EQ(match.key, "errSumsMissing");
    EXPECT_EQ(match.name, L"data.xp3.1.1.delta");
    // A left-out archive lying beside the installer is no file of the patch.
    files = {archive(L"movie.xp3", 60), archive(L"patch1.xp3", 20)};
    match = planPatch(&list, files,
                      {deltaFile(L"data.xp3.1.1.delta"), deltaFile(L"data.xp3.delta"), deltaFile(L"voice.xp3.1.1.delta")});
    EXPECT_EQ(match.key, "errListUnlisted");
    EXPECT_EQ(match.name, L"patch1.xp3");
}

}  // namespace
