// Placeholder location subsystem until detection lands.
#include "location/location.h"

bool isGameFolder(const std::wstring&) { return false; }
std::wstring diskCasePath(const std::wstring& path) { return path; }
void startDetection() {}
void onDetectionResult(GameLocation* result) { delete result; }
void pickGameFolder() {}
void useSuggestedFolder() {}
void forcePickedFolder() {}
