// What each card of the main screen shows for a given application state: texts, colours,
// which hit regions exist and the geometry that depends on the state. Portable; the
// *_win32.cpp painters draw from these values.
#pragma once
#include <cstdint>
#include <string>

#include "core/game_location.h"

struct AppState;

// --- Summary panel ---------------------------------------------------------------------

struct SummaryFigure {
    std::wstring number;
    std::wstring unit;
    const char* labelKey = "";
    bool warning = false;
};
// The folder is usable for the disk figures: a chosen or found folder with known free space.
bool diskFiguresKnown(const AppState& state);
void summaryFigures(const AppState& state, SummaryFigure out[3]);
// Splits "1.25 GB" into "1.25" and "GB"; a text without a space is all number.
void splitNumberUnit(const std::wstring& text, std::wstring& number, std::wstring& unit);

// --- Location card ---------------------------------------------------------------------

struct ChipStyle {
    const char* key;
    uint32_t accent;
    uint32_t text;
};
// Values above Invalid (and any unknown value) are shown as Invalid.
LocationState shownLocationState(int state);
ChipStyle chipStyle(int state);
std::wstring chipLabel(const AppState& state);
std::wstring folderButtonLabel(const AppState& state);
std::wstring redetectButtonLabel(const AppState& state);
// The path box text; placeholder is set when it is not a folder.
std::wstring pathBoxText(const AppState& state, bool& placeholder);
std::wstring joinPayloadNames(const AppState& state);

struct DiskBar {
    bool shown = false;
    float usedRight = 0;     // right edge of the used part; the track spans 84..1072
    bool patchShown = false;
    float patchLeft = 0, patchRight = 0;
};
DiskBar diskBar(const AppState& state);
// The three legend texts under the disk bar.
void diskLegend(const AppState& state, std::wstring out[3]);

// --- Install panel ---------------------------------------------------------------------

bool canInstall(const AppState& state);

struct InstallView {
    double fraction = 0;     // the job's own, 1 once everything is written or reported done
    double shown = 0;        // what the ring, the percentage, the bar and the figures show
    bool done = false;       // the worker reported success
    int percent = 0;
    const char* titleKey = "";
    uint32_t titleColour = 0;
    std::wstring status;
    bool cancelShown = false;
};
// The running install as the last poll left it (install/install_progress.h): while the game's own
// archives are checked the view shows that step with its own bytes; then the bytes written
// against the bytes of the archives still to be written. Reads only the state: every part of the
// view shows the one shown fraction.
InstallView installView(const AppState& state);

struct RingGeometry {
    float radius = 0, cx = 0, cy = 0;
};
// The ring fills the space between the top of the progress view (y) and 1014.
RingGeometry ringGeometry(float y);
