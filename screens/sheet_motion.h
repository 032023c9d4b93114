// Timing and placement of the modal sheets and the intro film. Portable, so the curves and
// the frame choice are tested natively; the Direct2D side only draws what these decide.
#pragma once
#include <string>

// Ease with a small overshoot: 0 at t = 0, about 1.07 near t = 0.61, 1 at t = 1 (t is clamped).
double backOut(double t);

struct SheetSize {
    float width = 0;
    float height = 0;
};
SheetSize sheetPanelSize(int sheetId);

// Where the panel sits in the window while it pops in: p_window = p_panel * zoom + (dx, dy).
struct SheetPlacement {
    float zoom = 0;
    float dx = 0;
    float dy = 0;
};
SheetPlacement sheetPlacement(float windowW, float windowH, SheetSize panel, float alpha);

// Growth of the done sheet's success badge: 0 when the sheet opens, settled (1) after 0.6 s.
double doneBadgeScale(double frameTime, double sheetOpenTime);

// The row of one or two buttons at the panel's foot, in panel units.
struct PanelRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
PanelRect sheetButtonRect(SheetSize panel, int buttonCount, int index);

// The error sheet's five forms, chosen by its message key.
enum ErrorSheetForm : int {
    ErrorFormFound = 0,
    ErrorFormPicked = 1,
    ErrorFormNoPayload = 2,
    ErrorFormRetry = 3,
    ErrorFormZip = 4,  // no archives, started from inside a zip: the folder searched and how to go on
    ErrorFormGame = 5, // started in the game's folder: that folder, and a folder of its own for the patch
};
ErrorSheetForm errorSheetForm(const std::string& key);
// The message of the retry form: the keys that carry an argument (a size, a code, a file's name
// or a line number) get it in place of {0}.
std::wstring errorSheetMessage(const std::string& key, const std::wstring& argument);

// The done sheet (and the install panel's last moment) say what the install did: written,
// repaired with the archives named, or nothing to write.
const char* doneTitleKey(int doneKind);
std::wstring doneSheetMessage(int doneKind, const std::wstring& repairedNames);

// A path that wraps after its backslashes, never inside a name: a zero-width space follows each.
std::wstring pathWithBreaks(const std::wstring& path);

// Intro film: the frame on screen at a time, clamped into the film.
int introFrameIndex(double frameTime, double introStart, int fps, int frameCount);
// Cross-fade progress into the main screen, 0..1; 0 before the fade began.
double introFadeProgress(double frameTime, double introFadeOutStart);
// The film has run out and its last frame has been held long enough.
bool introRanOut(double frameTime, double introStart, int fps, int frameCount);
// Opening value of a sheet that appears while the intro fades away (slower than the usual 0.4 s).
double introSheetAlpha(double frameTime, double sheetOpenTime);
