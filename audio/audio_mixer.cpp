// Per-frame mixing and the control changes behind the audio operations.
#include "audio/audio_mixer.h"

namespace {

float smoothstep(float x) { return x * x * (3 - 2 * x); }

float clamp01(double x) { return x < 0 ? 0.0f : x > 1 ? 1.0f : (float)x; }

// Moves value toward target by at most step; never overshoots.
float ramp(float value, float target, float step) {
    if (value < target) return value + step >= target ? target : value + step;
    if (value > target) return value - step <= target ? target : value - step;
    return value;
}

int16_t saturate(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return (int16_t)v;  // truncation toward zero
}

}  // namespace

void mixerStartBgm(AudioMixer& m) {
    if (m.bgmPlaying) return;
    m.bgmPlaying = true;
    m.bgmPos = 0;
}

void mixerStartIntroSound(AudioMixer& m) {
    m.introPos = 0;
    m.introGain = 1;
    m.introTarget = 1;
    m.introFadeRate = 0;
    m.introPlaying = true;
}

void mixerFadeOutIntroSound(AudioMixer& m, float seconds) {
    m.introTarget = 0;
    m.introFadeRate = seconds <= 0 ? 1000.0f : 1.0f / seconds;
}

void mixerSetMuted(AudioMixer& m, bool muted) {
    m.muteTarget = muted ? 0.0f : 1.0f;
    if (!m.bgmPlaying) m.muteGain = m.muteTarget;
}

bool mixerIsMuted(const AudioMixer& m) { return m.muteTarget < 0.5f; }

void mixerFadeOutAll(AudioMixer& m) { m.masterTarget = 0; }

float bgmEnvelope(uint32_t pos, uint32_t frames) {
    double t = (double)pos / audioSampleRate;
    double length = (double)frames / audioSampleRate;
    float fadeIn = clamp01(t / 2.5);
    float fadeOut = clamp01((length - t) / 3);
    return smoothstep(fadeOut) * smoothstep(fadeIn);
}

void mixFrames(AudioMixer& m, int16_t* out, uint32_t frames) {
    bool bgmPlaying = m.bgmPlaying, introPlaying = m.introPlaying;
    uint32_t bgmPos = m.bgmPos, introPos = m.introPos;
    float muteGain = m.muteGain, masterGain = m.masterGain, introGain = m.introGain;
    const int16_t* bgm = m.bgmClip.samples.data();
    const uint32_t bgmFrames = m.bgmClip.frames;
    const int16_t* intro = m.introClip.samples.data();
    const uint32_t introFrames = m.introClip.frames;
    const float introStep = m.introFadeRate / audioSampleRate;

    for (uint32_t i = 0; i < frames; ++i) {
        float left = 0, right = 0;
        if (bgmPlaying && bgmFrames > 0) {
            if (bgmPos >= bgmFrames) bgmPos = 0;
            float gain = bgmEnvelope(bgmPos, bgmFrames) * bgmLevel * muteGain * masterGain;
            left += bgm[2 * (size_t)bgmPos] * gain;
            right += bgm[2 * (size_t)bgmPos + 1] * gain;
            if (++bgmPos == bgmFrames) bgmPos = 0;
        }
        if (introPlaying && introPos < introFrames) {
            float gain = introGain * introLevel * masterGain;
            left += intro[2 * (size_t)introPos] * gain;
            right += intro[2 * (size_t)introPos + 1] * gain;
            if (++introPos == introFrames) introPlaying = false;
        }
        muteGain = ramp(muteGain, m.muteTarget, muteStep);
        masterGain = ramp(masterGain, m.masterTarget, masterStep);
        if (m.introFadeRate > 0) {
            introGain = ramp(introGain, m.introTarget, introStep);
            if (introGain <= 0) introPlaying = false;
        }
        out[2 * (size_t)i] = saturate(left);
        out[2 * (size_t)i + 1] = saturate(right);
    }

    m.bgmPos = bgmPos;
    m.introPos = introPos;
    m.introPlaying = introPlaying;
    m.muteGain = muteGain;
    m.masterGain = masterGain;
    m.introGain = introGain;
}

uint32_t clipSeconds(const AudioClip& clip) { return clip.frames / audioSampleRate; }

// In 64 bits: the 32-bit product would wrap for clips longer than about 97 s.
uint32_t clipMilliseconds(const AudioClip& clip) { return (uint32_t)((uint64_t)clip.frames * 1000 / audioSampleRate); }
