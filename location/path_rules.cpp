// Is this the game folder, and how is its path written on disk.
#include "location/location.h"
#include "location/location_platform.h"

void addExistingFolder(std::vector<std::wstring>& folders, const std::wstring& path) {
    if (path.empty()) return;
    std::wstring folder = normalizePath(path);
    if (pathKind(folder) != PathKind::Folder) return;
    for (const std::wstring& listed : folders)
        if (sameIgnoringCase(listed, folder)) return;
    folders.push_back(folder);
}

bool isGameFolder(const std::wstring& folder) {
    // An empty folder would turn into a query of the current directory.
    if (folder.empty()) return false;
    return pathKind(joinPath(folder, gameExeName)) == PathKind::File ||
           pathKind(joinPath(folder, gameDataName)) == PathKind::File;
}

bool holdsGameExecutable(const std::wstring& folder) {
    return !folder.empty() && pathKind(joinPath(folder, gameExeName)) == PathKind::File;
}

namespace {

// Characters a directory search treats as patterns (* ? and the DOS forms < > ");
// none of them can be part of a stored name.
bool hasWildcard(const std::wstring& component) {
    return component.find_first_of(L"*?<>\"") != std::wstring::npos;
}

}  // namespace

std::wstring diskCasePath(const std::wstring& path) {
    std::wstring p = normalizePath(path);
    if (p.size() < 2 || p[1] != L':') return p;  // UNC and relative paths are only normalised
    std::wstring result;
    wchar_t drive = p[0];
    result += (drive >= L'a' && drive <= L'z') ? (wchar_t)(drive - 32) : drive;
    result += L':';
    size_t i = 2;
    while (i < p.size()) {
        while (i < p.size() && p[i] == L'\\') ++i;
        if (i == p.size()) break;
        size_t end = p.find(L'\\', i);
        if (end == std::wstring::npos) end = p.size();
        std::wstring component = p.substr(i, end - i);
        // A search pattern would answer with whichever entry matches it first, and the search
        // resolves "." and ".." before it looks, answering with the name of the folder they
        // lead to: some other folder's name either way. Such components are kept as written.
        bool dots = component == L"." || component == L"..";
        std::wstring stored;
        if (!dots && !hasWildcard(component) && findStoredName(result + L'\\' + component, stored) &&
            !stored.empty())
            component = stored;
        result += L'\\';
        result += component;
        i = end;
    }
    return result;
}

std::wstring findGameInside(const std::wstring& folder) {
    if (folder.empty()) return {};
    std::wstring h = normalizePath(folder);
    const std::wstring candidates[] = {
        h,
        joinPath(h, gameFolderName),
        joinPath(joinPath(h, L"common"), gameFolderName),
        joinPath(joinPath(joinPath(h, L"steamapps"), L"common"), gameFolderName),
    };
    // Only the executable counts here: a folder with just the data archive is offered
    // nothing, which is how picking tells "accept" from "found inside".
    for (const std::wstring& candidate : candidates)
        if (pathKind(joinPath(candidate, gameExeName)) == PathKind::File) return diskCasePath(candidate);
    return {};
}
