// Starting a program as the signed-in user from an elevated process. CreateProcess and
// ShellExecute would hand this process's administrator token on to Steam, the game or the
// browser; the desktop shell runs unelevated, so the request is passed to it through its own
// automation objects and it starts the target from its process, with its token:
// shell windows -> the desktop's browser -> its active view -> the view's automation
// object -> the Shell application object -> ShellExecute.
#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "core/log.h"
#include "core/platform.h"

namespace {

// Releases a COM pointer on every way out of the route.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    void** outVoid() { return reinterpret_cast<void**>(&p); }
};

// "steam://..." and "https://..." name a scheme; "D:\..." is a path, not the scheme "D".
std::wstring urlScheme(const std::wstring& target) {
    size_t colon = target.find(L':');
    if (colon == std::wstring::npos || colon < 2) return std::wstring();
    for (size_t i = 0; i < colon; ++i) {
        wchar_t c = target[i];
        bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        bool other = i > 0 && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.');
        if (!letter && !other) return std::wstring();
    }
    return target.substr(0, colon);
}

// The desktop shell's ShellExecute answers nothing about the outcome (it runs in another
// process), so the "no handler" answer that lets the caller fall back is decided here, from
// the same association the shell would use.
bool schemeHasHandler(const std::wstring& scheme) {
    wchar_t command[2048];
    DWORD length = ARRAYSIZE(command);
    HRESULT hr = AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme.c_str(), L"open", command, &length);
    return SUCCEEDED(hr) || hr == E_POINTER;  // E_POINTER: a command longer than the buffer
}

HRESULT failedAt(const char* step, HRESULT hr) {
    logLine(L"user shell unavailable: %S 0x%08X", step, (unsigned)hr);
    return FAILED(hr) ? hr : E_FAIL;
}

// The Shell application object living in the desktop shell's process.
HRESULT desktopShellDispatch(IShellDispatch2** shell) {
    Held<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                  windows.outVoid());
    if (FAILED(hr) || !windows.p) return failedAt("shell windows", hr);

    VARIANT none;
    VariantInit(&none);
    long desktopWindow = 0;
    Held<IDispatch> desktop;
    hr = windows.p->FindWindowSW(&none, &none, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH, desktop.out());
    // S_FALSE: no desktop window is registered (no shell running in this session).
    if (hr != S_OK || !desktop.p) return failedAt("desktop window", hr);

    Held<IServiceProvider> services;
    hr = desktop.p->QueryInterface(IID_IServiceProvider, services.outVoid());
    if (FAILED(hr) || !services.p) return failedAt("desktop services", hr);

    Held<IShellBrowser> browser;
    hr = services.p->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.outVoid());
    if (FAILED(hr) || !browser.p) return failedAt("desktop browser", hr);

    Held<IShellView> view;
    hr = browser.p->QueryActiveShellView(view.out());
    if (FAILED(hr) || !view.p) return failedAt("desktop view", hr);

    Held<IDispatch> background;
    hr = view.p->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.outVoid());
    if (FAILED(hr) || !background.p) return failedAt("view object", hr);

    Held<IShellFolderViewDual> folderView;
    hr = background.p->QueryInterface(IID_IShellFolderViewDual, folderView.outVoid());
    if (FAILED(hr) || !folderView.p) return failedAt("folder view", hr);

    Held<IDispatch> application;
    hr = folderView.p->get_Application(application.out());
    if (FAILED(hr) || !application.p) return failedAt("shell application", hr);

    hr = application.p->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell));
    if (FAILED(hr) || !*shell) return failedAt("shell dispatch", hr);
    return S_OK;
}

VARIANT stringVariant(const std::wstring& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), (UINT)text.size());
    return v;
}

}  // namespace

UserOpen shellOpenAsUser(const std::wstring& target, const std::wstring& folder) {
    std::wstring scheme = urlScheme(target);
    if (!scheme.empty() && !schemeHasHandler(scheme)) return UserNoHandler;

    // The UI thread already runs in an apartment; a thread that does not gets one for the call.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    UserOpen result = UserNoShell;
    {
        Held<IShellDispatch2> shell;
        if (SUCCEEDED(desktopShellDispatch(shell.out()))) {
            BSTR file = SysAllocStringLen(target.data(), (UINT)target.size());
            VARIANT arguments = stringVariant(L"");
            VARIANT directory = stringVariant(folder);
            VARIANT verb = stringVariant(L"open");
            VARIANT show;
            VariantInit(&show);
            show.vt = VT_I4;
            show.lVal = SW_SHOWNORMAL;
            HRESULT hr = file ? shell.p->ShellExecute(file, arguments, directory, verb, show) : E_OUTOFMEMORY;
            if (SUCCEEDED(hr))
                result = UserOpened;
            else
                failedAt("shell execute", hr);
            SysFreeString(file);
            VariantClear(&arguments);
            VariantClear(&directory);
            VariantClear(&verb);
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
