// Native stand-ins for operations whose real bodies are Win32-side: each records its call.
// When an operation moves into portable code, its stand-in here goes away.
#include "audio/audio.h"
#include "install/install.h"
#include "render/render.h"
#include "tests/native/fake_platform.h"

namespace {
bool fakeMuted = false;
void record(const char* name) { fake.calls.push_back(name); }
}  // namespace

// install
Payload scanPayload(const std::wstring&) { record("scanPayload"); return Payload{}; }
void refreshInstallState() { record("refreshInstallState"); }
Preflight checkInstall() { record("checkInstall"); return fake.preflight; }
void beginInstall() { record("beginInstall"); }
Relaunch relaunchElevated() { record("relaunchElevated"); return fake.relaunch; }
void cancelInstall(InstallJob*) { record("cancelInstall"); }
void joinInstallWorker(InstallJob&) { record("joinInstallWorker"); }
bool waitInstallWorker(InstallJob&, unsigned) { record("waitInstallWorker"); return true; }

// audio
bool audioInit(const void*, size_t, const void*, size_t) { record("audioInit"); return false; }
void audioStartBgm() { record("audioStartBgm"); }
void audioStartIntroSound() { record("audioStartIntroSound"); }
void audioFadeOutIntroSound(float) { record("audioFadeOutIntroSound"); }
void audioSetMuted(bool muted) { record("audioSetMuted"); fakeMuted = muted; }
bool audioIsMuted() { return fakeMuted; }
bool audioUnavailable() { return false; }
void audioFadeOutAll() { record("audioFadeOutAll"); }
void audioShutdown() { record("audioShutdown"); }

// render
void resetTextCache() { record("resetTextCache"); }
