// The install flow: install/ checks, copies and reports; what the user sees is decided here.
#include "app/install_flow.h"

#include "app/actions.h"
#include "audio/audio.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "core/platform.h"
#include "install/install.h"
#include "install/install_job.h"

namespace {
constexpr int closeAfterRelaunchMs = 350;
}

void startInstall() {
    if (app.installPhase == 1) return;
    const Preflight check = checkInstall();
    switch (check.verdict) {
    case PreflightReady:
        beginInstall();
        return;
    case PreflightNoTarget:
        // The location card says what is wrong; no sheet is needed for it.
        app.locationState = Invalid;
        layerDirty = true;
        return;
    case PreflightNoAccess:
        // An elevated or unattended instance has nobody to restart for.
        if (!options.elevated && options.testInstall.empty()) {
            startElevatedRelaunch();
            return;
        }
        break;
    default:
        break;
    }
    showError(check.key, check.detail);
}

void startElevatedRelaunch() {
    const Relaunch relaunch = relaunchElevated();
    if (relaunch.started) {
        audioFadeOutAll();
        setCloseTimer(closeAfterRelaunchMs);
        return;
    }
    showError(relaunch.declined ? "errUac" : "errAccess", L"");
}

void followInstall() {
    const InstallOutcome outcome = pollInstall();
    if (outcome.result == InstallRunning) return;

    const bool closeWhenDone = !options.testInstall.empty() && options.shot.empty();
    if (outcome.result == InstallSucceeded) {
        openSheet(DoneSheet);
        if (closeWhenDone) postCloseMessage();
    } else if (outcome.result == InstallCancelled) {
        if (app.closeRequested) postCloseMessage();
    } else {
        showError(outcome.errorKey, outcome.errorDetail);
        if (closeWhenDone) {
            logLine(L"test install failed");
            postCloseMessage();
        }
    }
}
