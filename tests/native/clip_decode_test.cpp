#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_clip.h"

namespace {

// MP3 files made by a real encoder from sox-synthesised tones, once per test process.
struct WorkDir {
    std::string path = testing::TempDir() + "clip_decode_" + std::to_string(getpid());
    WorkDir() { std::system(("rm -rf '" + path + "' && mkdir -p '" + path + "'").c_str()); }
    ~WorkDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

std::string workDir() {
    static WorkDir dir;
    return dir.path;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Two seconds: a 441 Hz sine on the left (and on mono), 882 Hz on the right.
std::vector<uint8_t> encodeTone(const std::string& name, int rate, int channels, const std::string& lameOptions = "") {
    std::string wav = workDir() + "/" + name + ".wav", mp3 = workDir() + "/" + name + ".mp3";
    char khz[16];
    std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);
    std::string synth = channels == 2 ? "sine 441 sine 882" : "sine 441";
    std::string cmd = "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + wav +
                      "' synth 2 " + synth + " vol 0.5 && lame --quiet -b 128 --resample " + khz +
                      (channels == 1 ? " -m m " : " ") + lameOptions + " '" + wav + "' '" + mp3 + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return readFile(mp3);
}

// Rising zero crossings per second of one channel over its middle second: the tone's pitch.
double pitch(const AudioClip& clip, int channel) {
    uint32_t from = clip.frames / 2 - audioSampleRate / 2, to = from + audioSampleRate;
    int crossings = 0;
    for (uint32_t i = from + 1; i < to; ++i)
        if (clip.samples[2 * (i - 1) + channel] < 0 && clip.samples[2 * i + channel] >= 0) ++crossings;
    return crossings;
}

int peak(const AudioClip& clip, int channel) {
    int p = 0;
    for (uint32_t i = 0; i < clip.frames; ++i) p = std::max(p, std::abs((int)clip.samples[2 * i + channel]));
    return p;
}

// Encoder delay, padding and the tag frame add a few frames of 1152 samples.
constexpr uint32_t toneFrames = 2 * audioSampleRate;
constexpr uint32_t encoderSlack = 4 * 1152;

TEST(ClipDecode, StereoAt44100PassesThroughUnresampled) {
    std::vector<uint8_t> mp3 = encodeTone("stereo44", 44100, 2);
    AudioClip clip;
    ASSERT_TRUE(decodeClip(mp3.data(), mp3.size(), clip));
    EXPECT_EQ(clip.channels, 2u);
    EXPECT_EQ(clip.samples.size(), (size_t)clip.frames * 2);
    EXPECT_EQ(clip.frames % 1152, 0u) << "whole MP3 frames, no resampling";
    EXPECT_GE(clip.frames, toneFrames);
    EXPECT_LE(clip.frames, toneFrames + encoderSlack);
    EXPECT_NEAR(pitch(clip, 0), 441, 3);
    EXPECT_NEAR(pitch(clip, 1), 882, 3);
}

TEST(ClipDecode, MonoPlaysOnBothChannelsAlike) {
    std::vector<uint8_t> mp3 = encodeTone("mono44", 44100, 1);
    AudioClip clip;
    ASSERT_TRUE(decodeClip(mp3.data(), mp3.size(), clip));
    EXPECT_GE(clip.frames, toneFrames);
    EXPECT_GT(peak(clip, 0), 8000);
    for (uint32_t i = 0; i < clip.frames; ++i)
        ASSERT_EQ(clip.samples[2 * i], clip.samples[2 * i + 1]) << "frame " << i;
    EXPECT_NEAR(pitch(clip, 0), 441, 3);
}

// Other rates come out at 44100 Hz with the same duration and the same pitch.
TEST(ClipDecode, OtherRatesAreResampledKeepingDurationAndPitch) {
    for (int rate : {48000, 32000}) {
        SCOPED_TRACE(rate);
        std::vector<uint8_t> mp3 = encodeTone("stereo" + std::to_string(rate), rate, 2);
        AudioClip clip;
        ASSERT_TRUE(decodeClip(mp3.data(), mp3.size(), clip));
        EXPECT_GE(clip.frames, toneFrames);
        EXPECT_LE(clip.frames, toneFrames + encoderSlack);
        // The source was a whole number of 1152-sample frames; the output is its exact
        // duration at 44100 Hz, truncated.
        uint32_t sourceFrames = (uint32_t)std::lround((double)clip.frames * rate / audioSampleRate / 1152) * 1152;
        EXPECT_EQ(clip.frames, (uint32_t)((double)sourceFrames * audioSampleRate / rate));
        EXPECT_NEAR(pitch(clip, 0), 441, 3);
        EXPECT_NEAR(pitch(clip, 1), 882, 3);
    }
}

TEST(ClipDecode, Id3v2TagInFrontIsSkipped) {
    std::vector<uint8_t> plain = encodeTone("untagged", 44100, 2);
    std::vector<uint8_t> tagged = encodeTone("tagged", 44100, 2, "--id3v2-only --tt Velnari --pad-id3v2-size 3000");
    ASSERT_EQ(std::string(tagged.begin(), tagged.begin() + 3), "ID3");
    AudioClip a, b;
    ASSERT_TRUE(decodeClip(plain.data(), plain.size(), a));
    ASSERT_TRUE(decodeClip(tagged.data(), tagged.size(), b));
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_TRUE(a.samples == b.samples);
}

// Damaged input gives the frames that decode (or nothing) and replaces what the clip held.
TEST(ClipDecode, DamagedInputGivesWhatDecodes) {
    std::vector<uint8_t> mp3 = encodeTone("damaged", 44100, 2);
    AudioClip whole;
    ASSERT_TRUE(decodeClip(mp3.data(), mp3.size(), whole));

    std::vector<uint8_t> noise(65536);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) b = (uint8_t)((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> syncNoise(4096, 0xFF);  // sync bits everywhere, no valid stream

    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
        bool someFrames;
    } cases[] = {
        {"null", nullptr, 1000, false},
        {"zero length", mp3.data(), 0, false},
        {"one byte", mp3.data(), 1, false},
        {"cut mid-frame", mp3.data(), mp3.size() / 2 + 77, true},
        {"cut header", mp3.data(), 3, false},
        {"noise", noise.data(), noise.size(), false},
        {"all sync bits", syncNoise.data(), syncNoise.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip clip = whole;  // earlier content must go
        bool ok = decodeClip(c.data, c.size, clip);
        EXPECT_EQ(ok, clip.frames > 0);
        EXPECT_EQ(clip.samples.size(), (size_t)clip.frames * 2);
        if (c.someFrames) {
            EXPECT_GT(clip.frames, whole.frames / 3);
            EXPECT_LT(clip.frames, whole.frames);
        } else {
            EXPECT_EQ(clip.frames, 0u);
        }
    }
}

// A ramp at half the rate doubles in length; every new frame lies between its neighbours.
TEST(ClipDecode, ResamplerInterpolatesLinearlyAndStopsAtTheLastFrame) {
    AudioClip clip;
    for (int i = 0; i < 100; ++i) clip.samples.insert(clip.samples.end(), {(int16_t)(i * 100), (int16_t)(-i * 100)});
    clip.frames = 100;
    resampleClip(clip, 22050);
    ASSERT_EQ(clip.frames, 200u);
    ASSERT_EQ(clip.samples.size(), 400u);
    for (uint32_t i = 0; i < 198; ++i) {
        EXPECT_EQ(clip.samples[2 * i], (int16_t)(i * 50)) << i;
        EXPECT_EQ(clip.samples[2 * i + 1], (int16_t)(-(int)i * 50)) << i;
    }
    // Past the last source frame there is nothing to lean toward: it is held.
    EXPECT_EQ(clip.samples[2 * 199], 9900);
    EXPECT_EQ(clip.samples[2 * 198], 9900);

    // Downsampling: 48000 → 44100 keeps duration (frames × 44100 / 48000, truncated).
    AudioClip down;
    down.samples.assign(2 * 48000, 1000);
    down.frames = 48000;
    resampleClip(down, 48000);
    EXPECT_EQ(down.frames, 44100u);
    for (int16_t v : down.samples) ASSERT_EQ(v, 1000);
}

}  // namespace
