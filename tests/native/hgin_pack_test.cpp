#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/intro_format.h"
#include "tools/hgin_pack/hgin_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The marker skeleton of a JPEG file: SOI, an APP0, a frame header of the given kind, a
// scan with `payload` as entropy-coded data, EOI. Enough for the structural check.
Bytes jpeg(uint8_t frameMarker, const std::string& payload) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F'};
    b.insert(b.end(), {0xFF, frameMarker, 0x00, 0x0B, 8, 0x04, 0x38, 0x07, 0x80, 1, 1, 0x11, 0});
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0});
    b.insert(b.end(), payload.begin(), payload.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

TEST(HginPack, PackedFilmPassesTheReaderAndGivesBackEveryFrame) {
    std::vector<Bytes> frames = {jpeg(0xC0, "first"), jpeg(0xC0, ""), jpeg(0xC0, std::string(5000, 'x'))};
    Bytes film;
    std::string error;
    ASSERT_TRUE(packIntroFilm(frames, 30, film, error)) << error;

    // Frames lie back to back right behind the table; the last ends the file.
    size_t expected = 12 + 8 * frames.size();
    for (const Bytes& f : frames) expected += f.size();
    EXPECT_EQ(film.size(), expected);

    IntroFilm parsed;
    ASSERT_TRUE(acceptIntroResource(film.data(), (uint32_t)film.size(), parsed));
    EXPECT_EQ(parsed.frameCount, 3);
    EXPECT_EQ(parsed.fps, 30);
    for (int i = 0; i < 3; ++i) {
        const uint8_t* p = nullptr;
        uint32_t n = 0;
        ASSERT_TRUE(introFrameBytes(parsed, i, &p, &n));
        EXPECT_EQ(Bytes(p, p + n), frames[i]) << "frame " << i;
    }
}

TEST(HginPack, KeepsTheFrameRate) {
    Bytes film;
    std::string error;
    ASSERT_TRUE(packIntroFilm({jpeg(0xC0, "a")}, 24, film, error));
    IntroFilm parsed;
    ASSERT_TRUE(acceptIntroResource(film.data(), (uint32_t)film.size(), parsed));
    EXPECT_EQ(parsed.fps, 24);
}

TEST(HginPack, RefusesWhatThePlayerCouldNotShow) {
    Bytes good = jpeg(0xC0, "ok");
    Bytes noEnd = good;
    noEnd.pop_back();
    Bytes truncatedSegment = {0xFF, 0xD8, 0xFF, 0xE0, 0x10, 0x00, 0xFF, 0xD9};
    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        uint32_t fps;
    } cases[] = {
        {"no frames", {}, 30},
        {"zero rate", {good}, 0},
        {"progressive", {good, jpeg(0xC2, "p")}, 30},
        {"arithmetic", {jpeg(0xC9, "a")}, 30},
        {"not a JPEG", {Bytes{'P', 'N', 'G', 0, 0, 0}}, 30},
        {"missing end marker", {noEnd}, 30},
        {"segment past the end", {truncatedSegment}, 30},
        {"empty file", {Bytes{}}, 30},
    };
    for (const Case& c : cases) {
        Bytes film = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(packIntroFilm(c.frames, c.fps, film, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(film, (Bytes{1, 2, 3})) << c.name << ": output changed on failure";
    }
}

TEST(HginPack, ExtendedSequentialIsNotBaseline) {
    EXPECT_EQ(checkBaselineJpeg(jpeg(0xC0, "")), "");
    EXPECT_NE(checkBaselineJpeg(jpeg(0xC1, "")), "");
}

}  // namespace
