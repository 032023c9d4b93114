#include "app/screenshot_state.h"

#include <cstdint>

#include "app/actions.h"
#include "core/app_state.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "location/location.h"

namespace {

const wchar_t exampleInvalidFolder[] = L"C:\\Games";
const wchar_t exampleFoundFolder[] = L"D:\\Steam\\steamapps\\common\\\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B";
const wchar_t examplePickedFolder[] = L"D:\\Steam\\steamapps";
const wchar_t exampleDownloadsFolder[] = L"C:\\Users\\Player\\Downloads";
const wchar_t exampleZipFolder[] =
    L"C:\\Users\\Player\\AppData\\Local\\Temp\\Temp1_VelnariPatch.zip\\VelnariPatch";
const wchar_t exampleRepairedArchive[] = L"data.xp3";
constexpr double exampleFraction = 0.63;
constexpr double exampleSpeed = 432013312;  // 412 MiB/s
constexpr double exampleIntroStart = 7.4;   // 2.6 s into the film
constexpr int installButtonId = 8;

// A job with no thread behind it: the install panel only reads its figures.
void mockInstall(int64_t bytesDone, InstallResult result, double shown) {
    InstallJob* job = new InstallJob;
    job->files = app.payload.files;
    job->totalBytes = app.payload.totalBytes;
    job->target = app.gamePath;
    job->phase.store(InstallWriting);
    job->writeTotalBytes.store(app.payload.totalBytes);
    job->bytesDone.store(bytesDone);
    job->result.store(result);
    app.installJob = job;
    app.installPhase = 1;
    // As the poll would have left it; the panel draws from these alone.
    app.stepBytes = app.payload.totalBytes;
    app.stepFraction = app.payload.totalBytes > 0 ? (double)bytesDone / (double)app.payload.totalBytes : 1.0;
    app.shownFraction = shown;
    if (result == InstallSucceeded) app.completionTime = screenshotClock;
}

// The folder that holds a path's last name; a path with no folder above stays as it is.
std::wstring parentFolder(const std::wstring& path) {
    std::wstring folder = path;
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash < 2) return path;
    folder.resize(slash == 2 ? 3 : slash);  // "C:\" keeps its separator
    return folder;
}

}  // namespace

void applyScreenshotState(const std::wstring& state, const GameLocation& detected) {
    if (!options.dir.empty()) {
        app.gamePath = options.dir;
        app.locationState = isGameFolder(options.dir) ? Picked : Invalid;
    } else if (!detected.path.empty()) {
        app.gamePath = detected.path;
        app.locationState = Found;
    } else {
        app.locationState = NotFound;
    }
    refreshInstallState();

    app.mainFadeInStart = 0;
    app.introFinished = true;
    app.frameTime = screenshotClock;

    if (state == L"intro") {
        app.introFinished = false;
        app.introStart = exampleIntroStart;
    } else if (state == L"lang") {
        app.langFocus = -1;
        app.mainFadeInStart = -1;  // only the backdrop shows behind the sheet
        openSheet(LanguageSheet);
    } else if (state == L"notfound") {
        app.gamePath.clear();
        app.locationState = NotFound;
        refreshInstallState();
    } else if (state == L"invalid") {
        app.gamePath = exampleInvalidFolder;
        app.locationState = Invalid;
        refreshInstallState();
    } else if (state == L"installing") {
        mockInstall((int64_t)((double)app.payload.totalBytes * exampleFraction), InstallRunning, exampleFraction);
        app.bytesPerSecond = exampleSpeed;
    } else if (state == L"checking") {
        // The step before the writing: the game's own archives read against the patch list.
        mockInstall(0, InstallRunning, exampleFraction);
        app.installJob->phase.store(InstallChecking);
        app.installJob->checkTotalBytes.store(app.payload.totalBytes);
        app.installJob->checkBytesDone.store((int64_t)((double)app.payload.totalBytes * exampleFraction));
        app.installChecking = true;
        app.stepFraction = exampleFraction;
        app.bytesPerSecond = exampleSpeed;
    } else if (state == L"complete") {
        mockInstall(app.payload.totalBytes, InstallSucceeded, 1.0);
    } else if (state == L"done") {
        openSheet(DoneSheet);
    } else if (state == L"donerepaired") {
        // A reinstall that found the game's data.xp3 damaged and wrote it again.
        app.doneKind = DoneRepaired;
        app.doneRepaired = exampleRepairedArchive;
        openSheet(DoneSheet);
    } else if (state == L"donecurrent") {
        // A reinstall that found every archive current and wrote nothing.
        app.doneKind = DoneCurrent;
        openSheet(DoneSheet);
    } else if (state == L"donesteam") {
        // An elevated instance that found no unelevated shell to start the game.
        app.launchFromSteam = true;
        openSheet(DoneSheet);
    } else if (state == L"error") {
        showError("errRunning", L"");
    } else if (state == L"zip") {
        app.selfDir = exampleZipFolder;
        app.startedInTemp = true;
        showMissingPayload();
    } else if (state == L"ingame") {
        // The patch unpacked straight into the game's folder: nothing there counts as the patch.
        app.selfDir = exampleFoundFolder;
        app.startedInGame = true;
        app.payload = Payload{};
        showMissingPayload();
    } else if (state.compare(0, 6, L"error:") == 0) {
        // "error:KEY" or "error:KEY:ARGUMENT": any message of the retry form, as the player
        // would see it. Keys are ASCII.
        size_t colon = state.find(L':', 6);
        std::wstring key = state.substr(6, colon == std::wstring::npos ? std::wstring::npos : colon - 6);
        showError(std::string(key.begin(), key.end()), colon == std::wstring::npos ? L"" : state.substr(colon + 1));
    } else if (state == L"pickedfound") {
        // A --dir is the game found inside the pick, which was the folder holding it.
        app.suggestedPath = options.dir.empty() ? exampleFoundFolder : options.dir;
        app.pickedPath = options.dir.empty() ? examplePickedFolder : parentFolder(options.dir);
        showError("errPickedFound", app.pickedPath);
    } else if (state == L"picked") {
        app.gamePath = options.dir.empty() ? exampleDownloadsFolder : options.dir;
        app.locationState = Invalid;
        refreshInstallState();
        app.pickedPath = app.gamePath;
        showError("errPicked", app.gamePath);
    }

    // Every sheet and the done sheet's badge are drawn settled.
    if (app.activeSheet != NoSheet) app.sheetOpenTime = -screenshotClock;

    if (state == L"hover") {
        app.hoveredId = installButtonId;
        app.hoverAmount[installButtonId] = 1;
    }
}

void releaseScreenshotJob() {
    delete app.installJob;
    app.installJob = nullptr;
}
