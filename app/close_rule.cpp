#include "app/close_rule.h"

#include "core/app_state.h"
#include "core/options.h"
#include "install/install.h"

CloseDecision closeDecision() {
    if (app.installPhase != 1 || !app.installJob) return CloseNow;
    if (!options.testInstall.empty()) return CloseIgnored;
    return CloseAsk;
}

bool confirmCloseDuringInstall() {
    // The question is modal but frames still run through WM_PAINT, so the install may have
    // ended (and its job been freed) while it was open.
    if (app.installPhase != 1 || !app.installJob) return true;
    app.closeRequested = true;
    cancelInstall(app.installJob);
    return false;
}
