// Whether a start meets an instance that is already running. Portable.
#pragma once
#include <cstdint>

// From what creating the named mutex gave: a handle (created) and the error code saved right
// after the call. The mutex exists already; or an elevated instance made it, and a normal
// process may not even open it (access denied): both mean another instance runs.
bool anotherInstanceRuns(bool created, uint32_t error);
