// The taskbar button through real installs: the progress states and values the shell is given,
// and the flash, recorded in place of the shell's taskbar interface and FlashWindowEx.
#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "app/install_flow.h"
#include "app/taskbar_win32.h"
#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "tests/win/file_fixture.h"
#include "tests/win/install_fixture.h"
#include "tests/win/settle_window.h"

using namespace filefix;

namespace {

constexpr int64_t MiB = 1 << 20;

struct ShellCall {
    HWND window;
    bool isState;  // SetProgressState, else SetProgressValue
    TBPFLAG state;
    ULONGLONG completed, total;
};

// Stands in for the shell's taskbar list: records the progress calls, accepts everything else.
struct RecordingList : ITaskbarList3 {
    std::vector<ShellCall> calls;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND w, ULONGLONG completed, ULONGLONG total) override {
        calls.push_back({w, false, TBPF_NOPROGRESS, completed, total});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND w, TBPFLAG state) override {
        calls.push_back({w, true, state, 0, 0});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};

RecordingList recorder;
bool shellHasList = true;
std::vector<FLASHWINFO> flashes;

ITaskbarList3* recordingList() { return shellHasList ? &recorder : nullptr; }
BOOL WINAPI recordFlash(PFLASHWINFO info) {
    flashes.push_back(*info);
    return TRUE;
}

// A shown window in front, the recorders in place of the shell, and one install's UI-thread state.
class TaskbarButton : public InstallFolders {
protected:
    HWND window = nullptr, other = nullptr;
    TaskbarHooks systemHooks = {};

