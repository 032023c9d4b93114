// Per-frame view of the install worker: speed samples, the short full bar after success,
// and the outcome once the worker has ended.
#include <atomic>

#include "app/actions.h"
#include "app/app_state.h"
#include "app/log.h"
#include "app/options.h"
#include "app/platform.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"

namespace {
constexpr double fullBarSeconds = 0.75;
}

void pollInstall() {
    if (app.installPhase != 1 || !app.installJob) return;
    InstallJob* job = app.installJob;
    const double now = app.frameTime;

    sampleInstallSpeed(app.speedSamples, now, job->bytesDone.load(std::memory_order_relaxed), app.bytesPerSecond);

    const int32_t result = job->result.load(std::memory_order_acquire);
    if (result == InstallRunning) return;

    const bool testMode = !options.testInstall.empty();
    if (result == InstallSucceeded) {
        if (app.completionTime < 0) {
            app.completionTime = now;
            app.shownFraction = 1;
            logLine(L"install ok in %.1fs", now - app.installStartTime);
            return;
        }
        if (now - app.completionTime < fullBarSeconds && !testMode) return;
    }

    joinInstallWorker(*job);
    app.completionTime = -1;
    app.installPhase = 0;
    layerDirty = true;

    const bool closeWhenDone = testMode && options.shot.empty();
    if (result == InstallSucceeded) {
        app.shownFraction = 1;
        refreshInstallState();
        openSheet(DoneSheet);
        if (closeWhenDone) postCloseMessage();
    } else if (result == InstallCancelled) {
        if (app.closeRequested) postCloseMessage();
    } else {
        showError(job->errorKey, job->errorDetail);
        if (closeWhenDone) {
            logLine(L"test install failed");
            postCloseMessage();
        }
    }

    delete job;
    app.installJob = nullptr;
}
