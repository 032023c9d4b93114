// What happens once per frame before and after the drawing: the decisions a frame can bring
// (an install that ended, a film that ran out) are taken here, so the painters only draw.
#include <windows.h>

#include "app/actions.h"
#include "app/install_flow.h"
#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/platform.h"
#include "render/frame_timing.h"
#include "render/render.h"
#include "screens/screens.h"
#include "screens/sheet_motion.h"

void renderFrame() {
    float width = 0, height = 0;
    if (!prepareWindowTarget(width, height)) return;
    app.frameTime = clockNow();
    easeHover();
    followInstall();
    // The install's outcome may have closed the window; a destroyed window has no target left to draw.
    if (!hasWindowTarget()) return;
    if (!app.introFinished && introRanOut(app.frameTime, app.introStart, app.introFps, app.introFrameCount))
        finishIntro();
    drawFrame(width, height);
    finishWindowFrame();
}