    void SetUp() override {
        InstallFolders::SetUp();
        ASSERT_TRUE(writePattern(game + L"\\Velnari.exe", 10, 9));
        app.locationState = Forced;
        app.gamePath = game;

        releaseTaskbar();
        recorder.calls.clear();
        flashes.clear();
        shellHasList = true;
        systemHooks = taskbarHooks;
        taskbarHooks = {recordingList, recordFlash};

        // A plain window: the test takes the frame loop's place, and nothing here should draw.
        static bool registered = [] {
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VelnariTaskbarTest";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window = CreateWindowExW(0, L"VelnariTaskbarTest", L"taskbar", WS_OVERLAPPEDWINDOW, 60, 60, 600, 400, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        app.mainWindow = window;
        watchTaskbarButton(window);
        ShowWindow(window, SW_SHOWNORMAL);
        settleWindow(window);
        bringToFront(window);
    }
    void TearDown() override {
        // The worker stops first: its end still reaches the taskbar's recorders.
        if (app.installJob) {
            app.installJob->cancel.exchange(1);
            joinInstallWorker(*app.installJob);
            delete app.installJob;
            app.installJob = nullptr;
        }
        releaseTaskbar();
        taskbarHooks = systemHooks;
        if (other) DestroyWindow(other);
        if (window) DestroyWindow(window);
        drain();
        InstallFolders::TearDown();
    }

    void bringToFront(HWND w) {
        SetForegroundWindow(w);
        settleWindow(w);
        ASSERT_EQ(GetForegroundWindow(), w) << "the window could not be brought to the front";
    }
    // Another window of the test takes the front, as another program would.
    void goElsewhere() {
        other = CreateWindowExW(0, L"VelnariTaskbarTest", L"elsewhere", WS_OVERLAPPEDWINDOW, 700, 60, 300, 200,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(other, nullptr);
        ShowWindow(other, SW_SHOWNORMAL);
        settleWindow(other);
        bringToFront(other);
    }
    // The shell's word that the button exists, through the program's window procedure.
    void buttonCreated() { windowProc(window, taskbarButtonMessage(), 0, 0); }
    static void drain() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The main loop's part while shown: one install step per "frame".
    void frames(double timeout = 120) {
        double end = now() + timeout;
        while (app.installPhase == 1 && now() < end) {
            drain();
            app.frameTime = now();
            followInstallStep();
            Sleep(5);
        }
        ASSERT_EQ(app.installPhase, 0) << "install did not end";
    }
    // The main loop's part while minimised.
    void minimisedTurns(double timeout = 120) {
        double end = now() + timeout;
        while (app.installPhase == 1 && now() < end) {
            drain();
            waitWhileMinimised();
        }
        ASSERT_EQ(app.installPhase, 0) << "install did not end while minimised";
    }

    // The states given, in order, without repeats; every call for the test's window.
    std::vector<TBPFLAG> states() {
        std::vector<TBPFLAG> out;
        for (const ShellCall& c : recorder.calls) {
            EXPECT_EQ(c.window, window);
            if (c.isState && (out.empty() || out.back() != c.state)) out.push_back(c.state);
        }
        return out;
    }
    // The fractions given, in thousandths; each must be out of 1000 and never fall back.
    std::vector<ULONGLONG> values() {
        std::vector<ULONGLONG> out;
        for (const ShellCall& c : recorder.calls) {
            if (c.isState) continue;
            EXPECT_EQ(c.total, 1000u);
            EXPECT_LE(c.completed, 1000u);
            if (!out.empty()) EXPECT_GE(c.completed, out.back()) << "the bar went back";
            out.push_back(c.completed);
        }
        return out;
    }
};

TEST_F(TaskbarButton, SuccessInFrontFillsTheBarThenClearsItWithoutAFlash) {
    archive(L"data.xp3", 48 * MiB, 1);
    archive(L"patch1.xp3", 3 * MiB, 2);
    buttonCreated();
    startInstall();
    ASSERT_EQ(app.installPhase, 1);
    frames();
    EXPECT_EQ(app.activeSheet, DoneSheet);

    EXPECT_EQ(states(), (std::vector<TBPFLAG>{TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_NOPROGRESS}));
    std::vector<ULONGLONG> v = values();
    ASSERT_FALSE(v.empty());
    // The full bar is the last value, and it goes the moment the done sheet is up.
    ASSERT_GE(recorder.calls.size(), 2u);
    const ShellCall& full = recorder.calls[recorder.calls.size() - 2];
    EXPECT_TRUE(!full.isState && full.completed == 1000u);
    EXPECT_TRUE(recorder.calls.back().isState && recorder.calls.back().state == TBPF_NOPROGRESS);
    EXPECT_TRUE(flashes.empty()) << "the user saw it end";
}

TEST_F(TaskbarButton, FailureWhileElsewhereTurnsRedAndFlashesUntilTheUserIsBack) {
    archive(L"a.xp3", 24 * MiB, 1);
    // Listed but gone by the time it is copied: the install fails after the first archive.
    app.payload.files.push_back({source + L"\\gone.xp3", L"gone.xp3", 8 * MiB});
    app.payload.totalBytes += 8 * MiB;
    buttonCreated();
    goElsewhere();
    startInstall();
    frames();
    ASSERT_EQ(app.activeSheet, ErrorSheet);

    EXPECT_EQ(states(), (std::vector<TBPFLAG>{TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_ERROR}));
    std::vector<ULONGLONG> v = values();
    ASSERT_FALSE(v.empty());
    EXPECT_LE(v.back(), 750u) << "no further than the first archive";
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0].hwnd, window);
    EXPECT_EQ(flashes[0].dwFlags, (DWORD)(FLASHW_TRAY | FLASHW_TIMERNOFG));
    EXPECT_EQ(flashes[0].cbSize, sizeof(FLASHWINFO));

