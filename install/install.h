// Patch payload, installed state and the install itself.
#pragma once
#include <string>

#include "install/payload_file.h"

Payload scanPayload(const std::wstring& folder);
void refreshInstallState();
void startInstall();
void pollInstall();
