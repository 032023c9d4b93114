#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens/intro_format.h"

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A film whose frames are the given byte strings, stored back to back in table order.
std::vector<uint8_t> film(const std::vector<std::string>& frames, uint32_t fps = 30, const char* magic = "HGIN") {
    size_t tableEnd = 12 + 8 * frames.size();
    std::vector<uint8_t> b(tableEnd);
    std::memcpy(b.data(), magic, 4);
    put32(b, 4, (uint32_t)frames.size());
    put32(b, 8, fps);
    for (size_t i = 0; i < frames.size(); ++i) {
        put32(b, 12 + 8 * i, (uint32_t)b.size());
        put32(b, 16 + 8 * i, (uint32_t)frames[i].size());
        b.insert(b.end(), frames[i].begin(), frames[i].end());
    }
    return b;
}

std::string frameAt(const IntroFilm& f, int i) {
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    if (!introFrameBytes(f, i, &p, &n)) return "<none>";
    return std::string((const char*)p, n);
}

TEST(IntroFormat, AcceptsAWellFormedFilm) {
    std::vector<uint8_t> b = film({"AAAA", "BB", "CCCCCC"}, 30);
    IntroFilm f;
    ASSERT_TRUE(acceptIntroResource(b.data(), (uint32_t)b.size(), f));
    EXPECT_EQ(f.frameCount, 3);
    EXPECT_EQ(f.fps, 30);
    EXPECT_EQ(frameAt(f, 0), "AAAA");
    EXPECT_EQ(frameAt(f, 2), "CCCCCC");
    EXPECT_EQ(frameAt(f, 3), "<none>");
    EXPECT_EQ(frameAt(f, -1), "<none>");
}

TEST(IntroFormat, HeaderSizeBoundary) {
    // Twelve bytes are only a header; the smallest film that can play is a header, one table
    // entry and one byte of frame, the frame ending exactly at the end of the resource.
    std::vector<uint8_t> smallest = film({"J"});
    ASSERT_EQ(smallest.size(), 21u);
    struct Case {
        const char* what;
        size_t size;
        bool accepted;
    } cases[] = {
        {"header only", 12, false},
        {"header and one byte", 13, false},
        {"table without its frame", 20, false},
        {"smallest whole film", 21, true},
    };
    for (const Case& c : cases) {
        IntroFilm f;
        EXPECT_EQ(acceptIntroResource(smallest.data(), (uint32_t)c.size, f), c.accepted) << c.what;
    }
    IntroFilm f;
    ASSERT_TRUE(acceptIntroResource(smallest.data(), 21, f));
    EXPECT_EQ(frameAt(f, 0), "J");
}

TEST(IntroFormat, OnlyTheTableLocatesFrames) {
    // Frames stored in reverse order with a gap between them.
    std::vector<uint8_t> b(12 + 16);
    std::memcpy(b.data(), "HGIN", 4);
    put32(b, 4, 2);
    put32(b, 8, 24);
    std::string second = "second", gap = "....", first = "first";
    uint32_t secondAt = (uint32_t)b.size();
    b.insert(b.end(), second.begin(), second.end());
    b.insert(b.end(), gap.begin(), gap.end());
    uint32_t firstAt = (uint32_t)b.size();
    b.insert(b.end(), first.begin(), first.end());
    put32(b, 12, firstAt);
    put32(b, 16, (uint32_t)first.size());
    put32(b, 20, secondAt);
    put32(b, 24, (uint32_t)second.size());
    IntroFilm f;
    ASSERT_TRUE(acceptIntroResource(b.data(), (uint32_t)b.size(), f));
    EXPECT_EQ(f.fps, 24);
    EXPECT_EQ(frameAt(f, 0), "first");
    EXPECT_EQ(frameAt(f, 1), "second");
}

TEST(IntroFormat, RejectsDamagedResources) {
    std::vector<uint8_t> good = film({"AAAA", "BB"});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"twelve-byte header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
    cases.push_back({"wrong magic", film({"AAAA", "BB"}, 30, "HGIM")});
    cases.push_back({"zero frames", film({}, 30)});
    cases.push_back({"zero rate", film({"AAAA"}, 0)});
    cases.push_back({"last frame cut by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"table cut", std::vector<uint8_t>(good.begin(), good.begin() + 13)});
    std::vector<uint8_t> empty = good;
    put32(empty, 16, 0);  // a frame of no bytes cannot be a picture
    cases.push_back({"empty frame", empty});
    std::vector<uint8_t> huge = good;
    put32(huge, 4, 0x20000000u);  // table would need 4 GiB
    cases.push_back({"count beyond the resource", huge});
    std::vector<uint8_t> wrap = good;
    put32(wrap, 12, 0xFFFFFFF0u);  // offset + size wraps around 32 bits
    put32(wrap, 16, 0x20u);
    cases.push_back({"offset plus size wraps", wrap});
    for (const Case& c : cases) {
        IntroFilm f;
        EXPECT_FALSE(acceptIntroResource(c.bytes.data(), (uint32_t)c.bytes.size(), f)) << c.what;
        EXPECT_EQ(f.data, nullptr) << c.what;
        EXPECT_EQ(f.frameCount, 0) << c.what;
        EXPECT_EQ(f.fps, 30) << c.what;
    }
    IntroFilm f;
    EXPECT_FALSE(acceptIntroResource(nullptr, 100, f));
}

}  // namespace
