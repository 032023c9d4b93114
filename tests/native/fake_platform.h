// Recording fakes for the platform effects of the portable controller.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "install/install.h"

struct FakePlatform {
    double now = 0;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> opened;     // every shellOpen target, in order
    std::vector<int> shellResults;        // results handed out in order; 42 once exhausted
    std::vector<std::wstring> openedIn;   // the working folder of each shellOpen, in order
    // Every target handed to the desktop shell to open as the user, with its working folder.
    std::vector<std::pair<std::wstring, std::wstring>> openedAsUser;
    std::vector<UserOpen> userResults;    // answers handed out in order; UserOpened once exhausted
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