    // Still elsewhere: it stays red. Back with the window: the sheet says it all.
    size_t before = recorder.calls.size();
    app.frameTime = now();
    followInstallStep();
    EXPECT_EQ(recorder.calls.size(), before) << "nothing new to tell the shell";
    bringToFront(window);
    followInstallStep();
    EXPECT_EQ(states().back(), TBPF_NOPROGRESS);
    EXPECT_EQ(flashes.size(), 1u);
}

TEST_F(TaskbarButton, CancelLeavesNothingAndDoesNotFlash) {
    archive(L"first.xp3", 2 * MiB, 1);
    archive(L"second.xp3", 96 * MiB, 2);
    buttonCreated();
    startInstall();
    ASSERT_NE(app.installJob, nullptr);
    double end = now() + 60;
    while (app.installJob->bytesDone.load() <= 3 * MiB && app.installJob->result.load() == InstallRunning &&
           now() < end) {
        app.frameTime = now();
        followInstallStep();
        Sleep(2);
    }
    app.frameTime = now();
    followInstallStep();
    cancelInstall(app.installJob);
    goElsewhere();  // even a user gone by the time the worker stops gets no call back
    frames();
    EXPECT_EQ(app.activeSheet, NoSheet);

    EXPECT_EQ(states(), (std::vector<TBPFLAG>{TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_NOPROGRESS}));
    std::vector<ULONGLONG> v = values();
    ASSERT_FALSE(v.empty());
    EXPECT_GT(v.back(), 0u);
    EXPECT_LT(v.back(), 1000u);
    EXPECT_TRUE(flashes.empty());
}

TEST_F(TaskbarButton, SuccessWhileMinimisedEndsThereFlashesAndClearsOnRestore) {
    archive(L"data.xp3", 48 * MiB, 1);
    buttonCreated();
    startInstall();
    ShowWindow(window, SW_MINIMIZE);
    settleWindow(window);
    ASSERT_TRUE(IsIconic(window));
    minimisedTurns();
    // The outcome was handled without a frame: its sheet is open for when the window returns.
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_TRUE(app.patchInstalled);

    EXPECT_EQ(states(), (std::vector<TBPFLAG>{TBPF_NOPROGRESS, TBPF_NORMAL}));
    std::vector<ULONGLONG> v = values();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back(), 1000u) << "a full bar waits on the button";
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0].hwnd, window);
    EXPECT_EQ(flashes[0].dwFlags, (DWORD)(FLASHW_TRAY | FLASHW_TIMERNOFG));

    ShowWindow(window, SW_RESTORE);
    settleWindow(window);
    bringToFront(window);
    app.frameTime = now();
    followInstallStep();
    EXPECT_EQ(states().back(), TBPF_NOPROGRESS);
    EXPECT_EQ(flashes.size(), 1u);
}

TEST_F(TaskbarButton, NothingBeforeTheButtonExistsThenAllAtOnce) {
    archive(L"data.xp3", 64 * MiB, 1);
    startInstall();
    ASSERT_NE(app.installJob, nullptr);
    while (app.installJob->bytesDone.load() == 0 && app.installJob->result.load() == InstallRunning) Sleep(1);
    app.frameTime = now();
    followInstallStep();
    EXPECT_TRUE(recorder.calls.empty()) << "the shell asks for nothing before the button is made";
    buttonCreated();
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_TRUE(recorder.calls[0].isState);
    EXPECT_EQ(recorder.calls[0].state, TBPF_NORMAL);
    EXPECT_FALSE(recorder.calls[1].isState);
    EXPECT_GT(recorder.calls[1].completed, 0u);
    // After a restart of the shell the new button gets the whole look again.
    buttonCreated();
    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls[2].state, TBPF_NORMAL);
    EXPECT_EQ(recorder.calls[3].completed, recorder.calls[1].completed);
    frames();
}

TEST_F(TaskbarButton, WithoutTheShellsInterfaceOnlyTheFlash) {
    shellHasList = false;
    archive(L"data.xp3", 8 * MiB, 1);
    buttonCreated();
    startInstall();
    ShowWindow(window, SW_MINIMIZE);
    settleWindow(window);
    minimisedTurns();
    EXPECT_EQ(app.activeSheet, DoneSheet);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(flashes.size(), 1u);
}

}  // namespace
