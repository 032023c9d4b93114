// Frame cost of the settled main screen, with the cached main layer and without it, in one run.
// Prints the average process CPU time per frame of each and their ratio.
//   frame_cost [frames]
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/platform.h"
#include "render/draw_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"

namespace {

double cpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return (double)(((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Average CPU seconds of one frame over `frames` frames, after a warm-up that lets the layer,
// the text caches and the hover amounts settle.
double measure(int frames) {
    for (int i = 0; i < 10; ++i) renderFrame();
    double start = cpuSeconds();
    for (int i = 0; i < frames; ++i) renderFrame();
    return (cpuSeconds() - start) / frames;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int frames = argc > 1 ? _wtoi(argv[1]) : 40;
    if (frames < 1) frames = 40;
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    app.clockFrequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    app.clockStart = value.QuadPart;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!createDeviceIndependentResources()) return 1;

    const wchar_t className[] = L"HaldenPatchSetupBench";
    registerWindowClass(className);
    RECT frame = {0, 0, 1920, 1080};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExW(0, className, L"frame cost", WS_OVERLAPPEDWINDOW, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return 1;
    app.mainWindow = window;
    buildIconGeometries();
    ShowWindow(window, SW_SHOW);
    pump();

    // The settled main screen: intro over, entrance finished, the game found, nothing hovered.
    app.introFinished = true;
    app.mainFadeInStart = clockNow() - 10;
    app.locationState = Found;
    app.gamePath = L"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Velnari";
    app.freeBytes = 120LL << 30;
    app.diskTotalBytes = 500LL << 30;

    layerCacheEnabled = true;
    double cached = measure(frames);
    layerCacheEnabled = false;
    double uncached = measure(frames);
    layerCacheEnabled = true;

    std::printf("frames per run: %d\n", frames);
    std::printf("cached layer:   %.3f ms CPU per frame\n", cached * 1000);
    std::printf("without cache:  %.3f ms CPU per frame\n", uncached * 1000);
    std::printf("ratio (without / cached): %.2f\n", cached > 0 ? uncached / cached : 0.0);
    DestroyWindow(window);
    pump();
    discardDeviceResources();
    CoUninitialize();
    return 0;
}
