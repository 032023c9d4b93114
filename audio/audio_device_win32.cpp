// The audio engine's Win32 side: the wave-out device, the ring of four buffers and the
// thread that refills them from the mixer. Control operations only change mixer fields
// under audioLock; the thread holds the lock for one buffer's worth of arithmetic.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "audio/audio.h"
#include "audio/audio_mixer.h"
#include "core/log.h"
#include "core/system_dlls.h"

namespace {

struct AudioEngine {
    AudioMixer mixer;               // guarded by audioLock
    HWAVEOUT device = nullptr;      // null: no audio; written only on the UI thread
    HANDLE bufferEvent = nullptr;   // auto-reset; the device signals it per finished buffer
    HANDLE audioThread = nullptr;
    bool unavailable = false;       // written only on the UI thread
    std::atomic<bool> running{false};
    alignas(16) char buffers[audioBufferCount][audioBufferBytes] = {};
    WAVEHDR headers[audioBufferCount] = {};
};

AudioEngine audioEngine;

// Initialised by static initialisation, so the mute operations are safe even when no
// device is ever opened.
struct AudioLock {
    CRITICAL_SECTION section;
    AudioLock() { InitializeCriticalSection(&section); }
} audioLock;

struct HoldAudioLock {
    HoldAudioLock() { EnterCriticalSection(&audioLock.section); }
    ~HoldAudioLock() { LeaveCriticalSection(&audioLock.section); }
};

// The device sets WHDR_DONE from its own thread.
bool bufferDone(const WAVEHDR& header) {
    return (*(const volatile DWORD*)&header.dwFlags & WHDR_DONE) != 0;
}

DWORD WINAPI audioThreadMain(void*) {
    AudioEngine& e = audioEngine;
    while (e.running) {
        // The time-out keeps playback going should a completion signal ever be lost.
        WaitForSingleObject(e.bufferEvent, 200);
        for (WAVEHDR& header : e.headers) {
            if (!e.running) return 0;
            if (!bufferDone(header)) continue;
            {
                HoldAudioLock hold;
                mixFrames(e.mixer, (int16_t*)header.lpData, audioBufferFrames);
            }
            header.dwFlags &= ~WHDR_DONE;
            waveOutWrite(e.device, &header, sizeof header);
        }
    }
    return 0;
}

void closeDevice() {
    AudioEngine& e = audioEngine;
    waveOutReset(e.device);
    for (WAVEHDR& header : e.headers) waveOutUnprepareHeader(e.device, &header, sizeof header);
    waveOutClose(e.device);
    e.device = nullptr;
}

void noDevice() {
    AudioEngine& e = audioEngine;
    if (e.bufferEvent) CloseHandle(e.bufferEvent);
    e.bufferEvent = nullptr;
    e.unavailable = true;
    logLine(L"audio: no device");
}

}  // namespace

bool audioInit(const void* bgmData, size_t bgmSize, const void* introData, size_t introSize) {
    AudioEngine& e = audioEngine;
    if (e.device) return true;
    {
        // Decoding happens before the device exists; the thread only ever reads the clips.
        HoldAudioLock hold;
        if (bgmData) decodeClip(bgmData, bgmSize, e.mixer.bgmClip);
        if (introData) decodeClip(introData, introSize, e.mixer.introClip);
    }

    e.bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = audioSampleRate;
    format.nAvgBytesPerSec = audioSampleRate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    HWAVEOUT device = nullptr;
    // winmm is delay-loaded: without it from the system folder there is no device to open.
    if (!e.bufferEvent || !loadSystemDll(L"winmm.dll") ||
        waveOutOpen(&device, WAVE_MAPPER, &format, (DWORD_PTR)e.bufferEvent, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        e.device = nullptr;
        noDevice();
        return false;
    }
    e.device = device;

    for (uint32_t i = 0; i < audioBufferCount; ++i) {
        ZeroMemory(e.buffers[i], audioBufferBytes);
        WAVEHDR& header = e.headers[i];
        ZeroMemory(&header, sizeof header);
        header.lpData = e.buffers[i];
        header.dwBufferLength = audioBufferBytes;
        waveOutPrepareHeader(e.device, &header, sizeof header);
        // Every buffer starts out free, so the first pass fills all four.
        header.dwFlags |= WHDR_DONE;
    }

    e.running = true;
    e.audioThread = CreateThread(nullptr, 0, audioThreadMain, nullptr, CREATE_SUSPENDED, nullptr);
    if (!e.audioThread) {
        // Without the thread nothing would ever play: behave as if there were no device.
        e.running = false;
        closeDevice();
        noDevice();
        return false;
    }
    SetThreadPriority(e.audioThread, THREAD_PRIORITY_ABOVE_NORMAL);
    ResumeThread(e.audioThread);
    SetEvent(e.bufferEvent);

    logLine(L"audio ok: bgm %u s, intro %u ms", clipSeconds(e.mixer.bgmClip), clipMilliseconds(e.mixer.introClip));
    return true;
}

void audioStartBgm() {
    if (!audioEngine.device) return;
    HoldAudioLock hold;
    mixerStartBgm(audioEngine.mixer);
}

void audioStartIntroSound() {
    if (!audioEngine.device) return;
    HoldAudioLock hold;
    mixerStartIntroSound(audioEngine.mixer);
}

void audioFadeOutIntroSound(float seconds) {
    if (!audioEngine.device) return;
    HoldAudioLock hold;
    mixerFadeOutIntroSound(audioEngine.mixer, seconds);
}

// Recorded even without a device, so the sound button keeps its look and the elevated
// relaunch carries the choice across.
void audioSetMuted(bool muted) {
    HoldAudioLock hold;
    mixerSetMuted(audioEngine.mixer, muted);
}

// Only the UI thread writes the mute target.
bool audioIsMuted() { return mixerIsMuted(audioEngine.mixer); }

bool audioUnavailable() { return audioEngine.unavailable; }

void audioFadeOutAll() {
    if (!audioEngine.device) return;
    HoldAudioLock hold;
    mixerFadeOutAll(audioEngine.mixer);
}

void audioShutdown() {
    AudioEngine& e = audioEngine;
    if (!e.device) return;
    e.running = false;
    SetEvent(e.bufferEvent);
    bool ended = WaitForSingleObject(e.audioThread, 1000) == WAIT_OBJECT_0;
    closeDevice();
    // A thread that did not end in time may still wait on the event: leave both handles.
    if (ended) {
        CloseHandle(e.audioThread);
        CloseHandle(e.bufferEvent);
        e.audioThread = nullptr;
        e.bufferEvent = nullptr;
    }
}
