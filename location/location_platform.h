// What the location rules need from the system: attribute queries, directory search,
// whole-file reads, the registry, drives, the worker thread and the folder dialog.
// Win32 side in location/*_win32.cpp; native tests supply an in-memory machine.
#pragma once
#include <cstdint>
#include <string>

#include "core/game_location.h"

enum class PathKind { Missing, File, Folder };
PathKind pathKind(const std::wstring& path);

// The stored name (case, long form) of the entry a directory search for `path` finds.
bool findStoredName(const std::wstring& path, std::wstring& name);

// The whole file when its size is at least 1 and below sizeLimit bytes; false otherwise.
bool readFileBytes(const std::wstring& path, uint64_t sizeLimit, std::string& bytes);

enum RegistryRoot { LocalMachine, CurrentUser };
enum RegistryView { DefaultView = 0, View64 = 0x0100, View32 = 0x0200 };  // KEY_WOW64_64KEY, KEY_WOW64_32KEY
// A REG_SZ or REG_EXPAND_SZ value as stored (never expanded); empty when absent.
std::wstring readRegistryString(RegistryRoot root, const std::wstring& subkey, const std::wstring& valueName,
                                RegistryView view);

uint32_t logicalDriveMask();                  // bit 0 = A:
bool isFixedDrive(const std::wstring& root);  // root such as C:\ (with the backslash)

// Starts a detached detectionWorker for the main window; false when no thread could start.
bool startDetectionWorker();
void detectionWorker(void* window);
// UI thread, on detectionResultMessage: the waiting result, now the caller's; null when none
// is waiting (a message that no worker sent).
GameLocation* takeDetectionResult();

// The system folder chooser; empty when cancelled or failed.
std::wstring pickFolderDialog(void* owner, const std::wstring& title, const std::wstring& startFolder);
