// The install on the window's taskbar button: progress, the error state and a flash, through the
// shell's taskbar interface (Windows 7 and later), skipped quietly where the shell has none.
#pragma once
#include <windows.h>
#include <shobjidl.h>

// What the taskbar code asks of the system; tests put recorders in their place.
struct TaskbarHooks {
    ITaskbarList3* (*createList)();  // an initialised interface, or null where there is none
    BOOL(WINAPI* flashWindow)(PFLASHWINFO info);
};
extern TaskbarHooks taskbarHooks;

// The message the shell sends once the window's button exists, and again after the shell
// restarts; 0 if it could not be registered.
UINT taskbarButtonMessage();
// Before the window is shown: lets that message through to an elevated window as well.
void watchTaskbarButton(HWND window);
// The button exists (again): from now on it shows what the install is doing.
void onTaskbarButtonCreated();
// After each poll of the install; installEnded: this poll ended it.
void followTaskbar(bool installEnded);
// At exit, before COM is released.
void releaseTaskbar();
