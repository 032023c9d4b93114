// The controller: every change of AppState that a click or key asks for goes through here.
#include "app/actions.h"

#include "app/install_flow.h"
#include "app/location_flow.h"
#include "audio/audio.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "core/platform.h"
#include "install/install.h"
#include "location/location.h"
#include "render/render.h"
#include "render/strings.h"

namespace {

// ShellExecuteW reports success with a value above 32.
constexpr int shellSucceeded = 32;
constexpr int closeAfterLaunchMs = 700;

const wchar_t steamRunUrl[] = L"steam://rungameid/2468013";
const wchar_t steamStoreUrl[] = L"steam://store/2468013";
// For machines without the Steam client: the same page in the browser.
const wchar_t storeWebUrl[] = L"https://store.steampowered.com/app/2468013";

}  // namespace

void openSheet(int sheetId) {
    app.activeSheet = (SheetId)sheetId;
    app.sheetOpenTime = clockNow();
    app.sheetCloseStart = -1;
    layerDirty = true;
}

void closeSheet() {
    layerDirty = true;
    if (app.activeSheet == NoSheet) return;
    app.closingSheet = app.activeSheet;
    app.activeSheet = NoSheet;
    app.sheetCloseStart = clockNow();
}

// Replaces any open or closing sheet at once: the pipeline draws a closing sheet only while
// no sheet is open.
void showError(const std::string& key, const std::wstring& argument) {
    app.sheetKey = key;
    app.sheetArg = argument;
    app.activeSheet = ErrorSheet;
    app.sheetOpenTime = clockNow();
    app.sheetCloseStart = -1;
    layerDirty = true;
    logLine(L"error sheet: %S %s", key.c_str(), argument.c_str());
}

// Started from inside a zip, only the program was unpacked, to a temporary folder: the
// archives are still in the zip, and "put them in one folder" would not tell the player why.
// Started in the game's folder, the archives there are the game's, and the patch needs a
// folder of its own.
void showMissingPayload() {
    if (app.startedInGame)
        showError("noPayloadGame", app.selfDir);
    else if (app.startedInTemp)
        showError("noPayloadZip", app.selfDir);
    else
        showError("noPayload", L"");
}

void finishIntro() {
    if (app.introFinished || app.introFadeOutStart >= 0) return;
    app.introFadeOutStart = app.frameTime;
    audioFadeOutIntroSound(0.35f);
    audioStartBgm();
    layerDirty = true;
    if (options.lang < 0) {
        // The language is still open: the title shows both until the user chooses.
        app.langFocus = -1;
        setWindowTitle(bilingualTitle);
        openSheet(LanguageSheet);
        return;
    }
    app.mainFadeInStart = app.frameTime + 0.2;
    if (app.payload.files.empty()) showMissingPayload();
}

void chooseLanguage(UiLanguage language) {
    app.uiLanguage = language;
    applyWindowTitle();
    layerDirty = true;
    if (app.activeSheet != LanguageSheet) return;
    closeSheet();
    app.mainFadeInStart = clockNow() + 0.1;
    if (app.payload.files.empty()) showMissingPayload();
}

void switchLanguage(UiLanguage language) {
    if (app.uiLanguage == language) return;
    app.uiLanguage = language;
    applyWindowTitle();
    layerDirty = true;
}

void applyWindowTitle() {
    setWindowTitle(uiText("winTitle"));
    // Cached layouts carry the previous language's font.
    resetTextCache();
    layerDirty = true;
}

