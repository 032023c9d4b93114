// The detection worker thread and the shell's folder dialog.
#include <windows.h>
#include <shobjidl.h>

#include "core/app_state.h"
#include "location/location.h"
#include "location/location_platform.h"

namespace {

DWORD WINAPI detectionThread(void* window) {
    detectionWorker(window);
    return 0;
}

}  // namespace

void detectionWorker(void* window) {
    // Library paths on an empty card reader or disc drive must not raise the system's
    // "insert a disk" box from this background thread.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, nullptr);
    GameLocation* found = runDetection();
    if (window && PostMessageW((HWND)window, detectionResultMessage, 0, (LPARAM)found)) return;
    delete found;  // the window is gone: nobody else will free it
}

bool startDetectionWorker() {
    HANDLE thread = CreateThread(nullptr, 0, detectionThread, app.mainWindow, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

std::wstring pickFolderDialog(void* owner, const std::wstring& title, const std::wstring& startFolder) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                (void**)&dialog)))
        return {};
    std::wstring result;
    FILEOPENDIALOGOPTIONS flags = 0;
    if (SUCCEEDED(dialog->GetOptions(&flags)))
        dialog->SetOptions(flags | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    dialog->SetTitle(title.c_str());
    if (!startFolder.empty()) {
        IShellItem* start = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(startFolder.c_str(), nullptr, IID_IShellItem, (void**)&start))) {
            dialog->SetFolder(start);
            start->Release();
        }
    }
    if (SUCCEEDED(dialog->Show((HWND)owner))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            wchar_t* path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                result = path;
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    dialog->Release();
    return result;
}
