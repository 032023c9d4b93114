// Portable decisions of the install path: error classification, progress and speed
// figures, and the relaunch command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/payload_file.h"
#include "core/ui_language.h"

// Windows error codes the copy engine tells apart.
constexpr uint32_t codeAccessDenied = 5;
constexpr uint32_t codeSharingViolation = 32;
constexpr uint32_t codeLockViolation = 33;
constexpr uint32_t codeHandleDiskFull = 39;
constexpr uint32_t codeDiskFull = 112;
constexpr uint32_t codeCancelled = 1223;

// Message key for a Windows error code.
const char* errorKeyFor(uint32_t code);
// At the final move an access refusal means another program holds the archive.
const char* moveErrorKeyFor(uint32_t code);
// "#" and the decimal code.
std::wstring errorCodeDetail(uint32_t code);

// Adds the sample, drops samples more than 2 s old (keeping at least two) and recomputes
// the speed once the window spans more than 0.2 s; otherwise the previous speed stays.
void sampleInstallSpeed(std::vector<SpeedSample>& samples, double now, int64_t bytes, double& bytesPerSecond);

// What the install panel and the taskbar show of a running job: the check of the game's own
// archives has a bar of its own, then the archives' bytes written count against the bytes of
// the ones that are not current already.
struct InstallJob;
struct JobProgress {
    bool checking = false;
    int64_t done = 0;
    int64_t total = 0;
};
// The check shows only when there is something to read in it.
JobProgress jobProgress(const InstallJob& job);

// Fraction of the patch installed, 0..1 (0 when the total is not positive).
double installFraction(int64_t bytesDone, int64_t totalBytes);
// Seconds left at the current speed; negative when the speed is not available (1 byte/s or less).
double remainingSeconds(int64_t bytesDone, int64_t totalBytes, double bytesPerSecond);

// The command line the elevated copy gets: folder without trailing backslashes, quoted.
std::wstring relaunchParameters(UiLanguage language, const std::wstring& gamePath, bool muted);

// Byte counts added without overflow: a sum past what a signed 64-bit count holds stays at its
// largest value (lists can claim sizes up to 2^63 - 1 each), so that it still compares as too much.
int64_t addBytes(int64_t a, int64_t b);

// Past the largest volume Windows formats (ReFS, 35 PB): a patch this large fits on no disk.
constexpr int64_t largestDiskBytes = (int64_t)1 << 56;

// Enough room when the free space is unknown (negative) or covers the patch and the margin; never
// for a patch larger than any disk, whether the free space is known or not.
bool spaceSuffices(int64_t freeBytes, int64_t patchBytes);

// The sizes of the patch's archives that an install may write (not one left out of the download,
// which must be current already), added without overflow.
int64_t patchTotalBytes(const std::vector<PayloadFile>& files);
