// What happens once per frame before and after the drawing: the decisions a frame can bring
// (an install that ended, a film that ran out) are taken here, so the painters only draw. A
// minimised window draws no frames but still follows a running install.
#include <windows.h>

#include "app/actions.h"
#include "app/install_flow.h"
#include "app/taskbar_win32.h"
#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/platform.h"
#include "render/frame_timing.h"
#include "render/render.h"
#include "screens/screens.h"
#include "screens/sheet_motion.h"

namespace {
// How long a minimised window may leave a running install unpolled. Short enough that an
// unattended run ends promptly, long enough that a minimised copy costs next to nothing.
constexpr DWORD minimisedPollMs = 250;
}  // namespace

void followInstallStep() {
    const bool wasRunning = app.installPhase == 1;
    followInstall();
    followTaskbar(wasRunning && app.installPhase != 1);
}

void waitWhileMinimised() {
    if (app.installPhase != 1) {
        WaitMessage();
        return;
    }
    // Nothing is drawn, but the install must still be followed: a test install has to end by
    // itself, and the taskbar button shows the progress. The wait ends early for any message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, minimisedPollMs, QS_ALLINPUT);
    app.frameTime = clockNow();
    followInstallStep();
}

void renderFrame() {
    float width = 0, height = 0;
    if (!prepareWindowTarget(width, height)) return;
    app.frameTime = clockNow();
    easeHover();
    followInstallStep();
    // The install's outcome may have closed the window; a destroyed window has no target left to draw.
    if (!hasWindowTarget()) return;
    if (!app.introFinished && introRanOut(app.frameTime, app.introStart, app.introFps, app.introFrameCount))
        finishIntro();
    drawFrame(width, height);
    finishWindowFrame();
}
