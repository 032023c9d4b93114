#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_mixer.h"

namespace {

constexpr uint32_t second = audioSampleRate;

AudioClip constantClip(uint32_t frames, int16_t left, int16_t right) {
    AudioClip clip;
    clip.frames = frames;
    clip.samples.resize((size_t)frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        clip.samples[2 * i] = left;
        clip.samples[2 * i + 1] = right;
    }
    return clip;
}

// Mixes in buffer-sized steps, as the audio thread does.
std::vector<int16_t> mix(AudioMixer& m, uint32_t frames) {
    std::vector<int16_t> out((size_t)frames * 2);
    for (uint32_t done = 0; done < frames; done += audioBufferFrames)
        mixFrames(m, out.data() + 2 * done, std::min(audioBufferFrames, frames - done));
    return out;
}

int16_t left(const std::vector<int16_t>& out, uint32_t frame) { return out[2 * (size_t)frame]; }

float smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return (float)(x * x * (3 - 2 * x));
}

// What the music at full constant level v sounds like at a loop position.
double expectedBgm(double v, uint32_t pos, uint32_t frames) {
    double t = (double)pos / second, length = (double)frames / second;
    return v * 0.55 * smooth(t / 2.5) * smooth((length - t) / 3);
}

TEST(AudioMixer, MusicFadesInAndOutAroundEveryLoopPoint) {
    AudioMixer m;
    m.bgmClip = constantClip(8 * second, 10000, -10000);
    mixerStartBgm(m);
    std::vector<int16_t> out = mix(m, 8 * second + 3 * second);  // one pass and 3 s of the next

    for (uint32_t pos : {0u, 1u, second, 2 * second, 5 * second / 2, 4 * second, 5 * second, 6 * second,
                         7 * second, 8 * second - 1}) {
        SCOPED_TRACE(pos);
        EXPECT_NEAR(left(out, pos), expectedBgm(10000, pos, 8 * second), 1.01);
        EXPECT_EQ(out[2 * pos + 1], -left(out, pos));
    }
    EXPECT_EQ(left(out, 0), 0);
    EXPECT_EQ(left(out, 4 * second), 5500);  // full level between the fades
    EXPECT_LT(left(out, 8 * second - 1), 2);  // dips to silence at the loop point ...
    EXPECT_EQ(left(out, 8 * second), 0);      // ... wraps to the start ...
    for (uint32_t i = 0; i < 3 * second; i += 997)  // ... and fades in again
        EXPECT_EQ(left(out, 8 * second + i), left(out, i)) << i;
    EXPECT_EQ(m.bgmPos, 3 * second);
}

TEST(AudioMixer, MusicShorterThanBothFadesNeverReachesFullLevel) {
    for (uint32_t frames : {5 * second, 54 * second / 10, 3 * second / 2, 1u}) {
        SCOPED_TRACE(frames);
        AudioMixer m;
        m.bgmClip = constantClip(frames, 32767, 32767);
        mixerStartBgm(m);
        std::vector<int16_t> out = mix(m, std::max(frames * 2, 2 * audioBufferFrames));
        EXPECT_LT(*std::max_element(out.begin(), out.end()), (int16_t)(32767 * 0.55));
    }
    AudioMixer m;  // a track long enough for both fades does get there
    m.bgmClip = constantClip(6 * second, 32767, 32767);
    mixerStartBgm(m);
    std::vector<int16_t> out = mix(m, 6 * second);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), (int16_t)(32767 * 0.55f));
}

TEST(AudioMixer, StartingTheMusicTwiceDoesNotRestartIt) {
    AudioMixer m;
    m.bgmClip = constantClip(10 * second, 10000, 10000);
    mixerStartBgm(m);
    mix(m, 3 * second);
    mixerStartBgm(m);
    EXPECT_EQ(m.bgmPos, 3 * second);
    std::vector<int16_t> out = mix(m, 1);
    EXPECT_EQ(left(out, 0), 5500);
}

