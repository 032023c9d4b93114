// Game folder rules, Steam discovery, the detection worker and folder picking.
#pragma once
#include <string>
#include <vector>

#include "core/game_location.h"

constexpr const wchar_t* gameExeName = L"Velnari.exe";
constexpr const wchar_t* gameDataName = L"data.xp3";
// Steam's default folder name under steamapps\common: the game's Simplified Chinese title.
constexpr const wchar_t* gameFolderName = L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";
constexpr const wchar_t* appManifestPath = L"steamapps\\appmanifest_2468013.acf";
constexpr const wchar_t* commonFolder = L"steamapps\\common";

// Posted to the main window when a detection result waits (takeDetectionResult).
constexpr unsigned detectionResultMessage = 0x8000 + 1;  // WM_APP + 1

// Path rules. Pure string operations plus attribute queries; safe on any thread.
std::wstring normalizePath(std::wstring path);
std::wstring joinPath(const std::wstring& base, const std::wstring& name);
// Appends the normalised folder when it exists and no entry equals it ignoring case.
void addExistingFolder(std::vector<std::wstring>& folders, const std::wstring& path);
bool isGameFolder(const std::wstring& folder);
// Only the executable tells the game's own folder from a patch's: a full patch ships a data.xp3.
bool holdsGameExecutable(const std::wstring& folder);
// The path in the letter case stored on disk (long names); drive paths only.
std::wstring diskCasePath(const std::wstring& path);
// The game folder at, or in the usual places under, a picked folder; empty when none.
std::wstring findGameInside(const std::wstring& folder);
// Equality when letter case is ignored (the file system's view of names).
bool sameIgnoringCase(const std::wstring& a, const std::wstring& b);
// Whether path is folder or lies somewhere below it, ignoring case; either may end in a
// backslash.
bool isInsideFolder(const std::wstring& path, const std::wstring& folder);

// Steam's text files.
std::wstring readTextFile(const std::wstring& path);  // empty when missing, empty or too large
void scanLibraryFolders(const std::wstring& vdfPath, std::vector<std::wstring>& libraries);
std::wstring gameInLibrary(const std::wstring& library);

// The whole search: uninstall entry, Steam roots and libraries, then the fixed drives.
GameLocation discoverGame();
// discoverGame plus its log line; the worker's body apart from the hand-over.
GameLocation* runDetection();
