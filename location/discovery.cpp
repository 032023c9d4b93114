// Where Steam put the game: its uninstall entry, Steam's libraries, then the usual library
// folders on every fixed drive. The first source that yields the game wins.
#include "core/log.h"
#include "location/location.h"
#include "location/location_platform.h"

namespace {

const wchar_t uninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 2468013";
const wchar_t userSteamKey[] = L"Software\\Valve\\Steam";
const wchar_t machineSteamKey[] = L"SOFTWARE\\Valve\\Steam";

const wchar_t* const scanFolders[] = {
    L"SteamLibrary",       L"Steam",         L"Program Files (x86)\\Steam", L"Program Files\\Steam",
    L"Games\\Steam",       L"Games\\SteamLibrary", L"Game\\Steam",         L"Game\\SteamLibrary",
    L"Steam Library",      L"SteamGames",
};

}  // namespace

GameLocation discoverGame() {
    GameLocation result;

    for (RegistryView view : {View64, View32}) {
        std::wstring location = readRegistryString(LocalMachine, uninstallKey, L"InstallLocation", view);
        if (isGameFolder(location)) {
            result.path = diskCasePath(location);
            result.via = L"uninstall-key";
            result.steamFound = true;
            return result;
        }
    }

    std::vector<std::wstring> roots;
    addExistingFolder(roots, readRegistryString(CurrentUser, userSteamKey, L"SteamPath", DefaultView));
    addExistingFolder(roots, readRegistryString(LocalMachine, machineSteamKey, L"InstallPath", View32));
    addExistingFolder(roots, readRegistryString(LocalMachine, machineSteamKey, L"InstallPath", View64));
    std::wstring steamExe = readRegistryString(CurrentUser, userSteamKey, L"SteamExe", DefaultView);
    if (!steamExe.empty()) {
        steamExe = normalizePath(steamExe);
        size_t cut = steamExe.rfind(L'\\');
        if (cut != std::wstring::npos) addExistingFolder(roots, steamExe.substr(0, cut));
    }
    result.steamFound = !roots.empty();

    std::vector<std::wstring> libraries;
    for (const std::wstring& root : roots) {
        addExistingFolder(libraries, root);
        scanLibraryFolders(joinPath(root, L"steamapps\\libraryfolders.vdf"), libraries);
        scanLibraryFolders(joinPath(root, L"config\\libraryfolders.vdf"), libraries);
    }
    for (const std::wstring& library : libraries) {
        std::wstring game = gameInLibrary(library);
        if (!game.empty()) {
            result.path = game;
            result.via = L"library:" + library;
            return result;
        }
    }

    // Only fixed drives: removable and network libraries are found through Steam's lists.
    uint32_t drives = logicalDriveMask();
    for (int bit = 2; bit <= 25; ++bit) {
        if (!(drives & (1u << bit))) continue;
        std::wstring root = {(wchar_t)(L'A' + bit), L':', L'\\'};
        if (!isFixedDrive(root)) continue;
        for (const wchar_t* folder : scanFolders) {
            std::wstring game = gameInLibrary(root + folder);
            if (!game.empty()) {
                result.path = game;
                result.via = L"scan";
                return result;
            }
        }
    }

    result.via = L"not-found";
    return result;
}

GameLocation* runDetection() {
    GameLocation* found = new GameLocation(discoverGame());
    logLine(L"locate: %s via %s steam=%d", found->path.c_str(), found->via.c_str(), found->steamFound ? 1 : 0);
    return found;
}