TEST(AudioMixer, MutedBeforeStartPlaysSilentThenFadesInOverSixTenths) {
    AudioMixer m;
    m.bgmClip = constantClip(20 * second, 10000, 10000);
    mixerSetMuted(m, true);
    EXPECT_TRUE(mixerIsMuted(m));
    EXPECT_EQ(m.muteGain, 0.0f) << "no ramp before the music starts";
    mixerStartBgm(m);
    std::vector<int16_t> silent = mix(m, 4 * second);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));

    mixerSetMuted(m, false);
    EXPECT_FALSE(mixerIsMuted(m));
    const uint32_t swing = 26460;  // 0.6 s
    std::vector<int16_t> out = mix(m, 2 * swing);
    for (uint32_t k : {0u, 1u, swing / 4, swing / 2, swing - 1, swing, swing + 1, 2 * swing - 1})
        EXPECT_NEAR(left(out, k), 5500.0 * std::min(k, swing) / swing, 1.5) << k;

    // Muting while the music plays ramps down over the same 0.6 s instead of cutting.
    mixerSetMuted(m, true);
    out = mix(m, swing + 10);
    EXPECT_NEAR(left(out, swing / 2), 2750, 2);
    EXPECT_EQ(left(out, swing), 0);
    EXPECT_EQ(left(out, swing + 9), 0);
}

TEST(AudioMixer, IntroFadeWithNoTimeStopsWithinAMillisecond) {
    for (float seconds : {0.0f, -1.0f}) {
        SCOPED_TRACE(seconds);
        AudioMixer m;
        m.introClip = constantClip(5 * second, 10000, 10000);
        mixerStartIntroSound(m);
        std::vector<int16_t> before = mix(m, 100);
        EXPECT_EQ(left(before, 99), 9000);
        mixerFadeOutIntroSound(m, seconds);
        std::vector<int16_t> out = mix(m, 100);
        for (uint32_t k = 0; k < 45; ++k)
            EXPECT_NEAR(left(out, k), 9000.0 * (1 - k * 1000.0 / 44100), 2) << k;
        for (uint32_t k = 45; k < 100; ++k) ASSERT_EQ(left(out, k), 0) << k;
        EXPECT_FALSE(m.introPlaying);
        EXPECT_EQ(m.introPos, 145u);
    }
}

TEST(AudioMixer, IntroFadeTakesTheGivenTime) {
    AudioMixer m;
    m.introClip = constantClip(5 * second, 10000, 10000);
    mixerStartIntroSound(m);
    mixerFadeOutIntroSound(m, 0.35f);
    std::vector<int16_t> out = mix(m, second);
    const uint32_t fade = (uint32_t)(0.35 * second);  // 15435 frames
    EXPECT_NEAR(left(out, fade / 2), 4500, 2);
    EXPECT_GT(left(out, fade - 2), 0);
    EXPECT_EQ(left(out, fade + 1), 0);
    EXPECT_FALSE(m.introPlaying);
}

TEST(AudioMixer, IntroStopsAtItsEndAndRestartsFromTheBeginning) {
    AudioMixer m;
    m.introClip = constantClip(3000, 1000, 2000);
    mixerSetMuted(m, true);  // mute is for the music only
    mixerStartIntroSound(m);
    std::vector<int16_t> out = mix(m, 4096);
    EXPECT_EQ(left(out, 2999), 900);
    EXPECT_EQ(out[2 * 2999 + 1], 1800);
    EXPECT_EQ(left(out, 3000), 0);
    EXPECT_FALSE(m.introPlaying);
    EXPECT_EQ(m.introPos, 3000u);

    mixerFadeOutIntroSound(m, 0.01f);
    mixerStartIntroSound(m);  // from the start, at full level, with no fade pending
    out = mix(m, 2048);
    EXPECT_EQ(left(out, 0), 900);
    EXPECT_EQ(left(out, 2047), 900);
    EXPECT_EQ(m.introPos, 2048u);
}

