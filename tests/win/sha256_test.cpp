#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "install/sha256.h"
#include "tests/win/file_fixture.h"

using filefix::hexOf;

namespace {

// The copy engine feeds the hash in pieces of whatever length a read returned, so the digest
// must not depend on where the pieces are cut. Known answers from FIPS 180-2.
TEST(Sha256, DigestOfPiecesCutAnywhere) {
    ASSERT_TRUE(sha256Prepare()) << std::hex << sha256PrepareError();
    struct Case {
        std::string text;
        size_t piece;  // 0: the whole text at once
        const char* hex;
    };
    const std::string million(1000000, 'a');
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const Case cases[] = {
        {"", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 0, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {twoBlocks, 0, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {twoBlocks, 7, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, 0, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {million, 65537, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        Sha256 hash;
        sha256Begin(hash);
        const size_t piece = c.piece ? c.piece : c.text.size();
        for (size_t at = 0; at < c.text.size(); at += piece)
            sha256Add(hash, c.text.data() + at, (uint32_t)std::min(piece, c.text.size() - at));
        std::string digest;
        ASSERT_TRUE(sha256Finish(hash, digest)) << c.hex << " error " << hash.error;
        EXPECT_EQ(hexOf(digest), c.hex) << c.text.size() << " bytes in pieces of " << piece;
    }
}

// One record serves archive after archive: a new start forgets what the last one was fed,
// and a record never started gives no digest rather than the digest of nothing.
TEST(Sha256, RecordStartsOverAndRefusesWithoutStart) {
    Sha256 hash;
    std::string digest;
    EXPECT_FALSE(sha256Finish(hash, digest));
    EXPECT_TRUE(digest.empty());

    sha256Begin(hash);
    sha256Add(hash, "damaged", 7);
    sha256Begin(hash);
    sha256Add(hash, "abc", 3);
    ASSERT_TRUE(sha256Finish(hash, digest));
    EXPECT_EQ(hexOf(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Finished means released: more bytes and a second finish give nothing.
    sha256Add(hash, "abc", 3);
    EXPECT_FALSE(sha256Finish(hash, digest));
}

}  // namespace