namespace {

// The launch of an elevated instance: Steam, the game or the browser would inherit its
// administrator rights, so the desktop shell starts them as the signed-in user instead. False
// when there is no such shell; then nothing is started.
bool launchAsUser() {
    const UserOpen steam = shellOpenAsUser(steamRunUrl);
    if (steam == UserOpened) {
        logLine(L"launch: the game through Steam (%s), as the signed-in user", steamRunUrl);
        return true;
    }
    if (steam == UserNoShell) return false;
    if (app.gamePath.empty()) {
        logLine(L"launch: no steam: handler and no game folder: nothing started");
        return true;
    }
    const std::wstring game = app.gamePath + L"\\" + gameExecutable;
    const UserOpen direct = shellOpenAsUser(game, app.gamePath);
    if (direct == UserNoShell) return false;
    if (direct == UserOpened)
        logLine(L"launch: no steam: handler; %s, as the signed-in user", game.c_str());
    else
        logLine(L"launch: no steam: handler; %s could not be opened: nothing started", game.c_str());
    return true;
}

// The done sheet that Launch has just begun to close stays where it is and now tells the
// player to start the game in Steam; the window stays open.
void keepDoneSheetForSteam() {
    app.launchFromSteam = true;
    if (app.activeSheet == NoSheet && app.closingSheet == DoneSheet && app.sheetCloseStart >= 0) {
        app.activeSheet = DoneSheet;
        app.sheetCloseStart = -1;
    } else if (app.activeSheet != DoneSheet) {
        openSheet(DoneSheet);
    }
    logLine(L"launch left to Steam: no unelevated shell");
}

}  // namespace

// Neither failure is reported: the window closes either way, and the music fades meanwhile.
// The game is started in its own folder: some games open their files relative to it.
void launchGame() {
    if (options.elevated) {
        if (!launchAsUser()) {
            keepDoneSheetForSteam();
            layerDirty = true;
            return;
        }
    } else {
        // The log says what was started: the player's report of "nothing happened" starts here.
        const int steam = shellOpen(steamRunUrl);
        if (steam > shellSucceeded) {
            logLine(L"launch: the game through Steam (%s)", steamRunUrl);
        } else if (app.gamePath.empty()) {
            logLine(L"launch: steam: address not opened (%d) and no game folder: nothing started", steam);
        } else {
            const std::wstring game = app.gamePath + L"\\" + gameExecutable;
            const int direct = shellOpen(game, app.gamePath);
            if (direct > shellSucceeded)
                logLine(L"launch: steam: address not opened (%d); started %s", steam, game.c_str());
            else
                logLine(L"launch: steam: address not opened (%d); %s did not start (%d): nothing started", steam,
                        game.c_str(), direct);
        }
    }
    app.closing = true;
    audioFadeOutAll();
    setCloseTimer(closeAfterLaunchMs);
    layerDirty = true;
}

// An elevated instance opens the page as the signed-in user or not at all.
void openStorePage() {
    layerDirty = true;
    if (options.elevated) {
        if (shellOpenAsUser(steamStoreUrl) == UserNoHandler) shellOpenAsUser(storeWebUrl);
        return;
    }
    if (shellOpen(steamStoreUrl) > shellSucceeded) return;
    shellOpen(storeWebUrl);
}

void performAction(int hitId) {
    layerDirty = true;
    switch (hitId) {
    case 1: switchLanguage(Simplified); break;
    case 2: switchLanguage(Traditional); break;
    case 3: audioSetMuted(!audioIsMuted()); break;
    case 4: toggleFullscreen(); break;
    case 5: pickGameFolder(); break;
    case 6: startDetection(); break;
    case 7: openStorePage(); break;
    case 8: startInstall(); break;
    case 9:
        if (app.installJob) cancelInstall(app.installJob);
        break;
    case 10: chooseLanguage(Simplified); break;
    case 11: chooseLanguage(Traditional); break;
    case 12:
        closeSheet();
        launchGame();
        break;
    case 13: postCloseMessage(); break;
    case 14:
        closeSheet();
        startInstall();
        break;
    case 15: closeSheet(); break;
    case 16:
        closeSheet();
        pickGameFolder();
        break;
    case 18:
        closeSheet();
        useSuggestedFolder();
        break;
    case 19:
        closeSheet();
        forcePickedFolder();
        break;
    case 20:
    case 21:
        // The language sheet waits for a choice; only its two cards (or the keys) answer it.
        if (app.activeSheet == DoneSheet || app.activeSheet == ErrorSheet) closeSheet();
        break;
    default:  // 17 has no element; 22 and 23 only shield or end the intro on press
        break;
    }
    layerDirty = true;
}
