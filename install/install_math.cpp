#include "install/install_math.h"

#include "install/install.h"
#include "install/install_job.h"

const char* errorKeyFor(uint32_t code) {
    switch (code) {
    case codeAccessDenied: return "errAccess";
    case codeSharingViolation:
    case codeLockViolation: return "errInUse";
    case codeHandleDiskFull:
    case codeDiskFull: return "errDiskFull";
    default: return "errGeneric";
    }
}

const char* moveErrorKeyFor(uint32_t code) { return code == codeAccessDenied ? "errInUse" : errorKeyFor(code); }

std::wstring errorCodeDetail(uint32_t code) { return L"#" + std::to_wstring(code); }

void sampleInstallSpeed(std::vector<SpeedSample>& samples, double now, int64_t bytes, double& bytesPerSecond) {
    samples.push_back({now, bytes});
    size_t drop = 0;
    while (samples.size() - drop >= 3 && now - samples[drop].time > 2.0) ++drop;
    samples.erase(samples.begin(), samples.begin() + (std::ptrdiff_t)drop);
    const SpeedSample& oldest = samples.front();
    double age = now - oldest.time;
    if (age > 0.2) bytesPerSecond = (double)(bytes - oldest.bytes) / age;
}

double installFraction(int64_t bytesDone, int64_t totalBytes) {
    if (totalBytes <= 0) return 0;
    double f = (double)bytesDone / (double)totalBytes;
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

double remainingSeconds(int64_t bytesDone, int64_t totalBytes, double bytesPerSecond) {
    if (!(bytesPerSecond > 1)) return -1;
    int64_t left = totalBytes - bytesDone;
    return left > 0 ? (double)left / bytesPerSecond : 0;
}

std::wstring relaunchParameters(UiLanguage language, const std::wstring& gamePath, bool muted) {
    std::wstring folder = gamePath;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    std::wstring line = L"--elevated --lang ";
    line += language == Traditional ? L"tc" : L"sc";
    line += L" --dir \"" + folder + L"\"";
    if (muted) line += L" --mute";
    return line;
}

int64_t addBytes(int64_t a, int64_t b) {
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
    return a + b;
}

bool spaceSuffices(int64_t freeBytes, int64_t patchBytes) {
    const int64_t needed = addBytes(patchBytes, spaceMargin);
    if (needed > largestDiskBytes) return false;
    if (freeBytes < 0) return true;
    return freeBytes >= needed;
}


JobProgress jobProgress(const InstallJob& job) {
    JobProgress progress;
    // A patch with nothing to read before the writing shows no such step, not even for the
    // moment the worker takes to find that out.
    const int64_t checkTotal = job.checkTotalBytes.load(std::memory_order_relaxed);
    progress.checking = job.phase.load(std::memory_order_acquire) == InstallChecking && checkTotal > 0;
    if (progress.checking) {
        progress.done = job.checkBytesDone.load(std::memory_order_relaxed);
        progress.total = checkTotal;
    } else {
        progress.done = job.bytesDone.load(std::memory_order_relaxed);
        progress.total = job.writeTotalBytes.load(std::memory_order_relaxed);
    }
    return progress;
}

int64_t patchTotalBytes(const std::vector<PayloadFile>& files) {
    int64_t total = 0;
    for (const PayloadFile& file : files) {
        // An archive left out of the download is never written: its copy must be current.
        bool written = file.whole;
        for (const PayloadBase& base : file.bases) written = written || !base.deltaName.empty();
        if (written) total = addBytes(total, file.size);
    }
    return total;
}
