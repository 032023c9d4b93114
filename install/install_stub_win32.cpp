// Placeholder install subsystem until the payload scan and copy engine land.
#include "install/install.h"

Payload scanPayload(const std::wstring&) { return Payload{}; }
void refreshInstallState() {}
void startInstall() {}
void pollInstall() {}
void cancelInstall(InstallJob*) {}
