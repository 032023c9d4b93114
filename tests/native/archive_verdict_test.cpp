/*
 * Checks how the size and digest of an installed archive become a verdict, and how that verdict
 * becomes a log text, an error key and the fields that steer the install. The records are built in
 * memory, so sizes and digests are plain inputs and no archive is read. The table test keeps the
 * order in which the calls depend on each other: ask whether the size makes a digest worth
 * computing, judge with size and digest, then read text, repair flag and refusal from the result.
 * The later tests hand the verdict to takeVerdict, which writes the chosen route back into the
 * PayloadFile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/archive_verdict.h"
#include "tests/native/known_digests.h"

namespace {

using namespace knownDigests;

// The cases rely on these digests being different from each other. No version in the table carries
// `other`, so there it stands for contents that match nothing.
const std::string target = bytesOf(abcHex), v11 = bytesOf(emptyHex), v12 = bytesOf(std::string(64, '7'));
const std::string other = bytesOf(std::string(64, '9'));

// A null delta leaves the delta fields at their defaults, which describes a version that is known
// but cannot be updated from. deltaSha256 is not set here; a test that needs it fills it in.
PayloadBase base(const char* label, int64_t size, const std::string& digest, const wchar_t* delta) {
    PayloadBase b;
    b.label = label;
    b.size = size;
    b.sha256 = digest;
    if (delta) {
        b.deltaName = delta;
        b.deltaPath = std::wstring(L"C:\\dl\\") + delta;
        b.deltaSize = 77;
    }
    return b;
}

// Size and digest of the target are the same for each archive, so the cases differ only in their
// bases and in whether the archive ships whole. fullPath stays empty without a whole copy.
PayloadFile archive(bool whole, std::vector<PayloadBase> bases) {
    PayloadFile file;
    file.name = L"data.xp3";
    file.size = 3000;
    file.sha256 = target;
    file.whole = whole;
    if (whole) file.fullPath = L"C:\\dl\\data.xp3";
    file.bases = std::move(bases);
    return file;
}

// Cuts each wide character down to a char, which keeps the text intact only for ASCII, as the
// expected log texts are.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Each way a game's copy can be, against an archive rebuilt from two versions, one that ships
// whole, one left out of the download, and the first format's single unnamed base.
TEST(ArchiveVerdict, JudgesTheGamesCopyOfEachArchive) {
    const PayloadFile rebuilt = archive(false, {base("1.1", 1000, v11, L"data.xp3.1.1.delta"),
                                                base("1.2", 2000, v12, L"data.xp3.delta")});
    const PayloadFile whole = archive(true, {base("1.1", 1000, v11, nullptr)});
    // Both bases equal the target and have no delta, so a correct copy counts as current and any
    // other copy has nothing to be written from.
    const PayloadFile leftOut = archive(false, {base("1.1", 3000, target, nullptr), base("1.2", 3000, target, nullptr)});
    // The base is as long as the target, so size alone cannot tell the two apart and the digest
    // has to decide.
    const PayloadFile keepsSize = archive(false, {base("1.2", 3000, v12, L"data.xp3.delta")});
    const PayloadFile format1 = archive(false, {base("", 1000, v11, L"data.xp3.delta")});
    PayloadFile unlisted = archive(true, {});
    unlisted.sha256.clear();
    // An installed size of -1 means there is no file, while 0 is an empty one. The digest is empty
    // in the rows where no hash is asked for. file is a reference, so the archives above must
    // outlive the table.
    struct Case {
        const char* what;
        const PayloadFile& file;
        int64_t installed;
        bool hashed;
        std::string digest;
        Verdict verdict;
        const char* log;
        bool repair;
    } cases[] = {
        {"current", rebuilt, 3000, true, target, Verdict::current, "current", false},
        {"the first version", rebuilt, 1000, true, v11, Verdict::fromBase, "from 1.1 via data.xp3.1.1.delta", false},
        {"the second version", rebuilt, 2000, true, v12, Verdict::fromBase, "from 1.2 via data.xp3.delta", false},
        {"missing", rebuilt, -1, false, "", Verdict::missing, "missing", false},
        {"the target's size, other bytes", rebuilt, 3000, true, other, Verdict::damaged, "damaged", false},
        {"a version's size, other bytes", rebuilt, 1000, true, other, Verdict::damaged, "damaged", false},
        {"... the other version's digest", rebuilt, 1000, true, v12, Verdict::damaged, "damaged", false},
        {"a size no version has", rebuilt, 4000, false, "", Verdict::unknown, "unknown", false},
        {"an empty copy", rebuilt, 0, false, "", Verdict::unknown, "unknown", false},
        {"whole over a known version", whole, 1000, true, v11, Verdict::whole, "whole (was from 1.1)", false},
        {"whole over nothing", whole, -1, false, "", Verdict::whole, "whole (was missing)", false},
        {"whole over a damaged copy", whole, 3000, true, other, Verdict::whole, "whole (was damaged)", true},
        {"whole over a damaged version", whole, 1000, true, other, Verdict::whole, "whole (was damaged)", false},
        {"whole over an unknown size", whole, 5, false, "", Verdict::whole, "whole (was unknown)", false},
        {"whole, current", whole, 3000, true, target, Verdict::current, "current", false},
        {"left out, current", leftOut, 3000, true, target, Verdict::current, "current", false},
        {"left out, damaged", leftOut, 3000, true, other, Verdict::damaged, "damaged", false},
        {"left out, another version", leftOut, 2000, false, "", Verdict::unknown, "unknown", false},
        {"left out, missing", leftOut, -1, false, "", Verdict::missing, "missing", false},
        {"a version of the target's size", keepsSize, 3000, true, v12, Verdict::fromBase, "from 1.2 via data.xp3.delta",
         false},
        {"... and current", keepsSize, 3000, true, target, Verdict::current, "current", false},
        {"the first format's base", format1, 1000, true, v11, Verdict::fromBase,
         "from the version it updates via data.xp3.delta", false},
        {"the first format, another version", format1, 1000, true, other, Verdict::damaged, "damaged", false},
        // No list gives a digest: nothing is worth reading, and the archive is written.
        {"no digest anywhere", unlisted, 3000, false, "", Verdict::whole, "whole (was unknown)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the size is known at this point. For the rebuilt archive 1000, 2000 and 3000 ask
        // for a hash, but 4000 matches no version and is settled without reading the file.
        EXPECT_EQ(verdictNeedsHash(c.file, c.installed), c.hashed);
        // Size and digest must belong to the same version: 1000 bytes with the digest of 1.2 is
        // damaged, although each value is known by itself.
        const ArchiveVerdict verdict = judgeArchive(c.file, c.installed, c.digest);
        EXPECT_EQ(verdict.verdict, c.verdict);
        EXPECT_EQ(narrow(verdictText(c.file, verdict)), c.log);
        // Repair is expected only where a whole archive replaces a copy that has the target's size
        // but other bytes. The same damage at 1000 bytes is an ordinary overwrite.
        EXPECT_EQ(verdict.repair, c.repair);
        const bool refuses = c.verdict == Verdict::missing || c.verdict == Verdict::damaged || c.verdict == Verdict::unknown;
        EXPECT_EQ(verdictRefuses(verdict), refuses);
    }
}

TEST(ArchiveVerdict, TheVerdictSetsTheWayToInstall) {
    PayloadFile file = archive(false, {base("1.1", 1000, v11, L"data.xp3.1.1.delta"), base("1.2", 2000, v12, L"data.xp3.delta")});
    // Gives the second base a delta digest of its own, so the check below shows that it was taken
    // from the chosen base.
    file.bases[1].deltaSha256 = other;
    // 2000 bytes with v12 picks bases[1], and that base's delta and identity are copied to the
    // file itself.
    takeVerdict(file, judgeArchive(file, 2000, v12));
    EXPECT_TRUE(file.delta);
    EXPECT_FALSE(file.current);
    EXPECT_EQ(file.fullPath, L"C:\\dl\\data.xp3.delta");
    EXPECT_EQ(file.deltaName, L"data.xp3.delta");
    EXPECT_EQ(file.deltaSha256, other);
    EXPECT_EQ(file.baseSize, 2000);
    EXPECT_EQ(file.baseSha256, v12);

    PayloadFile whole = archive(true, {});
    takeVerdict(whole, judgeArchive(whole, 3000, other));
    EXPECT_FALSE(whole.delta);
    EXPECT_TRUE(whole.repair);
    EXPECT_EQ(whole.fullPath, L"C:\\dl\\data.xp3");
    // The same object is judged a second time, so takeVerdict must also clear the repair flag left
    // by the first verdict.
    takeVerdict(whole, judgeArchive(whole, 3000, target));
    EXPECT_TRUE(whole.current);
    EXPECT_FALSE(whole.repair);
}

TEST(ArchiveVerdict, ARefusalNamesTheArchiveAndTheVersions) {
    const PayloadFile file = archive(false, {base("1.1", 1000, v11, L"a.delta")});
    EXPECT_STREQ(verdictErrorKey(judgeArchive(file, -1, "")), "errArchiveMissing");
    EXPECT_STREQ(verdictErrorKey(judgeArchive(file, 1000, other)), "errArchiveDamaged");
    // 7 bytes is neither the target's 3000 nor the base's 1000, so the size alone leads to the
    // unknown key.
    EXPECT_STREQ(verdictErrorKey(judgeArchive(file, 7, "")), "errArchiveUnknown");
    EXPECT_EQ(verdictDetail(L"data.xp3", "1.3", {"1.1", "1.2"}), L"data.xp3|1.1\u30011.2|1.3");
    // Empty parts keep their separators, so the detail still splits into three fields.
    EXPECT_EQ(verdictDetail(L"data.xp3", "", {}), L"data.xp3||");
}

}  // namespace
