// Patch payload, installed state and the install itself.
#pragma once
#include <string>

#include "install/payload_file.h"

struct InstallJob;

Payload scanPayload(const std::wstring& folder);
void refreshInstallState();
void startInstall();
void pollInstall();
// Asks the job's worker to stop: sets its cancel flag to 1 with an atomic exchange, nothing more.
void cancelInstall(InstallJob* job);
