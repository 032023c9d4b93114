#include <gtest/gtest.h>

#include "render/picture_scale.h"

namespace {

std::vector<uint8_t> solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {b, g, r, a});
    return pixels;
}

// One-pixel black and white stripes, the finest outline a drawing can have.
std::vector<uint8_t> stripes(int w, int h) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = x % 2 ? 255 : 0;
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    return pixels;
}

TEST(PictureScale, FineLinesBecomeTheirAverageNotDots) {
    // 256 -> 40 and 256 -> 52 as the header and the sheet draw the picture: every target pixel
    // covers both colours, so it is grey; point sampling would keep black or white pixels.
    for (int size : {40, 52, 29}) {
        auto small = shrinkPixels(stripes(256, 256), 256, 256, size, size);
        ASSERT_EQ(small.size(), (size_t)size * size * 4) << size;
        for (size_t i = 0; i < small.size(); i += 4) {
            EXPECT_NEAR(small[i], 128, 26) << "size " << size << " pixel " << i / 4;
            EXPECT_EQ(small[i + 3], 255) << "size " << size << " pixel " << i / 4;
        }
    }
}

TEST(PictureScale, KeepsFlatColoursAndTheOverallBrightness) {
    auto flat = shrinkPixels(solid(256, 256, 10, 120, 240, 255), 256, 256, 37, 37);
    for (size_t i = 0; i < flat.size(); i += 4) {
        ASSERT_EQ(flat[i], 10);
        ASSERT_EQ(flat[i + 1], 120);
        ASSERT_EQ(flat[i + 2], 240);
        ASSERT_EQ(flat[i + 3], 255);
    }
    // Three columns into two at an uneven ratio: the middle column is shared, nothing is lost.
    std::vector<uint8_t> three = {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180};
    auto two = shrinkPixels(three, 3, 1, 2, 1);
    ASSERT_EQ(two.size(), 8u);
    EXPECT_EQ(two[0], 30);   // (0 + 90 / 2) / 1.5
    EXPECT_EQ(two[4], 150);  // (90 / 2 + 180) / 1.5
}

TEST(PictureScale, TransparentEdgesDoNotDarken) {
    // Premultiplied: a white pixel beside a transparent one halves in every channel, alpha too,
    // so it stays white when drawn, without the dark fringe of straight-alpha averaging.
    std::vector<uint8_t> edge = {255, 255, 255, 255, 0, 0, 0, 0};
    auto one = shrinkPixels(edge, 2, 1, 1, 1);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0], 128);
    EXPECT_EQ(one[3], 128);
}

TEST(PictureScale, RefusesSizesItCannotMake) {
    auto source = solid(4, 4, 1, 2, 3, 4);
    EXPECT_TRUE(shrinkPixels(source, 4, 4, 0, 2).empty());
    EXPECT_TRUE(shrinkPixels(source, 4, 4, 5, 2).empty());  // enlarging is the drawing's job
    EXPECT_TRUE(shrinkPixels(source, 4, 5, 2, 2).empty());  // fewer bytes than the size says
    EXPECT_EQ(shrinkPixels(source, 4, 4, 4, 4), source);    // same size: unchanged
}

}  // namespace
