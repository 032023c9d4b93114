// Controller operations that clicks and keys trigger. Portable; platform effects go through
// core/platform.h.
#pragma once
#include <string>

#include "core/ui_language.h"

void openSheet(int sheetId);
void closeSheet();
void showError(const std::string& key, const std::wstring& argument);
// The sheet for an empty payload: "noPayload", or, started from inside a zip, "noPayloadZip"
// with the folder that was searched, or, started in the game's folder, "noPayloadGame" with it.
void showMissingPayload();
void finishIntro();
void chooseLanguage(UiLanguage language);
void switchLanguage(UiLanguage language);
void applyWindowTitle();
void launchGame();
void openStorePage();
void performAction(int hitId);
