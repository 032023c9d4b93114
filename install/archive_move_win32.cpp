// The short last step of an install: each written and checked temp file replaces its archive in
// one move, by its own handle. Before the first move every archive is tried for what would stop
// its move, so a held archive fails the install while the game's archives are all still the old
// ones.
#include <windows.h>

#include "install/game_folder_win32.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/install_math.h"

bool targetsReplaceable(InstallJob& job) {
    GameFolder& folder = jobFolder(job);
    for (const PayloadFile& file : job.files) {
        if (file.current) continue;  // left as it is
        const DWORD code = archiveReplaceable(folder, file.name);
        if (!code) continue;
        job.errorKey = moveErrorKeyFor(code);
        job.errorDetail = errorCodeDetail(code);
        return false;
    }
    return true;
}

bool movePayloadTemp(InstallJob& job, const PayloadFile& file) {
    GameFolder& folder = jobFolder(job);
    DWORD code = 0;
    switch (moveTemp(folder, file.name, file.size, code)) {
    case MoveOutcome::moved:
        return true;
    case MoveOutcome::wrongFile:
        // Moved, but what is at the name now is not the archive written (changed or replaced right
        // after): nothing is left to remove.
        job.errorKey = "errVerify";
        job.errorDetail.clear();
        return false;
    case MoveOutcome::failed:
        break;
    }
    job.errorKey = moveErrorKeyFor(code);
    job.errorDetail = errorCodeDetail(code);
    removeTemp(folder, file.name);
    return false;
}

void removePayloadTemp(InstallJob& job, const PayloadFile& file) { removeTemp(jobFolder(job), file.name); }
