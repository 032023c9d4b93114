// What the taskbar button shows of an install: the fraction while it runs, red when it failed,
// nothing once its outcome has been seen. Portable; app/taskbar_win32.cpp hands the look to the
// shell and flashes the button.
#pragma once
#include "core/app_state.h"

// The shell's own progress states, by the names it gives them.
enum TaskbarState : int { TaskbarNoProgress = 0, TaskbarNormal = 1, TaskbarError = 2 };

struct TaskbarLook {
    TaskbarState state = TaskbarNoProgress;
    int permille = 0;  // of the whole patch; the bar keeps it in the error state
};
inline bool operator==(const TaskbarLook& a, const TaskbarLook& b) {
    return a.state == b.state && a.permille == b.permille;
}
inline bool operator!=(const TaskbarLook& a, const TaskbarLook& b) { return !(a == b); }

// What the last install left on the button, from one step to the next.
struct TaskbarTrack {
    SheetId outcomeSheet = NoSheet;  // the sheet its end opened, until the user has seen it
    TaskbarLook look;                // the look of the last step
};

struct TaskbarStep {
    TaskbarLook look;
    bool flash = false;  // the install has just ended with a sheet nobody is looking at
};

// Taken after each poll of the install (a frame, or a wake while minimised). installEnded: this
// poll ended it; inFront: the window is shown and is the foreground window.
TaskbarStep nextTaskbarStep(TaskbarTrack& track, bool installEnded, bool inFront);
