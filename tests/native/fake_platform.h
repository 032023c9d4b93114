// Recording fakes for the platform effects of the portable controller.
#pragma once
#include <string>
#include <vector>

#include "install/install.h"

struct FakePlatform {
    double now = 0;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> opened;     // every shellOpen target, in order
    std::vector<int> shellResults;        // results handed out in order; 42 once exhausted
    std::vector<int> closeTimers;
    int closeMessages = 0;
    int fullscreenToggles = 0;
    std::vector<std::wstring> sessionBlocks;  // each reason set, "-" for each release
    std::vector<std::wstring> logLines;   // formatted messages
    std::vector<std::string> calls;       // names of faked subsystem operations, in call order
    Preflight preflight;                  // what checkInstall finds
    Relaunch relaunch;                    // what relaunchElevated answers
};

extern FakePlatform fake;
void resetFakePlatform();
