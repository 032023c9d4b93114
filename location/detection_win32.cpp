// The detection worker thread and the shell's folder dialog.
#include <windows.h>
#include <shobjidl.h>

#include <atomic>

#include "core/app_state.h"
#include "location/location.h"
#include "location/location_platform.h"

namespace {

// The finished result waits here for the UI thread. The message only says "look": a pointer
// carried in the message itself could be forged by any program on the desktop, and the
// receiver would free whatever it was given.
std::atomic<GameLocation*> pendingResult{nullptr};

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
    delete pendingResult.exchange(found);  // an older result nobody took is stale
    if (window && PostMessageW((HWND)window, detectionResultMessage, 0, 0)) return;
    delete pendingResult.exchange(nullptr);  // the window is gone: nobody else will take it
}

GameLocation* takeDetectionResult() { return pendingResult.exchange(nullptr); }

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
