// The launch and its fallback against the real shell, and the close timer of the real window.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "app/actions.h"
#include "app/window_win32.h"
#include "core/app_state.h"
#include "core/options.h"
#include "render/strings.h"
#include "tests/win/file_fixture.h"

namespace {

using filefix::readAll;

std::wstring moduleDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.find_last_of(L'\\'));
}

std::wstring freshFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + name;
    DeleteFileW((dir + L"\\Velnari.exe").c_str());
    DeleteFileW((dir + L"\\launched.txt").c_str());
    DeleteFileW((dir + L"\\started.txt").c_str());
    RemoveDirectoryW(dir.c_str());
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool waitForFile(const std::wstring& path, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 50) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(50);
    }
    return false;
}

// Routes a URL scheme of this prefix to the URL recorder for the life of the object; the
// previous handler (or its absence) comes back afterwards.
class UrlRoute {
public:
    UrlRoute(const std::wstring& scheme, const std::wstring& recorder) : scheme(scheme) {
        HKEY key;
        existed = RegOpenKeyExW(HKEY_CLASSES_ROOT, scheme.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (existed) RegCloseKey(key);
        command = scheme + L"\\shell\\open\\command";
        if (existed) {
            wchar_t value[1024] = {};
            DWORD size = sizeof value - sizeof(wchar_t);
            if (RegGetValueW(HKEY_CLASSES_ROOT, command.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
                ERROR_SUCCESS) {
                hadCommand = true;
                previous = value;
            }
        } else {
            setValue(scheme, L"", L"URL:" + scheme);
            setValue(scheme, L"URL Protocol", L"");
        }
        setValue(command, L"", L"\"" + recorder + L"\" \"%1\"");
    }
    ~UrlRoute() {
        if (!existed)
            RegDeleteTreeW(HKEY_CLASSES_ROOT, scheme.c_str());
        else if (hadCommand)
            setValue(command, L"", previous);
        else
            RegDeleteKeyValueW(HKEY_CLASSES_ROOT, command.c_str(), nullptr);
    }

private:
    static void setValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
        RegSetKeyValueW(HKEY_CLASSES_ROOT, path.c_str(), *name ? name : nullptr, REG_SZ, value.c_str(),
                        (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring scheme, command, previous;
    bool existed = false, hadCommand = false;
};

class LaunchTest : public testing::Test {
protected:
    HWND window = nullptr;

    void SetUp() override {
        app = AppState{};
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        app.clockFrequency = value.QuadPart;
        QueryPerformanceCounter(&value);
        app.clockStart = value.QuadPart;

        registerWindowClass(L"VelnariLaunchTest");
        window = CreateWindowExW(0, L"VelnariLaunchTest", L"launch test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        app.mainWindow = window;
    }

    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        drainUntilQuit(200);
        app = AppState{};
        options = Options{};
    }

    // Runs the message loop until WM_QUIT (the window was destroyed) or the time is up;
    // returns the seconds until the quit, or -1.
    static double drainUntilQuit(DWORD milliseconds) {
        DWORD start = GetTickCount();
        MSG msg;
        while (GetTickCount() - start < milliseconds) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return (GetTickCount() - start) / 1000.0;
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return -1;
    }
};

// No steam: handler is registered here, so the game folder's executable is started directly,
// and the window closes on its timer as it would after a launch through Steam.
TEST_F(LaunchTest, FallsBackToTheExecutableAndClosesLater) {
    std::wstring game = freshFolder(L"velnari launch \u7EB8\u706F");
    ASSERT_TRUE(CopyFileW((moduleDir() + L"\\stubgame.exe").c_str(), (game + L"\\Velnari.exe").c_str(), FALSE));
    app.gamePath = game;

    launchGame();
    EXPECT_TRUE(IsWindow(window));  // nothing closes at once
    double closedAfter = drainUntilQuit(5000);
    EXPECT_GE(closedAfter, 0.6);
    EXPECT_LT(closedAfter, 5.0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(waitForFile(game + L"\\launched.txt", 5000));
}

TEST_F(LaunchTest, WithNoGameFolderNothingStartsAndTheWindowStillCloses) {
    app.gamePath.clear();
    launchGame();
    double closedAfter = drainUntilQuit(5000);
    EXPECT_GE(closedAfter, 0.6);
    EXPECT_FALSE(IsWindow(window));
}

// With Steam's handler present the game starts through Steam only.
TEST_F(LaunchTest, ARegisteredSteamHandlerStartsTheGame) {
    std::wstring recorderDir = freshFolder(L"velnari url recorder");
    std::wstring recorder = recorderDir + L"\\urlrecord.exe";
    DeleteFileW((recorderDir + L"\\urls.txt").c_str());
    ASSERT_TRUE(CopyFileW((moduleDir() + L"\\urlrecord.exe").c_str(), recorder.c_str(), FALSE));
    std::wstring game = freshFolder(L"velnari launch steam");
    ASSERT_TRUE(CopyFileW((moduleDir() + L"\\stubgame.exe").c_str(), (game + L"\\Velnari.exe").c_str(), FALSE));
    app.gamePath = game;
    {
        UrlRoute steam(L"steam", recorder);
        launchGame();
        EXPECT_GE(drainUntilQuit(5000), 0.6);
        EXPECT_TRUE(waitForFile(recorderDir + L"\\urls.txt", 5000));
    }
    EXPECT_EQ(readAll(recorderDir + L"\\urls.txt"), "steam://rungameid/2468013\n");
    EXPECT_EQ(GetFileAttributesW((game + L"\\launched.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The store page opens through Steam's handler where there is one and through the secure web
// page only where the steam: address has none; it never closes the installer.
void expectStorePageRoutes(HWND window, const wchar_t* recorderFolder) {
    std::wstring recorderDir = freshFolder(recorderFolder);
    std::wstring recorder = recorderDir + L"\\urlrecord.exe";
    std::wstring urls = recorderDir + L"\\urls.txt";
    ASSERT_TRUE(CopyFileW((moduleDir() + L"\\urlrecord.exe").c_str(), recorder.c_str(), FALSE));

    DeleteFileW(urls.c_str());
    {
        UrlRoute steam(L"steam", recorder);
        UrlRoute web(L"https", recorder);
        openStorePage();
        ASSERT_TRUE(waitForFile(urls, 5000));
        Sleep(500);  // a wrongly opened second page would have arrived by now
    }
    EXPECT_EQ(readAll(urls), "steam://store/2468013\n");

    DeleteFileW(urls.c_str());
    {
        UrlRoute web(L"https", recorder);
        openStorePage();
        ASSERT_TRUE(waitForFile(urls, 5000));
        Sleep(200);
    }
    std::string opened = readAll(urls);
    EXPECT_EQ(opened.rfind("https://", 0), 0u) << opened;
    EXPECT_NE(opened.find("/app/2468013\n"), std::string::npos) << opened;
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(LaunchTest, StorePageThroughSteamOrElseTheSecureWebPage) {
    expectStorePageRoutes(window, L"velnari url recorder");
}

// The stub game's "started.txt": its working folder, then the id of the process that started it.
struct Started {
    std::wstring folder;
    DWORD parent = 0;
};

Started readStarted(const std::wstring& game) {
    std::string text = readAll(game + L"\\started.txt");
    Started started;
    size_t end = text.find('\n');
    if (end == std::string::npos) return started;
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)end, nullptr, 0);
    started.folder.resize(n);
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)end, &started.folder[0], n);
    started.parent = (DWORD)strtoul(text.c_str() + end + 1, nullptr, 10);
    return started;
}

// Started directly, the game runs in its own folder, not in the installer's.
TEST_F(LaunchTest, TheGameStartsInItsOwnFolder) {
    std::wstring game = freshFolder(L"velnari launch folder \u7EB8\u706F");
    ASSERT_TRUE(CopyFileW((moduleDir() + L"\\stubgame.exe").c_str(), (game + L"\\Velnari.exe").c_str(), FALSE));
    app.gamePath = game;
    SetCurrentDirectoryW(moduleDir().c_str());

    launchGame();
    ASSERT_TRUE(waitForFile(game + L"\\started.txt", 5000));
    Sleep(100);  // the stub writes its lines in one go; let it close the file
    EXPECT_EQ(readStarted(game).folder, game);
}

std::wstring processName(DWORD id) {
    std::wstring name;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return name;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == id) name = entry.szExeFile;
    CloseHandle(snapshot);
    return name;
}

// The elevated instance never starts the game itself: the desktop shell starts it, from its own
// process and in the game folder, and the window closes as after any launch. Wine's desktop
// process (explorer.exe) answers the whole route through the shell windows, although it
// registers no shell window (GetShellWindow is null there).
TEST_F(LaunchTest, AnElevatedLaunchIsStartedByTheDesktopShell) {
    std::wstring game = freshFolder(L"velnari launch elevated \u7EB8\u706F");
    ASSERT_TRUE(CopyFileW((moduleDir() + L"\\stubgame.exe").c_str(), (game + L"\\Velnari.exe").c_str(), FALSE));
    app.gamePath = game;
    app.activeSheet = DoneSheet;
    options.elevated = true;
    SetCurrentDirectoryW(moduleDir().c_str());

    DWORD start = GetTickCount();
    launchGame();
    ASSERT_TRUE(waitForFile(game + L"\\started.txt", 5000));
    Sleep(100);  // the stub writes its lines in one go; let it close the file
    Started started = readStarted(game);
    EXPECT_EQ(started.folder, game);
    EXPECT_NE(started.parent, GetCurrentProcessId());
    EXPECT_EQ(_wcsicmp(processName(started.parent).c_str(), L"explorer.exe"), 0) << started.parent;
    EXPECT_GE(drainUntilQuit(5000), 0);
    EXPECT_GE((GetTickCount() - start) / 1000.0, 0.6);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(app.launchFromSteam);
}

// The store page goes the same way from an elevated instance, where the desktop shell starts
// the handler.
TEST_F(LaunchTest, AnElevatedStorePageIsOpenedByTheDesktopShell) {
    options.elevated = true;
    expectStorePageRoutes(window, L"velnari url recorder elevated");
}

// Guards the text table against a compiler reading the source in another character set.
TEST(TextTable, WideTextsAreUtf16) {
    app.uiLanguage = Simplified;
    EXPECT_EQ(std::wstring(uiText("winTitle")),
              L"\u3010\u6D77\u767B\u6E38\u620F\u3011\u300A\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B\u300B"
              L"\u8865\u4E01\u5B89\u88C5\u7A0B\u5E8F\uFF08\u7B80\u4F53\u4E2D\u6587\uFF09");
    app.uiLanguage = Traditional;
    EXPECT_EQ(std::wstring(uiText("store")), L"\u958B\u555F Steam \u5546\u5E97\u9801 \u203A");
    app.uiLanguage = Simplified;
}

// The Windows C runtime formats the numbers as the native build does.
TEST(TextTable, NumbersFormatAlike) {
    EXPECT_EQ(formatBytes(1048575), L"1024.0 KB");
    EXPECT_EQ(formatBytes(1536), L"1.5 KB");
    EXPECT_EQ(formatBytes((long long)1 << 50), L"1024.00 TB");
    EXPECT_EQ(formatBytes(-1), L"\u2014");
    EXPECT_EQ(formatDuration(59.5), L"1 \u5206 0 \u79D2");
    EXPECT_EQ(formatDuration(0.2), L"1 \u79D2");
}

}  // namespace
