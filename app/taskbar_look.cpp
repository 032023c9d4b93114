#include "app/taskbar_look.h"

#include "install/install_job.h"
#include "install/install_math.h"

TaskbarStep nextTaskbarStep(TaskbarTrack& track, bool installEnded, bool inFront) {
    TaskbarStep step;
    if (app.installPhase == 1 && app.installJob) {
        const InstallJob& job = *app.installJob;
        // The full bar the window holds after success is full on the button too.
        const JobProgress progress = jobProgress(job);
        const double fraction = app.completionTime >= 0 ? 1.0 : installFraction(progress.done, progress.total);
        track.outcomeSheet = NoSheet;
        step.look = {TaskbarNormal, (int)(fraction * 1000)};
        track.look = step.look;
        return step;
    }
    if (installEnded) {
        // The end opened its sheet in the same poll: the done sheet, the error sheet, or none
        // after a cancel, which the user asked for and needs no call back.
        const bool hasSheet = app.activeSheet == DoneSheet || app.activeSheet == ErrorSheet;
        track.outcomeSheet = hasSheet ? app.activeSheet : NoSheet;
        step.flash = hasSheet && !inFront;
    }
    // The button calls the user back; once they are back with the window (or the sheet has gone
    // some other way) it has nothing more to say.
    if (inFront || app.activeSheet != track.outcomeSheet) track.outcomeSheet = NoSheet;
    if (track.outcomeSheet == DoneSheet) step.look = {TaskbarNormal, 1000};
    else if (track.outcomeSheet == ErrorSheet) step.look = {TaskbarError, track.look.permille};
    track.look = step.look;
    return step;
}
