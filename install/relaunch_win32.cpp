// Restarts the installer with administrator rights when the game folder refuses writes.
#include <windows.h>
#include <shellapi.h>

#include "app/actions.h"
#include "app/app_state.h"
#include "app/log.h"
#include "app/platform.h"
#include "audio/audio.h"
#include "install/install.h"
#include "install/install_math.h"
#include "install/install_seams_win32.h"

void relaunchElevated() {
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
    if (installSeams.shellExecuteEx(&info)) {
        audioFadeOutAll();
        setCloseTimer(350);
        return;
    }
    DWORD code = GetLastError();
    logLine(L"elevate refused %u", (unsigned)code);
    showError(code == codeCancelled ? "errUac" : "errAccess", L"");
}
