// The single process-wide state record, owned by the UI thread. Portable: handles and
// device resources are kept as opaque pointers so the controller logic is testable natively.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/game_location.h"
#include "core/hit_region.h"
#include "core/payload_file.h"
#include "core/ui_language.h"

struct InstallJob;

enum SheetId : int { NoSheet = 0, LanguageSheet = 1, DoneSheet = 2, ErrorSheet = 3 };

constexpr int steamAppId = 2468013;
constexpr const wchar_t* gameExecutable = L"Velnari.exe";
constexpr int closeTimer = 2;
constexpr const wchar_t* bilingualTitle =
    L"HALDEN GAMES  \u00B7  \u7EB8\u706F\u7B3C\u4E0E\u767D\u732B / \u7D19\u71C8\u7C60\u8207\u767D\u8C93";

// What a successful install did, as the done sheet tells it.
enum DoneKind : int {
    DoneWritten = 0,   // the patch's archives were written
    DoneRepaired = 1,  // among them, copies in the game of the archives' own size but other bytes
    DoneCurrent = 2,   // every archive was already the patch's: nothing was written
};

struct SpeedSample {
    double time;
    int64_t bytes;
};

struct AppState {
    // window, clock
    void* mainWindow = nullptr;  // HWND
    std::wstring selfDir;
    double frameTime = 0;
    int64_t clockFrequency = 0;
    int64_t clockStart = 0;
    UiLanguage uiLanguage = Simplified;

    // intro
    const unsigned char* introResource = nullptr;
    uint32_t introResourceSize = 0;
    int introFrameCount = 0;
    int introFps = 30;
    double introStart = 0;
    double introFadeOutStart = -1;
    int introShownFrame = -1;
    bool introFinished = false;
    double mainFadeInStart = -1;

    // location
    LocationState locationState = Detecting;
    std::wstring gamePath;
    std::wstring suggestedPath;
    std::wstring pickedPath;
    bool detectionRunning = false;

    // payload, target
    Payload payload;
    bool startedInTemp = false;  // selfDir lies in the user's temporary folder: run from inside a zip
    bool startedInGame = false;  // selfDir holds the game's executable: the patch was unpacked into the game
    int64_t freeBytes = -1;
    int64_t diskTotalBytes = -1;
    int64_t existingBytes = 0;
    bool patchInstalled = false;

    // install
    int installPhase = 0;  // 0 idle, 1 installing
    InstallJob* installJob = nullptr;
    double installStartTime = 0;
    // What the install panel shows, taken once per poll (install/install_progress.h): the step's
    // bytes and the job's own fraction of them, and the shown fraction eased toward it by time.
    double shownFraction = 0;
    double shownFractionTime = -1;  // frame time of its last easing; -1 before the first poll
    int64_t stepBytes = 0;
    double stepFraction = 0;
    bool installChecking = false;  // the running install is still checking the game's archives
    double bytesPerSecond = 0;
    double completionTime = -1;
    std::vector<SpeedSample> speedSamples;
    DoneKind doneKind = DoneWritten;  // what the last successful install did
    std::wstring doneRepaired;        // the archives it repaired, as the done sheet names them
    bool closeRequested = false;  // the user confirmed closing during this install
    bool closing = false;         // a launch or a relaunch has set the close timer
    int exitCode = 0;             // what the process returns (an ExitCode, app/exit_code.h)

    // sheets
    SheetId activeSheet = NoSheet;
    double sheetOpenTime = 0;
    double sheetCloseStart = -1;
    SheetId closingSheet = NoSheet;
    std::string sheetKey;
    std::wstring sheetArg;
    bool launchFromSteam = false;  // the done sheet tells the player to start the game in Steam
    int langFocus = -1;

    // window, input
    bool fullscreen = false;
    int32_t savedStyle = 0;
    std::vector<HitRegion> hitRegions;
    std::map<int, float> hoverAmount;
    int hoveredId = 0;
    int pressedId = 0;
    float mouseX = -1;
    float mouseY = -1;
};

extern AppState app;

// True forces the next frame to redraw the cached main layer.
extern bool layerDirty;

// Whether the player has a game folder to install into: Found, Picked or Forced with a folder.
bool locationChosen(const AppState& state);
