// What an install that succeeded did to the game's archives, from the worker's own verdicts: the
// archives it wrote, those it found damaged and wrote again, and those it found current and left
// alone. The done sheet and the log say it from here. Portable.
#pragma once
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/payload_file.h"

struct InstallSummary {
    DoneKind kind = DoneWritten;
    std::vector<std::wstring> written;   // written where the game had no copy of the archive's size
    std::vector<std::wstring> repaired;  // written over a copy of the archive's size with other bytes
    std::vector<std::wstring> current;   // left as they were
};

// files: the job's archives once the worker has reported success.
InstallSummary summarizeInstall(const std::vector<PayloadFile>& files);

// The log line, e.g. "done: repaired data.xp3; current patch1.xp3".
std::wstring installSummaryLine(const InstallSummary& summary);

// Archive names as a Chinese list reads them: "data.xp3、patch1.xp3".
std::wstring listedNames(const std::vector<std::wstring>& names);
