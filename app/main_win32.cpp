// Process entry: start-up in its fixed order, the paced main loop and the shut-down.
#include <windows.h>
#include <objbase.h>

#include "app/actions.h"
#include "app/exit_code.h"
#include "app/handover_win32.h"
#include "app/install_flow.h"
#include "app/instance_rule.h"
#include "app/location_flow.h"
#include "app/monitor_scale_win32.h"
#include "app/screenshot.h"
#include "app/taskbar_win32.h"
#include "app/window_fit.h"
#include "app/window_win32.h"
#include "audio/audio.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "core/platform.h"
#include "core/system_dlls.h"
#include "install/install.h"
#include "location/location.h"
#include "render/render.h"
#include "render/strings.h"
#include "resources/resource_ids.h"
#include "resources/version.h"
#include "screens/intro_format.h"

static const wchar_t windowClassName[] = L"HaldenPatchSetup";
static const wchar_t mutexName[] = L"HaldenVelnariPatchSetup";

// A missing or empty resource gives null and 0.
static const void* loadRcData(int id, size_t* size) {
    *size = 0;
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info) return nullptr;
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    DWORD bytes = SizeofResource(module, info);
    if (!data || bytes == 0) return nullptr;
    *size = bytes;
    return data;
}

// The first instance's window. The class alone could be another game's installer, so the
// title must name this game: one of the one-language titles, or the two-language title it
// carries until a language is chosen (a start during the intro or the language sheet would
// otherwise find nothing).
static HWND findFirstInstance() {
    UiLanguage keep = app.uiLanguage;
    HWND other = nullptr;
    for (int language = 0; language < 2 && !other; ++language) {
        app.uiLanguage = (UiLanguage)language;
        other = FindWindowW(windowClassName, uiText("winTitle"));
        app.uiLanguage = keep;
    }
    if (!other) other = FindWindowW(windowClassName, bilingualTitle);
    return other;
}

// A second instance that does not take over brings the first window forward.
static void activateFirstInstance(HWND other) {
    if (other) {
        if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
        SetForegroundWindow(other);
    }
}

// The long form of a path, so that an 8.3 spelling (a temporary folder under a long user
// name is often given so) compares equal to the same folder spelled out; unchanged on failure.
static std::wstring longPathOf(const std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : path;
}

