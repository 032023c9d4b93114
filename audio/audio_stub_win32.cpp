// Placeholder audio engine until the mixer lands.
#include "audio/audio.h"

static bool muted = false;
bool audioInit(const void*, size_t, const void*, size_t) { return false; }
void audioStartBgm() {}
void audioStartIntroSound() {}
void audioFadeOutIntroSound(float) {}
void audioSetMuted(bool m) { muted = m; }
bool audioIsMuted() { return muted; }
void audioFadeOutAll() {}
void audioShutdown() {}
