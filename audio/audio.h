// Audio engine: intro sound and looping music mixed into wave-out.
#pragma once
#include <cstddef>

bool audioInit(const void* bgmData, size_t bgmSize, const void* introData, size_t introSize);
void audioStartBgm();
void audioStartIntroSound();
void audioFadeOutIntroSound(float seconds);
void audioSetMuted(bool muted);
bool audioIsMuted();
void audioFadeOutAll();
void audioShutdown();
