#include "app/instance_rule.h"

#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "location/location.h"

namespace {
constexpr uint32_t codeAccessDenied = 5;
constexpr uint32_t codeAlreadyExists = 183;
}  // namespace

bool anotherInstanceRuns(bool created, uint32_t error) {
    return created ? error == codeAlreadyExists : error == codeAccessDenied;
}

bool givesWayToNewStart(const std::wstring& askerDir, bool dialogOpen) {
    const bool nothingFromThere = app.payload.files.empty() || !sameIgnoringCase(app.selfDir, askerDir);
    const bool busy = app.installPhase == 1 || app.closing || dialogOpen || !options.testInstall.empty();
    const bool yields = nothingFromThere && !busy;
    if (yields) {
        // From here on no install may start in this instance: the new one is about to.
        app.closing = true;
        layerDirty = true;
    }
    logLine(L"new start from %s: %s", askerDir.c_str(), yields ? L"closing for it" : L"staying");
    return yields;
}
