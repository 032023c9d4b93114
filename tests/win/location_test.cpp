// The location rules against the real file system and registry of a Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/location_flow.h"
#include "app/window_win32.h"
#include "core/app_state.h"
#include "location/location.h"
#include "location/location_platform.h"

namespace {

const std::wstring game = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";
const std::wstring testRoot = L"C:\\VelnariLocationTest";
const wchar_t uninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 2468013";
const wchar_t steamKey[] = L"Software\\Valve\\Steam";

void makeFolders(const std::wstring& path) {
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

void writeFile(const std::wstring& path, const std::string& content = "MZ") {
    makeFolders(path.substr(0, path.rfind(L'\\')));
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    if (!content.empty()) WriteFile(f, content.data(), (DWORD)content.size(), &written, nullptr);
    CloseHandle(f);
}

void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = d.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(h, &d));
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

void setValue(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name, DWORD type, const void* data,
              DWORD bytes) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, (const BYTE*)data, bytes), ERROR_SUCCESS);
    RegCloseKey(key);
}

void setString(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name, const std::wstring& value,
               DWORD type = REG_SZ) {
    setValue(root, subkey, view, name, type, value.c_str(), (DWORD)((value.size() + 1) * sizeof(wchar_t)));
}

void clearRegistry() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, uninstallKey, view, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", view, 0);
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, steamKey);
}

class Location : public ::testing::Test {
protected:
    void SetUp() override {
        removeTree(testRoot);
        clearRegistry();
        CreateDirectoryW(testRoot.c_str(), nullptr);
    }
    void TearDown() override {
        removeTree(testRoot);
        clearRegistry();
    }
    static std::wstring installIn(const std::wstring& library) {
        std::wstring folder = library + L"\\steamapps\\common\\" + game;
        writeFile(folder + L"\\Velnari.exe");
        return folder;
    }
};

TEST_F(Location, RegistryViewsAndValueShapes) {
    const wchar_t sub[] = L"SOFTWARE\\Valve\\Steam";
    setString(HKEY_LOCAL_MACHINE, sub, KEY_WOW64_64KEY, L"InstallPath", L"C:\\Sixty Four");
    setString(HKEY_LOCAL_MACHINE, sub, KEY_WOW64_32KEY, L"InstallPath", L"C:\\Thirty Two");
    EXPECT_EQ(readRegistryString(LocalMachine, sub, L"InstallPath", View64), L"C:\\Sixty Four");
    EXPECT_EQ(readRegistryString(LocalMachine, sub, L"InstallPath", View32), L"C:\\Thirty Two");
    EXPECT_EQ(readRegistryString(LocalMachine, sub, L"Missing", View64), L"");
    EXPECT_EQ(readRegistryString(LocalMachine, L"SOFTWARE\\No\\Such\\Key", L"InstallPath", View64), L"");

    setString(HKEY_CURRENT_USER, steamKey, 0, L"Expand", L"%ProgramFiles%\\Steam", REG_EXPAND_SZ);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"Expand", DefaultView), L"%ProgramFiles%\\Steam");
    DWORD number = 7;
    setValue(HKEY_CURRENT_USER, steamKey, 0, L"Number", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"Number", DefaultView), L"");
    // Data without its terminating zero, with an odd byte count, or with a zero inside.
    setValue(HKEY_CURRENT_USER, steamKey, 0, L"NoZero", REG_SZ, L"C:\\abcd", 14);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"NoZero", DefaultView), L"C:\\abcd");
    setValue(HKEY_CURRENT_USER, steamKey, 0, L"Odd", REG_SZ, L"C:\\ab", 9);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"Odd", DefaultView), L"C:\\a");
    setValue(HKEY_CURRENT_USER, steamKey, 0, L"Inner", REG_SZ, L"C:\\a\0junk", 20);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"Inner", DefaultView), L"C:\\a");
    std::wstring fits(2046, L'x'), tooLong(2047, L'y');
    setValue(HKEY_CURRENT_USER, steamKey, 0, L"Fits", REG_SZ, fits.c_str(), 4092 + 2);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"Fits", DefaultView), fits);
    setValue(HKEY_CURRENT_USER, steamKey, 0, L"Long", REG_SZ, tooLong.c_str(), 4094 + 2);
    EXPECT_EQ(readRegistryString(CurrentUser, steamKey, L"Long", DefaultView), L"");
}

