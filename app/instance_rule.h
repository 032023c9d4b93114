// Whether a start meets an instance that is already running, and which of the two goes on.
// Portable.
#pragma once
#include <cstdint>
#include <string>

// From what creating the named mutex gave: a handle (created) and the error code saved right
// after the call. The mutex exists already; or an elevated instance made it, and a normal
// process may not even open it (access denied): both mean another instance runs.
bool anotherInstanceRuns(bool created, uint32_t error);

// The running instance's answer to a new start that has archives beside it in askerDir:
// true when it closes so that the new one can run. It gives way when it has nothing to
// install from there (no archives of its own, or archives from another folder) and nothing
// is under way that closing would cut short: an install, a close already begun, a question
// or the folder dialog (dialogOpen). A test install is nobody's single instance and never
// gives way. Logs the answer; on true the caller closes the window.
bool givesWayToNewStart(const std::wstring& askerDir, bool dialogOpen);
