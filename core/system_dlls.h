// Where the process takes its DLLs from. Windows looks for a DLL that is not a KnownDLL in the
// program's own folder first, and players start the installer from folders full of other
// people's files (Downloads, a zip tool's choice); the elevated relaunch starts from the same
// folder. So the program limits the search to the system folder before anything can load a
// DLL, imports only KnownDLLs statically, and loads the rest by full system path. (Win32 side.)
#pragma once

// The first call of the program. Limits every later search by name to the system folder
// where Windows can (Windows 8, or Windows 7 with its update); elsewhere it takes the
// current folder out of the search.
void restrictDllSearch();

// Loads a DLL from the system folder by its full path, before the first call into it. A
// delay-loaded one (bcrypt, d2d1, dwrite, winmm) has every function the program calls in it bound
// to the module loaded here at once. False when it cannot be loaded there, or lacks one of those
// functions; the caller then behaves as when that part of the system fails.
bool loadSystemDll(const wchar_t* name);
