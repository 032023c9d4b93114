// Steam's library lists and the game's app manifest on disk.
#include "location/location.h"
#include "location/location_platform.h"
#include "location/steam_text.h"

std::wstring readTextFile(const std::wstring& path) {
    std::string bytes;
    if (!readFileBytes(path, textFileLimit, bytes)) return {};
    return decodeUtf8Text(bytes);
}

namespace {
// A real Steam set-up lists a handful of libraries. A list far past that is not Steam's, and
// every entry costs file system queries while the card says "detecting", so reading stops.
constexpr size_t maxLibraries = 64;
constexpr size_t maxListedPaths = 256;
}  // namespace

void scanLibraryFolders(const std::wstring& vdfPath, std::vector<std::wstring>& libraries) {
    std::vector<std::wstring> named;
    scanLibraryText(readTextFile(vdfPath), named);
    size_t read = 0;
    for (const std::wstring& path : named) {
        if (libraries.size() >= maxLibraries || ++read > maxListedPaths) break;
        addExistingFolder(libraries, path);
    }
}

std::wstring gameInLibrary(const std::wstring& library) {
    std::wstring common = joinPath(library, commonFolder);
    std::wstring manifest = joinPath(library, appManifestPath);
    std::wstring installDir;
    if (pathKind(manifest) == PathKind::File && findInstallDir(readTextFile(manifest), installDir)) {
        std::wstring candidate = joinPath(common, installDir);
        if (isGameFolder(candidate)) return diskCasePath(candidate);
    }
    // A missing, unreadable or stale manifest: Steam's default folder name.
    std::wstring fallback = joinPath(common, gameFolderName);
    if (isGameFolder(fallback)) return diskCasePath(fallback);
    return {};
}
