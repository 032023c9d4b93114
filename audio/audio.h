// Audio engine: intro sound and looping music mixed into wave-out.
#pragma once
#include <cstddef>

bool audioInit(const void* bgmData, size_t bgmSize, const void* introData, size_t introSize);
void audioStartBgm();
void audioStartIntroSound();
void audioFadeOutIntroSound(float seconds);
void audioSetMuted(bool muted);
bool audioIsMuted();
// True once a device was asked for and none could be opened: nothing this program plays is heard.
bool audioUnavailable();
void audioFadeOutAll();
void audioShutdown();