static int runMainLoop() {
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (IsIconic((HWND)app.mainWindow)) {
            waitWhileMinimised();
            continue;
        }
        double t0 = clockNow();
        renderFrame();
        double dt = clockNow() - t0;
        if (dt < 0.012) Sleep((DWORD)((0.0166 - dt) * 1000));
    }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
    // Before anything can load a DLL by name: from here on none comes from the program's folder.
    restrictDllSearch();

    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    app.clockFrequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    app.clockStart = value.QuadPart;

    wchar_t path[MAX_PATH] = {};
    DWORD tempLength = GetTempPathW(MAX_PATH, path);
    if (tempLength == 0 || tempLength >= MAX_PATH) path[0] = 0;
    std::wstring log = std::wstring(path) + L"VelnariPatchSetup.log";
    logPath = log.size() < MAX_PATH ? log : std::wstring();

    parseCommandLine();

    wchar_t modulePath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
    app.selfDir = modulePath;
    size_t slash = app.selfDir.find_last_of(L'\\');
    if (slash != std::wstring::npos) app.selfDir.resize(slash);
    // A program started from inside a zip is unpacked alone into a folder under this one.
    const std::wstring tempFolder = path;
    app.startedInTemp = !tempFolder.empty() && isInsideFolder(longPathOf(app.selfDir), longPathOf(tempFolder));

    logLine(L"start %s", GetCommandLineW());
    logLine(L"version %S", VELNARI_VERSION_TEXT);

    app.uiLanguage = startupLanguage(options.lang, GetUserDefaultUILanguage());

    // Asked from a console or a script: the options, and nothing else happens.
    if (options.help) {
        MessageBoxW(nullptr, uiText("helpText"), uiText("winTitle"), MB_OK | MB_ICONINFORMATION);
        logLine(L"exit");
        return 0;
    }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    if (!createDeviceIndependentResources()) {
        MessageBoxW(nullptr, L"Direct2D is not available on this system.", L"HALDEN GAMES", MB_ICONERROR);
        return ExitCannotStart;
    }

    // Unpacked straight into the game's folder, the archives beside the program are the game's
    // own: none is taken for the patch, so no later check can call one foreign or installed.
    app.startedInGame = holdsGameExecutable(app.selfDir);
    if (app.startedInGame) logLine(L"patch: none; %s lies beside the program", gameExeName);
    app.payload = app.startedInGame ? Payload{} : scanPayload(app.selfDir);
    logLine(L"patch: %d files, %lld bytes", (int)app.payload.files.size(), (long long)app.payload.totalBytes);

    size_t introSize = 0;
    const void* intro = loadRcData(IDR_INTRO_FILM, &introSize);
    IntroFilm film;
    if (acceptIntroResource((const uint8_t*)intro, (uint32_t)introSize, film)) {
        app.introResource = film.data;
        app.introResourceSize = film.size;
        app.introFrameCount = film.frameCount;
        app.introFps = film.fps;
    }

    if (!options.shot.empty()) {
        int code = takeScreenshot();
        releaseDeviceIndependentResources();
        CoUninitialize();
        return code;
    }

    // The first instance's mutex lives until the process ends. Test installs use an
    // unnamed one so they never count as a second instance.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, options.testInstall.empty() ? mutexName : nullptr);
    DWORD mutexError = GetLastError();
    if (anotherInstanceRuns(mutex != nullptr, mutexError) && !options.elevated) {
        // A start with the patch beside it must not vanish behind an instance that has nothing
        // to install from there (one started from inside the zip, say): that one closes.
        HWND first = findFirstInstance();
        if (app.payload.files.empty() || !takeOverFromRunningInstance(first, mutex, app.selfDir)) {
            activateFirstInstance(first);
            releaseDeviceIndependentResources();
            return 0;
        }
    }

    // Started from inside a zip, or inside the game's folder, there is nothing to install: that
    // is said first, before the film and the language question, so the player goes to unpack.
    const bool zipStart = app.payload.files.empty() && (app.startedInTemp || app.startedInGame);
    bool skipIntro = options.elevated || !options.testInstall.empty() || zipStart;
    size_t musicSize = 0, introSoundSize = 0;
    const void* music = loadRcData(IDR_MUSIC, &musicSize);
    const void* introSound = loadRcData(IDR_INTRO_SOUND, &introSoundSize);
    if (!options.silent)
        audioInit(music, musicSize, skipIntro ? nullptr : introSound, skipIntro ? 0 : introSoundSize);
    if (options.mute || !options.testInstall.empty()) audioSetMuted(true);

    registerWindowClass(windowClassName);

    POINT cursor = {};
    GetCursorPos(&cursor);
    HMONITOR monitorHandle = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(monitorHandle, &monitor);
    const RECT& work = monitor.rcWork;
    int dpi = monitorDpi(monitorHandle);
    SIZE frame = windowFrameAt(WS_OVERLAPPEDWINDOW, dpi);
    WindowPlacementPlan plan = fitWindow(work.left, work.top, work.right - work.left, work.bottom - work.top,
                                         frame.cx, frame.cy, dpi, options.width, options.height);

    std::wstring title = (options.lang >= 0 || options.elevated) ? uiText("winTitle") : bilingualTitle;
    HWND window = CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, plan.x, plan.y,
                                  plan.outerW, plan.outerH, nullptr, nullptr, instance, nullptr);
    if (!window) {
        // Without a window no WM_QUIT would ever come; leave instead of spinning forever, and
        // say why, since nothing else on screen will.
        logLine(L"window failed: %lu", GetLastError());
        releaseDeviceIndependentResources();
        logLine(L"exit");
        return ExitCannotStart;
    }
    // While it is being created the window has no place yet, so the system bounds its size by
    // the minimum for whichever monitor it counts it on then; placed once more at the planned
    // size, it is bounded by its own monitor's work area.
    SetWindowPos(window, nullptr, plan.x, plan.y, plan.outerW, plan.outerH, SWP_NOZORDER | SWP_NOACTIVATE);
    app.mainWindow = window;
    watchTaskbarButton(window);

    buildIconGeometries();
    app.frameTime = clockNow();

    if (skipIntro) {
        app.introFinished = true;
        app.mainFadeInStart = app.frameTime;
        audioStartBgm();
        if (app.payload.files.empty()) showMissingPayload();
        adoptCommandLineFolder();
    } else {
        app.introStart = app.frameTime;
        audioStartIntroSound();
        startDetection();
        if (!app.introResource) finishIntro();
    }

    static_assert(SW_SHOW == 5 && SW_SHOWMINIMIZED == 2 && SW_SHOWMAXIMIZED == 3 && SW_MINIMIZE == 6 &&
                      SW_SHOWMINNOACTIVE == 7 && SW_FORCEMINIMIZE == 11,
                  "ShowWindow's numbers as window_fit.cpp knows them");
    // Started minimised, the window draws nothing until it is restored; a test install still runs.
    ShowWindow(window, initialShowCommand(showCommand));
    UpdateWindow(window);

    startInstallOnLaunch();

    runMainLoop();

    releaseDeviceIndependentResources();
    audioShutdown();
    releaseTaskbar();
    CoUninitialize();
    logLine(L"exit");
    return app.exitCode;
}
