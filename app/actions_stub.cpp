// Placeholder controller until the state and action logic lands.
#include "app/actions.h"
#include "app/app_state.h"
#include "app/log.h"
#include "app/platform.h"

void openSheet(int sheetId) {
    app.activeSheet = (SheetId)sheetId;
    app.sheetOpenTime = clockNow();
    app.sheetCloseStart = -1;
    layerDirty = true;
}
void closeSheet() {}
void showError(const std::string& key, const std::wstring& argument) {
    app.sheetKey = key;
    app.sheetArg = argument;
    openSheet(ErrorSheet);
    logLine(L"error sheet: %S %s", key.c_str(), argument.c_str());
}
void finishIntro() { app.introFinished = true; }
void chooseLanguage(UiLanguage) {}
void switchLanguage(UiLanguage) {}
void applyWindowTitle() {}
void launchGame() {}
void openStorePage() {}
void performAction(int) {}
