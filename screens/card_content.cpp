#include "screens/card_content.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "install/install_math.h"
#include "install/install_progress.h"
#include "render/strings.h"
#include "screens/sheet_motion.h"

namespace {
const wchar_t emDash[] = L"\u2014";
constexpr int64_t spaceMargin = 64ll * 1024 * 1024;  // same margin as the install's space check
}  // namespace

// --- Summary panel ---------------------------------------------------------------------

bool diskFiguresKnown(const AppState& state) { return locationChosen(state) && state.freeBytes >= 0; }

void splitNumberUnit(const std::wstring& text, std::wstring& number, std::wstring& unit) {
    size_t space = text.find(L' ');
    if (space == std::wstring::npos) {
        number = text;
        unit.clear();
        return;
    }
    number = text.substr(0, space);
    unit = text.substr(space + 1);
}

void summaryFigures(const AppState& state, SummaryFigure out[3]) {
    const Payload& payload = state.payload;
    bool known = diskFiguresKnown(state);
    // Archives that are already there get replaced in place and need no new space.
    int64_t after = addBytes(addBytes(state.freeBytes, state.existingBytes), -payload.totalBytes);
    std::wstring texts[3] = {
        payload.files.empty() ? emDash : formatBytes(payload.totalBytes),
        known ? formatBytes(state.freeBytes) : emDash,
        known && after >= 0 ? formatBytes(after) : emDash,
    };
    const char* keys[3] = {"statPatch", "statFree", "statAfter"};
    for (int i = 0; i < 3; i++) {
        splitNumberUnit(texts[i], out[i].number, out[i].unit);
        out[i].labelKey = keys[i];
        out[i].warning = false;
    }
    out[2].warning = known && state.freeBytes < addBytes(payload.totalBytes, spaceMargin);
}

// --- Location card ---------------------------------------------------------------------

LocationState shownLocationState(int state) {
    return state >= Detecting && state <= Invalid ? (LocationState)state : Invalid;
}

ChipStyle chipStyle(int state) {
    switch (shownLocationState(state)) {
    case Detecting: return {"detecting", 0x8A8A96, 0x5F5F6B};
    case Found: return {"chipFound", 0x2BB3B1, 0x13787A};
    case Picked: return {"chipManual", 0x3A9AD6, 0x17689F};
    case Forced: return {"chipForced", 0xF2B632, 0x8A5E00};
    case NotFound: return {"chipNotFound", 0xE85050, 0xB53333};
    default: return {"chipInvalid", 0xE85050, 0xB53333};
    }
}

std::wstring chipLabel(const AppState& state) {
    std::wstring label = uiText(chipStyle(state.locationState).key);
    if (state.patchInstalled && locationChosen(state)) {
        label += L" \u00B7 ";
        label += uiText("chipPatched");
    }
    return label;
}

std::wstring folderButtonLabel(const AppState& state) {
    bool change = !state.gamePath.empty() && shownLocationState(state.locationState) != Invalid;
    return uiText(change ? "change" : "browse");
}

std::wstring redetectButtonLabel(const AppState& state) {
    return uiText(state.detectionRunning ? "detecting" : "redetect");
}

std::wstring pathBoxText(const AppState& state, bool& placeholder) {
    placeholder = state.gamePath.empty();
    if (!placeholder) return state.gamePath;
    return uiText(state.locationState == Detecting ? "detecting" : "pathNone");
}

std::wstring joinPayloadNames(const AppState& state) {
    std::wstring names;
    for (const PayloadFile& file : state.payload.files) {
        if (!names.empty()) names += L" / ";
        names += file.name;
    }
    return names;
}

DiskBar diskBar(const AppState& state) {
    constexpr float left = 84, span = 988;
    DiskBar bar;
    if (state.diskTotalBytes <= 0 || state.freeBytes < 0) return bar;
    bar.shown = true;
    double total = (double)state.diskTotalBytes;
    double used = (total - state.freeBytes) / total;
    double added = std::max<int64_t>(0, state.payload.totalBytes - state.existingBytes) / total;
    double usedClamped = std::min(used, 1.0);
    // Minimum widths keep a tiny share visible as a sliver rather than nothing.
    bar.usedRight = left + (float)std::max(usedClamped * span, 10.0);
    if (added > 0) {
        bar.patchShown = true;
        bar.patchLeft = left + (float)(usedClamped * span);
        bar.patchRight = bar.patchLeft + (float)std::max(std::min(added, 1 - used) * span, 6.0);
    }
    return bar;
}

void diskLegend(const AppState& state, std::wstring out[3]) {
    out[0] = L"已使用 " + formatBytes(state.diskTotalBytes - state.freeBytes);
    out[1] = std::wstring(uiText("statPatch")) + L" " + formatBytes(state.payload.totalBytes);
    out[2] = state.uiLanguage == Traditional ? L"磁碟 " : L"磁盘 ";
    out[2] += state.gamePath.substr(0, 2) + L"  " + formatBytes(state.diskTotalBytes);
}

// --- Install panel ---------------------------------------------------------------------

// Nothing more may start once the window is on its way out after a launch or a relaunch.
bool canInstall(const AppState& state) {
    return locationChosen(state) && !state.payload.files.empty() && !state.closing;
}

InstallView installView(const AppState& state) {
    InstallView view;
    const bool hasJob = state.installJob != nullptr;
    // The poll has seen the success (it also holds the full bar for a moment after it).
    view.done = hasJob && state.completionTime >= 0;
    const double f = !hasJob || view.done ? 1.0 : state.stepFraction;
    view.fraction = f;
    view.shown = view.done ? 1.0 : state.shownFraction;
    // 99% at most until the worker has reported success, even when every byte is written.
    view.percent = view.done ? 100 : std::min(99, (int)std::floor((float)view.shown * 100 + 0.0001));

    if (view.done) {
        view.titleKey = doneTitleKey(state.doneKind);
        view.titleColour = 0x13787A;
        // The whole patch is in place, also the archives that were current already.
        const std::wstring whole = formatBytes(state.payload.totalBytes);
        view.status = whole + L" / " + whole;
        return view;
    }
    view.titleKey = hasJob && state.installChecking ? "checking" : f < 1 ? "installing" : "finishing";
    view.titleColour = 0x26262E;
    view.cancelShown = true;
    // The figures read what the ring and the bar show, not the job's bytes of this instant.
    const int64_t stepTotal = hasJob ? state.stepBytes : state.payload.totalBytes;
    const int64_t doneBytes = hasJob ? shownStepBytes(state) : stepTotal;
    std::wstring speed = emDash, remaining = emDash;
    if (state.bytesPerSecond > 1) {
        speed = formatBytes((int64_t)state.bytesPerSecond);
        remaining = formatDuration((stepTotal - doneBytes) / state.bytesPerSecond);
    }
    view.status = formatText("progressFmt", formatBytes(doneBytes), formatBytes(stepTotal), speed, remaining);
    return view;
}

RingGeometry ringGeometry(float y) {
    RingGeometry ring;
    ring.radius = (1014 - y) / 2 + 2;
    ring.cx = 1166 + 2 + ring.radius;
    ring.cy = (y + 1014) / 2;
    return ring;
}
