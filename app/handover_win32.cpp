#include "app/handover_win32.h"

#include "app/instance_rule.h"
#include "core/log.h"

namespace {

// Marks the ask among copy-data messages, and the answer that means "closing for you": a
// window that does not know the ask answers 0, and any answer but this one keeps it running.
constexpr ULONG_PTR newStartAsk = 0x48475331;       // "HGS1"
constexpr LRESULT newStartGivenWay = 0x48475359;    // "HGSY"
// A running instance answers between two frames, but a frame on a loaded machine with
// software drawing can take seconds; a window that is really hung is given up on at once.
constexpr UINT askTimeoutMs = 20000;
// An instance that gives way is idle and ends within a second or two of its window closing;
// the wait is bounded all the same.
constexpr DWORD endWaitMs = 20000;
constexpr size_t longestDir = 32767;

}  // namespace

bool takeOverFromRunningInstance(HWND running, HANDLE mutex, const std::wstring& selfDir) {
    if (!mutex) return false;
    if (!running) {
        logLine(L"second start: no window of the running instance");
        return false;
    }
    COPYDATASTRUCT data = {};
    data.dwData = newStartAsk;
    data.cbData = (DWORD)(selfDir.size() * sizeof(wchar_t));
    data.lpData = (void*)selfDir.c_str();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(running, WM_COPYDATA, 0, (LPARAM)&data, SMTO_ABORTIFHUNG, askTimeoutMs, &answer)) {
        logLine(L"second start: no answer from the running instance (%lu)", GetLastError());
        return false;
    }
    if ((LRESULT)answer != newStartGivenWay) return false;
    logLine(L"second start: the running instance closes for this one");
    const DWORD waited = WaitForSingleObject(mutex, endWaitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        logLine(L"second start: taking over");
        return true;
    }
    // Never two instances: without the mutex this start gives up, as any second start does.
    logLine(L"second start: the running instance did not end");
    return false;
}

LRESULT answerNewStart(HWND window, const COPYDATASTRUCT* data) {
    if (!data || data->dwData != newStartAsk || data->cbData % sizeof(wchar_t) != 0 ||
        data->cbData / sizeof(wchar_t) > longestDir || (data->cbData > 0 && !data->lpData))
        return 0;
    const std::wstring askerDir((const wchar_t*)data->lpData, data->cbData / sizeof(wchar_t));
    // A modal question or the folder dialog disables the window it belongs to.
    if (!givesWayToNewStart(askerDir, !IsWindowEnabled(window))) return 1;
    PostMessageW(window, WM_CLOSE, 0, 0);
    return newStartGivenWay;
}
