// Per-frame view of the install worker: speed samples, the short full bar after success,
// and the outcome once the worker has ended (what the user then sees is decided above).
#include <atomic>

#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"
#include "install/install_progress.h"
#include "install/install_summary.h"

namespace {
constexpr double fullBarSeconds = 0.75;
}

InstallOutcome pollInstall() {
    InstallOutcome outcome;
    if (app.installPhase != 1 || !app.installJob) return outcome;
    InstallJob* job = app.installJob;
    const double now = app.frameTime;

    // The check of the game's archives and the writing each have their own speed: the samples of
    // one say nothing of the other.
    const JobProgress progress = jobProgress(*job);
    if (progress.checking != app.installChecking) {
        app.installChecking = progress.checking;
        app.speedSamples.clear();
        app.bytesPerSecond = 0;
        layerDirty = true;
    }
    sampleInstallSpeed(app.speedSamples, now, progress.done, app.bytesPerSecond);

    const int32_t result = job->result.load(std::memory_order_acquire);
    // What this frame draws of the install is decided here, once: a painter reading the job on
    // its own could see a success this poll has not seen, and show it on the ring alone.
    followShownProgress(app, progress, result == InstallSucceeded, now);
    if (result == InstallRunning) return outcome;

    if (result == InstallSucceeded) {
        if (app.completionTime < 0) {
            app.completionTime = now;
            app.shownFraction = 1;
            logLine(L"install ok in %.1fs", now - app.installStartTime);
            // The worker's verdicts on each archive are in place once it has reported.
            const InstallSummary summary = summarizeInstall(job->files);
            app.doneKind = summary.kind;
            app.doneRepaired = listedNames(summary.repaired);
            logLine(L"%s", installSummaryLine(summary).c_str());
            return outcome;
        }
        // An unattended run has nobody to show the full bar to.
        if (now - app.completionTime < fullBarSeconds && options.testInstall.empty()) return outcome;
    }

    joinInstallWorker(*job);
    app.completionTime = -1;
    app.installPhase = 0;
    layerDirty = true;
    if (result == InstallSucceeded) {
        app.shownFraction = 1;
        refreshInstallState();
    }

    outcome.result = result;
    outcome.errorKey = job->errorKey;
    outcome.errorDetail = job->errorDetail;
    delete job;
    app.installJob = nullptr;
    return outcome;
}
