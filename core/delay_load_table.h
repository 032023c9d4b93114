// The DLLs the program links through delay-load libraries, each with its delay-load descriptor
// (a Windows ImgDelayDescr in the program's image). The table is generated from the .def files in
// cmake/delay_load/, so every such DLL is in it. (Win32 side; the header itself is plain C++.)
#pragma once

struct DelayLoadedDll {
    const char* name;                 // as the .def file spells it, e.g. "DWrite.dll"
    const unsigned char* descriptor;  // the ImgDelayDescr the delay-load helper takes
};

extern const DelayLoadedDll delayLoadedDlls[];
extern const int delayLoadedDllCount;