TEST_F(Location, AttributesAndStoredNames) {
    writeFile(testRoot + L"\\Game\\Velnari.exe");
    makeFolders(testRoot + L"\\Tricky\\Velnari.exe");
    writeFile(testRoot + L"\\DataOnly\\data.xp3");
    EXPECT_TRUE(isGameFolder(testRoot + L"\\game"));
    EXPECT_FALSE(isGameFolder(testRoot + L"\\Tricky"));
    EXPECT_TRUE(isGameFolder(testRoot + L"\\DataOnly"));
    EXPECT_EQ(findGameInside(testRoot + L"\\DataOnly"), L"");
    EXPECT_EQ(pathKind(testRoot + L"\\Game"), PathKind::Folder);
    EXPECT_EQ(pathKind(testRoot + L"\\Game\\Velnari.exe"), PathKind::File);
    EXPECT_EQ(pathKind(testRoot + L"\\Game\\Velnari.exe" + std::wstring(1, L'\0') + L"x"), PathKind::Missing);
    EXPECT_EQ(pathKind(testRoot + L"\\Game" + std::wstring(1, L'\0') + L"\\Missing"), PathKind::Missing);

    EXPECT_EQ(diskCasePath(L"c:\\velnarilocationtest\\GAME\\"), testRoot + L"\\Game");
    EXPECT_EQ(diskCasePath(L"c:/VELNARILOCATIONTEST//game/missing/Deeper"), testRoot + L"\\Game\\missing\\Deeper");
    EXPECT_EQ(diskCasePath(L"c:\\"), L"C:");
    // A pattern would be answered by whichever entry matches first: kept as written.
    EXPECT_EQ(diskCasePath(L"c:\\velnarilocationtest\\g*"), testRoot + L"\\g*");
    EXPECT_EQ(diskCasePath(L"c:\\velnarilocationtest\\?ame\\velnari.exe"), testRoot + L"\\?ame\\velnari.exe");
    EXPECT_EQ(diskCasePath(L"c:\\velnarilocationtest\\gam<"), testRoot + L"\\gam<");
    // The search resolves "." and ".." first and answers with the name of the folder they lead
    // to, which would then be appended as a child: kept as written.
    EXPECT_EQ(diskCasePath(L"c:\\velnarilocationtest\\game\\..\\GAME"), testRoot + L"\\Game\\..\\Game");
    EXPECT_EQ(diskCasePath(L"c:\\velnarilocationtest\\.\\game"), testRoot + L"\\.\\Game");

    makeFolders(testRoot + L"\\Program Files Long Name\\Steam");
    wchar_t shortPath[MAX_PATH] = {};
    DWORD n = GetShortPathNameW((testRoot + L"\\Program Files Long Name\\Steam").c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_NE(std::wstring(shortPath), testRoot + L"\\Program Files Long Name\\Steam");
    EXPECT_EQ(diskCasePath(shortPath), testRoot + L"\\Program Files Long Name\\Steam") << shortPath;
}

TEST_F(Location, TextFilesAreSharedCappedAndDecoded) {
    const std::wstring path = testRoot + L"\\t.vdf";
    writeFile(path, "\xEF\xBB\xBF\"path\" \"C:\\\\\xE7\xBA\xB8\"");
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readTextFile(path), L"\uFEFF\"path\" \"C:\\\\\u7EB8\"");  // while another program writes it
    CloseHandle(writer);

    writeFile(path, "");
    EXPECT_EQ(readTextFile(path), L"");
    EXPECT_EQ(readTextFile(testRoot + L"\\missing.vdf"), L"");
    EXPECT_EQ(readTextFile(testRoot), L"");

    std::string big(16u * 1024 * 1024 - 1, 'a');
    writeFile(path, big);
    EXPECT_EQ(readTextFile(path).size(), big.size());
    big += 'a';
    writeFile(path, big);
    EXPECT_EQ(readTextFile(path), L"");
}

TEST_F(Location, UninstallEntryWinsAndIsSpelledAsStored) {
    writeFile(testRoot + L"\\Own Place\\Velnari.exe");
    setString(HKEY_LOCAL_MACHINE, uninstallKey, KEY_WOW64_32KEY, L"InstallLocation", L"c:\\velnarilocationtest\\own place\\");
    setString(HKEY_CURRENT_USER, steamKey, 0, L"SteamPath", L"c:/velnarilocationtest/steam");
    installIn(testRoot + L"\\Steam");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, testRoot + L"\\Own Place");
    EXPECT_EQ(r.via, L"uninstall-key");
    EXPECT_TRUE(r.steamFound);
}

TEST_F(Location, UninstallEntryWithoutTheGameAndExpandValuesAreSkipped) {
    makeFolders(testRoot + L"\\Empty");
    setString(HKEY_LOCAL_MACHINE, uninstallKey, KEY_WOW64_64KEY, L"InstallLocation", testRoot + L"\\Empty");
    setString(HKEY_LOCAL_MACHINE, uninstallKey, KEY_WOW64_32KEY, L"InstallLocation", L"%SystemDrive%\\VelnariLocationTest\\Own",
              REG_EXPAND_SZ);
    writeFile(testRoot + L"\\Own\\Velnari.exe");
    setString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", KEY_WOW64_32KEY, L"InstallPath", testRoot + L"\\Steam");
    std::wstring folder = installIn(testRoot + L"\\Steam");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, folder);
    EXPECT_EQ(r.via, L"library:" + testRoot + L"\\Steam");
}

