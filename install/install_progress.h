// The one progress the install panel shows: the job is read once per poll, and the shown
// fraction follows the job's own by the time that has passed, not by the frames drawn. The
// ring, its percentage, the bar and the byte figures are all drawn from this one value, so
// none of them runs ahead of another, at 60 frames a second or at 3. Portable.
#pragma once
#include <cstdint>

struct AppState;
struct JobProgress;

// The shown fraction after `seconds` of easing toward `target`: 18 % of the gap for each
// sixtieth of a second, snapped once less than 0.004 is left. A target below the shown value
// (the check's bar giving way to the writing's) is taken at once; no time leaves it unchanged.
double easeFraction(double shown, double target, double seconds);

// Once per poll of a running job, before anything is drawn: the step it is in (the check of the
// game's archives or the writing), the job's own fraction of that step, and the shown fraction
// eased up to `now`. done: the worker has reported success, which shows everything at once.
void followShownProgress(AppState& state, const JobProgress& progress, bool done, double now);

// The bytes the figures give for the step: the shown fraction of it, so the text reads what the
// bar and the ring show.
int64_t shownStepBytes(const AppState& state);
