// The location state on the UI thread: detection start and result, and folder picking.
#include "app/location_flow.h"

#include "app/actions.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "install/install.h"
#include "location/location.h"
#include "location/location_platform.h"
#include "render/strings.h"

void startDetection() {
    if (app.detectionRunning) return;
    app.detectionRunning = true;
    app.locationState = Detecting;
    app.gamePath.clear();
    layerDirty = true;
    refreshInstallState();
    // Without a worker no result would ever arrive and the card would say "detecting"
    // forever with re-detect disabled; end as a search that found nothing instead.
    if (!startDetectionWorker()) {
        GameLocation* nothing = new GameLocation;
        nothing->via = L"not-found";
        onDetectionResult(nothing);
    }
}

void adoptCommandLineFolder() {
    if (!options.dir.empty() && isGameFolder(options.dir)) {
        app.gamePath = diskCasePath(options.dir);
        app.locationState = Picked;
        refreshInstallState();
    } else if (options.elevated && !options.dir.empty() && pathKind(options.dir) == PathKind::Folder) {
        // The relaunch carries the folder the user insisted on ("use anyway"); searching again
        // here could offer another folder one click from installing.
        app.gamePath = options.dir;
        app.locationState = Forced;
        refreshInstallState();
        logLine(L"forced target: %s", app.gamePath.c_str());
    }
    if (!options.testInstall.empty()) {
        app.gamePath = options.testInstall;
        app.locationState = Picked;
        refreshInstallState();
    } else if (app.gamePath.empty()) {
        startDetection();
    }
}

void onDetectionResult(GameLocation* result) {
    app.detectionRunning = false;
    layerDirty = true;
    if (!options.testInstall.empty()) {  // the folder from the command line stays chosen
        delete result;
        return;
    }
    // The user's latest action stands: a folder chosen while the search ran, and above all
    // the folder an install is writing into, is not replaced by what the search found.
    // Re-detect is the way to ask again.
    if (app.installPhase == 1 || app.locationState == Picked || app.locationState == Forced) {
        logLine(L"locate result dropped: %s", app.installPhase == 1 ? L"install running" : L"folder chosen meanwhile");
        delete result;
        return;
    }
    if (result && !result->path.empty()) {
        app.gamePath = result->path;
        app.locationState = Found;
    } else {
        app.gamePath.clear();
        app.locationState = NotFound;
    }
    delete result;
    refreshInstallState();
}

void pickGameFolder() {
    if (app.installPhase == 1) return;
    std::wstring picked = pickFolderDialog(app.mainWindow, uiText("pickTitle"), app.gamePath);
    if (picked.empty()) return;
    std::wstring found = findGameInside(picked);
    logLine(L"picked: %s -> %s", picked.c_str(), found.empty() ? L"(not a game folder)" : found.c_str());
    // Accepted only when the picked folder itself holds the executable.
    if (isGameFolder(picked) && !found.empty() && sameIgnoringCase(diskCasePath(picked), found)) {
        app.gamePath = found;
        app.locationState = Picked;
        layerDirty = true;
        refreshInstallState();
        return;
    }
    app.pickedPath = picked;
    if (!found.empty()) {
        app.suggestedPath = found;
        showError("errPickedFound", picked);
    } else {
        app.suggestedPath.clear();
        showError("errPicked", picked);
    }
}

void useSuggestedFolder() {
    if (app.suggestedPath.empty()) return;
    app.gamePath = app.suggestedPath;
    app.locationState = Picked;
    app.suggestedPath.clear();
    layerDirty = true;
    refreshInstallState();
}

void forcePickedFolder() {
    if (app.pickedPath.empty()) return;
    app.gamePath = app.pickedPath;  // as the dialog returned it
    app.locationState = Forced;
    app.suggestedPath.clear();
    layerDirty = true;
    refreshInstallState();
    logLine(L"forced target: %s", app.gamePath.c_str());
}