TEST_F(Location, RootsOnceAndALibraryOnlyTheConfigListNames) {
    // Steam writes SteamPath with forward slashes and in lower case.
    setString(HKEY_CURRENT_USER, steamKey, 0, L"SteamPath", L"c:/velnarilocationtest/steam");
    setString(HKEY_CURRENT_USER, steamKey, 0, L"SteamExe", L"c:/velnarilocationtest/steam/steam.exe");
    setString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", KEY_WOW64_64KEY, L"InstallPath", testRoot + L"\\STEAM\\");
    makeFolders(testRoot + L"\\Steam");
    makeFolders(testRoot + L"\\Unused");
    writeFile(testRoot + L"\\Steam\\steamapps\\libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\VelnariLocationTest\\\\Unused\"\n\t}\n}\n");
    writeFile(testRoot + L"\\Steam\\config\\libraryfolders.vdf",
              "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"c:\\\\velnarilocationtest\\\\second lib\"\n}\n");
    std::wstring folder = installIn(testRoot + L"\\Second Lib");
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, folder);
    EXPECT_EQ(r.via, L"library:c:\\velnarilocationtest\\second lib");
    EXPECT_TRUE(r.steamFound);
}

TEST_F(Location, StaleManifestFallsBackToTheDefaultFolder) {
    setString(HKEY_CURRENT_USER, steamKey, 0, L"SteamPath", testRoot + L"\\Steam");
    writeFile(testRoot + L"\\Steam\\steamapps\\appmanifest_2468013.acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"2468013\"\n\t\"installdir\"\t\t\"Moved Away\"\n}\n");
    std::wstring folder = installIn(testRoot + L"\\Steam");
    EXPECT_EQ(discoverGame().path, folder);
    writeFile(testRoot + L"\\Steam\\steamapps\\common\\Moved Away\\data.xp3");
    EXPECT_EQ(discoverGame().path, testRoot + L"\\Steam\\steamapps\\common\\Moved Away");
}

TEST_F(Location, NotFoundTellsWhetherSteamWasThere) {
    GameLocation r = discoverGame();
    EXPECT_EQ(r.path, L"");
    EXPECT_EQ(r.via, L"not-found");
    EXPECT_FALSE(r.steamFound);
    makeFolders(testRoot + L"\\Steam");
    setString(HKEY_CURRENT_USER, steamKey, 0, L"SteamPath", testRoot + L"\\Steam");
    r = discoverGame();
    EXPECT_EQ(r.via, L"not-found");
    EXPECT_TRUE(r.steamFound);
}

// The worker hands its record over by message, or frees it when nobody can take it.
TEST_F(Location, WorkerPostsItsResultToTheWindow) {
    std::wstring folder = installIn(testRoot + L"\\Steam");
    setString(HKEY_CURRENT_USER, steamKey, 0, L"SteamPath", testRoot + L"\\Steam");
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    app = AppState{};
    app.mainWindow = window;
    startDetection();
    EXPECT_TRUE(app.detectionRunning);
    MSG msg = {};
    DWORD start = GetTickCount();
    bool got = false;
    while (!got && GetTickCount() - start < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLPOSTMESSAGE);
        got = PeekMessageW(&msg, window, detectionResultMessage, detectionResultMessage, PM_REMOVE) != 0;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(msg.lParam, 0) << "the message carries no pointer";
    GameLocation* result = takeDetectionResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(takeDetectionResult(), nullptr) << "a result is handed out once";
    onDetectionResult(result);
    EXPECT_FALSE(app.detectionRunning);
    EXPECT_EQ(app.locationState, Found);
    EXPECT_EQ(app.gamePath, folder);

    // A message no worker sent, with a pointer any program could have put in it: nothing is
    // freed and nothing changes.
    GameLocation decoy;
    decoy.path = L"C:\\Elsewhere";
    windowProc(window, detectionResultMessage, 0, (LPARAM)&decoy);
    EXPECT_EQ(app.gamePath, folder);
    EXPECT_EQ(decoy.path, L"C:\\Elsewhere");

    DestroyWindow(window);
    detectionWorker(window);  // window gone: the record is freed, nothing is posted
    detectionWorker(nullptr);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, detectionResultMessage, detectionResultMessage, PM_REMOVE));
    app = AppState{};
}

}  // namespace
