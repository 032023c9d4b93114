#include "app/close_rule.h"

#include <atomic>

#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"

bool closeQuestionStands() {
    return app.installPhase == 1 && app.installJob &&
           app.installJob->result.load(std::memory_order_acquire) == InstallRunning;
}

CloseDecision closeDecision() {
    if (app.installPhase != 1 || !app.installJob) return CloseNow;
    if (!options.testInstall.empty()) return CloseIgnored;
    // The worker has reported (the full bar's moment after a success, or the frame before a
    // failure is shown): there is nothing left to abort, so nothing to ask.
    if (!closeQuestionStands()) return CloseNow;
    return CloseAsk;
}

void answerCloseQuestion(bool yes) {
    if (!yes) {
        logLine(L"close question: no, the install goes on");
        return;
    }
    // The answer may come after the worker's report and before the frame that would have taken
    // the question back: an install that has ended is not aborted, and its end is shown.
    if (!closeQuestionStands()) {
        logLine(L"close question: yes, but the install had already ended; it is shown, not closed");
        return;
    }
    logLine(L"close question: yes, cancelling the install");
    app.closeRequested = true;
    cancelInstall(app.installJob);
}

void noteCloseQuestionWithdrawn() { logLine(L"close question withdrawn: the install has ended"); }
