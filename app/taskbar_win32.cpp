// The taskbar button follows the install: the shell's progress bar while it runs, its error state
// when it failed, a flash when it ended while the user was elsewhere (see app/taskbar_look.h).
#include "app/taskbar_win32.h"

#include "app/taskbar_look.h"
#include "core/app_state.h"

namespace {

ITaskbarList3* createSystemList() {
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, (void**)&list)))
        return nullptr;
    if (FAILED(list->HrInit())) {
        list->Release();
        return nullptr;
    }
    return list;
}

TaskbarTrack track;
// The shell asks that nothing be called before it has made the button; after a restart of the
// shell the new button starts empty and gets the whole look again.
bool buttonReady = false;
bool listTried = false;
ITaskbarList3* list = nullptr;
TaskbarLook shown;  // what the button was last given

void show(const TaskbarLook& look, bool force) {
    if (!buttonReady) return;
    if (!listTried) {
        listTried = true;
        list = taskbarHooks.createList();
    }
    if (!list) return;
    HWND window = (HWND)app.mainWindow;
    if (force || look.state != shown.state) {
        static const TBPFLAG flags[] = {TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_ERROR};
        list->SetProgressState(window, flags[look.state]);
    }
    // A value given in the error state keeps the error colour; in no-progress state it would
    // bring the bar back.
    if (look.state != TaskbarNoProgress && (force || look.state != shown.state || look.permille != shown.permille))
        list->SetProgressValue(window, (ULONGLONG)look.permille, 1000);
    shown = look;
}

}  // namespace

TaskbarHooks taskbarHooks = {createSystemList, FlashWindowEx};

UINT taskbarButtonMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void watchTaskbarButton(HWND window) {
    // The shell runs without administrator rights; an elevated window refuses its messages
    // unless they are let through one by one.
    if (taskbarButtonMessage()) ChangeWindowMessageFilterEx(window, taskbarButtonMessage(), MSGFLT_ALLOW, nullptr);
}

void onTaskbarButtonCreated() {
    buttonReady = true;
    show(track.look, true);
}

void followTaskbar(bool installEnded) {
    HWND window = (HWND)app.mainWindow;
    const bool inFront = window && !IsIconic(window) && GetForegroundWindow() == window;
    const TaskbarStep step = nextTaskbarStep(track, installEnded, inFront);
    show(step.look, false);
    if (step.flash && window) {
        // The system stops the flash itself once the window comes to the front.
        FLASHWINFO info = {sizeof(info), window, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
        taskbarHooks.flashWindow(&info);
    }
}

void releaseTaskbar() {
    if (list) list->Release();
    list = nullptr;
    listTried = false;
    buttonReady = false;
    track = TaskbarTrack{};
    shown = TaskbarLook{};
}
