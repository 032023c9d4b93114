// Points where the Win32 install tests step in to provoke what a real machine does only
// rarely: a temp file whose length comes out wrong, a target changed right after the move,
// a file planted in the game folder or a temp tampered with at a given step, a declined
// elevation prompt. The program never changes them.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

struct InstallSeams {
    // Called with the temp file's handle once it is flushed, before its length is checked.
    void (*afterFlush)(HANDLE temp) = nullptr;
    // Called with the temp file's path just before it is made, and just before it is moved.
    void (*beforeTemp)(const std::wstring& temp) = nullptr;
    void (*beforeMove)(const std::wstring& temp) = nullptr;
    // Called with the target's path once the temp file has replaced it, before its size is read.
    void (*afterMove)(const std::wstring& dest) = nullptr;
    // Writes a piece of the temp file.
    BOOL(WINAPI* writeFile)(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) =
        WriteFile;
    // Writes the temp file's data out to the disk (the copy's flushes, on the flusher's thread).
    BOOL(WINAPI* flushFileBuffers)(HANDLE file) = FlushFileBuffers;
    // Starts the elevated copy of the installer (the elevation prompt is shown inside it).
    BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOW* info) = ShellExecuteExW;
};
extern InstallSeams installSeams;
