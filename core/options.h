// Command-line options, parsed once at start-up and read-only afterwards. Portable.
#pragma once
#include <string>
#include <vector>

struct Options {
    bool elevated = false;
    bool mute = false;
    bool silent = false;
    int lang = -1;               // -1 not given, 0 Simplified, 1 Traditional
    std::wstring dir;
    std::wstring shot;
    std::wstring state;
    std::wstring testInstall;
    int width = 0;               // not greater than 0: not given
    int height = 0;
    bool help = false;           // "/?" or "--help": show the options and end
};

extern Options options;

// Fills `into` from the arguments after the program path (args[0] is skipped).
void parseArguments(const std::vector<std::wstring>& args, Options& into);

// Scans "%dx%d": fields that cannot be read keep their previous value.
void parseSize(const std::wstring& value, int& width, int& height);

// Reads GetCommandLineW into the global `options` (Win32 side).
void parseCommandLine();
