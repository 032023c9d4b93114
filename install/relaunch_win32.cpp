// Restarts the installer with administrator rights when the game folder refuses writes.
#include <windows.h>
#include <shellapi.h>

#include "audio/audio.h"
#include "core/app_state.h"
#include "core/log.h"
#include "install/install.h"
#include "install/install_math.h"
#include "install/install_seams_win32.h"

Relaunch relaunchElevated() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring parameters = relaunchParameters(app.uiLanguage, app.gamePath, audioIsMuted());
    logLine(L"elevate: %s", parameters.c_str());

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = (HWND)app.mainWindow;
    info.lpVerb = L"runas";
    info.lpFile = exe;
    info.lpParameters = parameters.c_str();
    info.lpDirectory = app.selfDir.c_str();
    info.nShow = SW_SHOWNORMAL;
    Relaunch relaunch;
    if (installSeams.shellExecuteEx(&info)) {
        relaunch.started = true;
        return relaunch;
    }
    relaunch.error = GetLastError();
    relaunch.declined = relaunch.error == codeCancelled;
    logLine(L"elevate refused %u", (unsigned)relaunch.error);
    return relaunch;
}
