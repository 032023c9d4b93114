// The software mixer: music with its loop envelope, the intro sound, fades and mute, all as
// per-sample ramps so no control change ever clicks. Portable; the Win32 side owns the
// device, the thread and audioLock, and holds that lock around every call made here.
#pragma once
#include <cstdint>

#include "audio/audio_clip.h"

constexpr uint32_t audioBufferCount = 4;
constexpr uint32_t audioBufferBytes = 8192;
constexpr uint32_t audioBufferFrames = audioBufferBytes / 4;  // 16-bit stereo

struct AudioMixer {
    AudioClip bgmClip;
    AudioClip introClip;
    bool bgmPlaying = false;
    uint32_t bgmPos = 0;  // next music frame
    bool introPlaying = false;
    uint32_t introPos = 0;  // next intro-sound frame
    float muteGain = 1, muteTarget = 1;      // music only; 0 muted, 1 audible
    float masterGain = 1, masterTarget = 1;  // everything
    float introGain = 1, introTarget = 1;
    float introFadeRate = 0;  // full swings per second; 0 = no ramp
};

// Full levels of the two sounds.
constexpr float bgmLevel = 0.55f;
constexpr float introLevel = 0.9f;
// Largest change per frame: a full swing of the mute level takes 0.6 s, of the master 0.5 s.
constexpr float muteStep = 1.0f / 26460;
constexpr float masterStep = 1.0f / 22050;

// Control changes; they only set targets and positions.
void mixerStartBgm(AudioMixer& m);  // a second call does not restart the music
void mixerStartIntroSound(AudioMixer& m);
void mixerFadeOutIntroSound(AudioMixer& m, float seconds);  // seconds <= 0: about 1 ms
void mixerSetMuted(AudioMixer& m, bool muted);               // before the music starts: no ramp
bool mixerIsMuted(const AudioMixer& m);
void mixerFadeOutAll(AudioMixer& m);  // final

// Music level at a position of its loop: fades in over the first 2.5 s of each pass and out
// over the last 3 s, so a track shorter than 5.5 s never reaches full level.
float bgmEnvelope(uint32_t pos, uint32_t frames);

// Mixes the next frames (interleaved stereo) into out and advances positions and ramps.
void mixFrames(AudioMixer& m, int16_t* out, uint32_t frames);

// Lengths for the start-up log line.
uint32_t clipSeconds(const AudioClip& clip);
uint32_t clipMilliseconds(const AudioClip& clip);
