#include "screens/sheet_motion.h"

#include <algorithm>

#include "core/app_state.h"
#include "patch/archive_verdict.h"
#include "render/strings.h"

namespace {
double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// Seconds the last film frame stays after the film's nominal end.
constexpr double introTail = 0.35;
constexpr double introFadeSeconds = 0.55;
constexpr double introSheetSeconds = 0.45;
constexpr double badgeSeconds = 0.6;
}  // namespace

double backOut(double t) {
    double k = clamp01(t) - 1.0;
    return 1.0 + 2.4 * k * k * k + 1.4 * k * k;
}

SheetSize sheetPanelSize(int sheetId) {
    switch (sheetId) {
        case LanguageSheet: return {860, 432};
        case DoneSheet: return {720, 420};
        default: return {720, 400};
    }
}

SheetPlacement sheetPlacement(float windowW, float windowH, SheetSize panel, float alpha) {
    float a = (float)clamp01(alpha);
    float s = std::min(windowH / 1080.0f, windowW / 1920.0f);
    float e = (float)backOut(a);
    SheetPlacement p;
    p.zoom = (0.94f + 0.06f * e) * s;
    p.dx = windowW / 2 - p.zoom * panel.width / 2;
    p.dy = windowH / 2 - p.zoom * panel.height / 2 + (1 - a) * 24 * s;
    return p;
}

double doneBadgeScale(double frameTime, double sheetOpenTime) {
    return backOut((frameTime - sheetOpenTime) / badgeSeconds);
}

PanelRect sheetButtonRect(SheetSize panel, int buttonCount, int index) {
    PanelRect r;
    r.top = panel.height - 104;
    r.bottom = panel.height - 34;
    if (buttonCount <= 1) {
        r.left = 34;
        r.right = panel.width - 34;
        return r;
    }
    float bw = (panel.width - 84) / 2;
    if (index == 0) {
        r.left = 34;
        r.right = 34 + bw;
    } else {
        r.left = 50 + bw;
        r.right = panel.width - 34;
    }
    return r;
}

ErrorSheetForm errorSheetForm(const std::string& key) {
    if (key == "errPickedFound") return ErrorFormFound;
    if (key == "errPicked") return ErrorFormPicked;
    if (key == "noPayload") return ErrorFormNoPayload;
    if (key == "noPayloadZip") return ErrorFormZip;
    if (key == "noPayloadGame") return ErrorFormGame;
    return ErrorFormRetry;
}

std::wstring errorSheetMessage(const std::string& key, const std::wstring& argument) {
    // A verdict's argument holds the archive, the versions the patch updates and the one it
    // brings; a patch list that names no versions has texts that speak of none.
    if (key == "errArchiveMissing" || key == "errArchiveDamaged" || key == "errArchiveUnknown") {
        const size_t first = argument.find(verdictDetailSeparator);
        const size_t second = first == std::wstring::npos ? first : argument.find(verdictDetailSeparator, first + 1);
        const std::wstring name = argument.substr(0, first);
        const std::wstring updates = second == std::wstring::npos ? L"" : argument.substr(first + 1, second - first - 1);
        const std::wstring target = second == std::wstring::npos ? L"" : argument.substr(second + 1);
        if (updates.empty() || target.empty()) return formatText((key + "Unnamed").c_str(), name);
        return formatText(key.c_str(), name, updates, target);
    }
    static const char* const withArgument[] = {"errGeneric",     "errNoSpace",     "errCorrupt",  "errSumsLine",
                                               "errSumsMissing", "errSumsUnlisted", "errBase",     "errListLine",
                                               "errListUnlisted", "errName"};
    for (const char* k : withArgument)
        if (key == k) return formatText(key.c_str(), argument);
    return uiText(key.c_str());
}

const char* doneTitleKey(int doneKind) {
    switch (doneKind) {
    case DoneRepaired: return "doneTitleRepaired";
    case DoneCurrent: return "doneTitleCurrent";
    default: return "doneTitle";
    }
}

std::wstring doneSheetMessage(int doneKind, const std::wstring& repairedNames) {
    switch (doneKind) {
    case DoneRepaired: return formatText("doneRepaired", repairedNames);
    case DoneCurrent: return uiText("doneCurrent");
    default: return uiText("doneMsg");
    }
}

std::wstring pathWithBreaks(const std::wstring& path) {
    std::wstring text;
    text.reserve(path.size() * 2);
    for (wchar_t c : path) {
        text += c;
        if (c == L'\\') text += L'\u200B';
    }
    return text;
}

int introFrameIndex(double frameTime, double introStart, int fps, int frameCount) {
    double position = (double)fps * (frameTime - introStart);
    // Converting a value outside the integer range (a clock gone wrong) would be undefined.
    long long i;
    if (!(position > 0))
        i = 0;
    else if (position >= (double)frameCount)
        i = (long long)frameCount - 1;
    else
        i = (long long)position;
    if (i < 0) i = 0;
    return (int)i;
}

double introFadeProgress(double frameTime, double introFadeOutStart) {
    if (introFadeOutStart < 0) return 0;
    return clamp01((frameTime - introFadeOutStart) / introFadeSeconds);
}

bool introRanOut(double frameTime, double introStart, int fps, int frameCount) {
    double length = fps > 0 ? (double)frameCount / (double)fps : 0.0;
    return frameTime - introStart > length + introTail;
}

double introSheetAlpha(double frameTime, double sheetOpenTime) {
    double u = clamp01((frameTime - sheetOpenTime) / introSheetSeconds);
    return 1.0 - (1.0 - u) * (1.0 - u) * (1.0 - u);
}
