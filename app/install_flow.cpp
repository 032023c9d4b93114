// The install flow: install/ checks, copies and reports; what the user sees is decided here.
#include "app/install_flow.h"

#include "app/actions.h"
#include "app/exit_code.h"
#include "audio/audio.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "core/platform.h"
#include "install/install.h"
#include "install/install_job.h"
#include "render/strings.h"

namespace {
constexpr int closeAfterRelaunchMs = 350;
// Windows ends the process soon after the session's end is announced; a worker between two
// pieces stops far sooner than this.
constexpr unsigned sessionEndWaitMs = 5000;

// A test install closes its window itself once its install has ended or been refused; in
// screenshot mode the window is only drawn, never run.
bool unattended() { return !options.testInstall.empty() && options.shot.empty(); }

void endUnattended(int code) {
    app.exitCode = code;
    postCloseMessage();
}

int refusalExitCode(PreflightVerdict verdict) {
    switch (verdict) {
    case PreflightReady: return ExitInstalled;
    case PreflightNoPayload: return ExitNoPayload;
    case PreflightNoTarget: return ExitNotGameFolder;
    case PreflightGameRunning: return ExitGameRunning;
    case PreflightNoSpace: return ExitNoSpace;
    case PreflightNoAccess: return ExitNoAccess;
    case PreflightBadChecksums: return ExitBadChecksums;
    case PreflightPatchChanged: return ExitPatchChanged;
    case PreflightInGameFolder: return ExitInGameFolder;
    }
    return ExitCannotStart;  // not a verdict the checks give
}

// The game's copy of an archive stood in the way, found before anything was written: a verdict
// of the check, or a base that changed after it.
bool refusedByVerdict(const std::string& key) {
    return key == "errBase" || key == "errArchiveMissing" || key == "errArchiveDamaged" || key == "errArchiveUnknown";
}

}  // namespace

void startInstall() {
    // A second click on the way out would start a second install (or relaunch) that the close
    // timer then cuts short.
    if (app.installPhase == 1 || app.closing) return;
    const Preflight check = checkInstall();
    switch (check.verdict) {
    case PreflightReady:
        beginInstall();
        blockSessionEnd(uiText("sessionBlock"));
        return;
    case PreflightNoPayload:
        showMissingPayload();
        break;
    case PreflightNoTarget:
        // The location card says what is wrong; no sheet is needed for it.
        app.locationState = Invalid;
        layerDirty = true;
        break;
    case PreflightNoAccess:
        // An elevated or unattended instance has nobody to restart for.
        if (!options.elevated && options.testInstall.empty()) {
            startElevatedRelaunch();
            return;
        }
        showError(check.key, check.detail);
        break;
    default:
        showError(check.key, check.detail);
        break;
    }
    // Nobody is at the keyboard to read the refusal: the program ends, and its code says why.
    if (unattended()) {
        logLine(L"test install refused: %S", check.verdict == PreflightNoTarget ? "notGameFolder" : check.key.c_str());
        endUnattended(refusalExitCode(check.verdict));
    }
}

void startInstallOnLaunch() {
    if (!options.testInstall.empty() || (options.elevated && locationChosen(app))) startInstall();
}

void startElevatedRelaunch() {
    const Relaunch relaunch = relaunchElevated();
    if (relaunch.started) {
        app.closing = true;
        layerDirty = true;
        audioFadeOutAll();
        setCloseTimer(closeAfterRelaunchMs);
        return;
    }
    showError(relaunch.declined ? "errUac" : "errAccess", L"");
}

void followInstall() {
    const InstallOutcome outcome = pollInstall();
    if (outcome.result == InstallRunning) return;
    allowSessionEnd();

    // A close the user confirmed during this install closes the window now; it is not kept for
    // the next. An install that finished before its worker saw the cancel is not closed on
    // quietly, which would leave the player believing it was aborted: its done sheet says it is
    // installed, and the player closes from there. (A window already on its way out after a
    // launch or a relaunch closes regardless.)
    bool close = app.closeRequested;
    app.closeRequested = false;
    if (outcome.result == InstallSucceeded) {
        if (close && !app.closing) {
            logLine(L"close not done: the install finished before its cancel was seen");
            close = false;
        }
        openSheet(DoneSheet);
        if (unattended()) {
            app.exitCode = ExitInstalled;
            close = true;
        }
    } else if (outcome.result != InstallCancelled) {
        showError(outcome.errorKey, outcome.errorDetail);
        if (unattended() && refusedByVerdict(outcome.errorKey)) {
            // The archive alone: the versions are the sheet's.
            const std::wstring name = outcome.errorDetail.substr(0, outcome.errorDetail.find(L'|'));
            logLine(L"test install refused: %S %s", outcome.errorKey.c_str(), name.c_str());
            app.exitCode = ExitWrongBase;
            close = true;
        } else if (unattended()) {
            logLine(L"test install failed");
            app.exitCode = ExitCopyFailed;
            close = true;
        }
    } else if (unattended()) {
        logLine(L"test install cancelled");
        app.exitCode = ExitCancelled;
        close = true;
    }
    if (close) postCloseMessage();
}

bool sessionMayEnd() {
    if (app.installPhase != 1 || !app.installJob) return true;
    logLine(L"session end held: install running");
    return false;
}

void stopInstallForSessionEnd() {
    if (app.installPhase != 1 || !app.installJob) return;
    cancelInstall(app.installJob);
    const bool ended = waitInstallWorker(*app.installJob, sessionEndWaitMs);
    logLine(ended ? L"session end: install cancelled" : L"session end: install still stopping");
}
