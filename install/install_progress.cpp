#include "install/install_progress.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "install/install_math.h"

namespace {
// The panel was drawn for 60 frames a second: 18 % of the gap per frame.
constexpr double gapKeptPerFrame = 0.82;
constexpr double framesPerSecond = 60;
constexpr double snapGap = 0.004;
// The first poll of an install has no previous one to measure from: one frame's step.
constexpr double firstStepSeconds = 1 / framesPerSecond;
}  // namespace

double easeFraction(double shown, double target, double seconds) {
    // Signed on purpose: a fraction that goes down is taken over at once.
    if (target - shown < snapGap) return target;
    if (!(seconds > 0)) return shown;
    const double kept = std::pow(gapKeptPerFrame, seconds * framesPerSecond);
    shown += (target - shown) * (1 - kept);
    return target - shown < snapGap ? target : shown;
}

void followShownProgress(AppState& state, const JobProgress& progress, bool done, double now) {
    const double divisor = progress.total < 2 ? 1.0 : (double)progress.total;
    double f = progress.done / divisor;
    if (done || f >= 1) f = 1;
    if (f < 0) f = 0;
    state.stepBytes = progress.total;
    state.stepFraction = f;
    const double seconds = state.shownFractionTime < 0 ? firstStepSeconds : now - state.shownFractionTime;
    state.shownFraction = done ? 1.0 : easeFraction(state.shownFraction, f, seconds);
    state.shownFractionTime = now;
}

int64_t shownStepBytes(const AppState& state) {
    if (state.stepFraction >= 1) return state.stepBytes;
    const double shown = std::min(std::max(state.shownFraction, 0.0), 1.0);
    return std::min(state.stepBytes, (int64_t)std::llround(shown * (double)state.stepBytes));
}
