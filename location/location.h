// Game folder rules, detection and folder picking.
#pragma once
#include <string>

#include "location/game_location.h"

bool isGameFolder(const std::wstring& folder);
std::wstring diskCasePath(const std::wstring& path);
void startDetection();
void onDetectionResult(GameLocation* result);  // takes ownership
void pickGameFolder();
void useSuggestedFolder();
void forcePickedFolder();