TEST(AudioMixer, FadeOutAllSilencesEverythingInHalfASecondForGood) {
    AudioMixer m;
    m.bgmClip = constantClip(30 * second, 10000, 10000);
    m.introClip = constantClip(30 * second, 10000, 10000);
    mixerStartBgm(m);
    mixerStartIntroSound(m);
    mix(m, 5 * second);
    mixerFadeOutAll(m);
    const uint32_t swing = 22050;
    std::vector<int16_t> out = mix(m, swing + 100);
    EXPECT_NEAR(left(out, 0), 14500, 1);
    EXPECT_NEAR(left(out, swing / 2), 7250, 2);
    EXPECT_EQ(left(out, swing), 0);

    // Nothing brings the sound back.
    mixerSetMuted(m, true);
    mixerSetMuted(m, false);
    mixerStartIntroSound(m);
    mixerStartBgm(m);
    out = mix(m, second);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

TEST(AudioMixer, SumSaturatesAtTheSixteenBitLimits) {
    AudioMixer m;
    m.bgmClip = constantClip(20 * second, 32767, -32768);
    m.introClip = constantClip(20 * second, 32767, -32768);
    mixerStartBgm(m);
    mixerStartIntroSound(m);
    std::vector<int16_t> out = mix(m, 5 * second);
    EXPECT_EQ(left(out, 0), (int16_t)(32767 * 0.9f));  // envelope still at 0
    EXPECT_EQ(left(out, 4 * second), 32767);
    EXPECT_EQ(out[2 * 4 * second + 1], -32768);
    // Not wrapped anywhere on the way up.
    for (uint32_t i = 1; i < 5 * second; ++i) {
        ASSERT_GE(left(out, i), left(out, i - 1)) << i;
        ASSERT_LE(out[2 * i + 1], out[2 * i - 1]) << i;
    }
}

// Positions and ramps carry over from one buffer to the next exactly.
TEST(AudioMixer, BufferSizeDoesNotChangeTheSound) {
    const uint32_t fadeAt = 20480, total = 9 * second;
    auto run = [&](uint32_t step) {
        AudioMixer m;
        m.bgmClip = constantClip(7 * second, 20000, -12000);
        m.introClip = constantClip(second, 15000, 15000);
        mixerSetMuted(m, true);
        mixerStartBgm(m);
        mixerStartIntroSound(m);
        mixerSetMuted(m, false);
        std::vector<int16_t> out((size_t)total * 2);
        for (uint32_t done = 0; done < total; done += step) {
            if (done == fadeAt) mixerFadeOutIntroSound(m, 0.35f);
            mixFrames(m, out.data() + 2 * done, std::min(step, total - done));
        }
        return out;
    };
    std::vector<int16_t> reference = run(fadeAt);
    for (uint32_t step : {audioBufferFrames, 512u, 4096u}) EXPECT_TRUE(run(step) == reference) << step;
}

TEST(AudioMixer, EmptyClipsPlayAsSilence) {
    AudioMixer m;
    mixerStartBgm(m);
    mixerStartIntroSound(m);
    std::vector<int16_t> out = mix(m, 4096);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

TEST(AudioMixer, LogLengthsInWholeUnits) {
    struct Case {
        uint32_t frames, seconds, milliseconds;
    } cases[] = {
        {0, 0, 0},
        {44099, 0, 999},
        {180810, 4, 4100},                     // the intro sound's length
        {176 * second + 5, 176, 176000},       // the music's length
        {200 * second, 200, 200000},           // beyond the 32-bit product of frames × 1000
    };
    for (const Case& c : cases) {
        AudioClip clip;
        clip.frames = c.frames;
        EXPECT_EQ(clipSeconds(clip), c.seconds) << c.frames;
        EXPECT_EQ(clipMilliseconds(clip), c.milliseconds) << c.frames;
    }
}

}  // namespace
