#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/app_state.h"
#include "install/install_math.h"
#include "install/install_progress.h"

namespace {

// One step of the panel at 60 frames a second is the 18 % of the design; a poll that comes later
// covers the time it missed, however many frames that was.
TEST(ShownProgress, EasingGoesByTimeNotByFrames) {
    EXPECT_NEAR(easeFraction(0, 0.5, 1.0 / 60), 0.09, 1e-12);
    const double oneFrameOfASecond = easeFraction(0, 0.5, 0.25);
    for (int fps : {60, 20, 8, 4}) {
        double shown = 0;
        for (int i = 0; i < fps / 4; ++i) shown = easeFraction(shown, 0.5, 1.0 / fps);
        EXPECT_NEAR(shown, oneFrameOfASecond, 1e-9) << fps << " frames a second";
    }
    // No time, no change; a long gap (a minimised window) catches up entirely.
    EXPECT_EQ(easeFraction(0.2, 0.5, 0), 0.2);
    EXPECT_EQ(easeFraction(0.2, 0.5, 5), 0.5);
}

TEST(ShownProgress, NeverOvershootsSnapsAndTakesAFallAtOnce) {
    double shown = 0, last = 0;
    int frames = 0;
    while (shown < 0.5 && frames < 100) {
        shown = easeFraction(shown, 0.5, 1.0 / 60);
        EXPECT_LE(shown, 0.5);
        EXPECT_GT(shown, last);
        last = shown;
        frames++;
    }
    EXPECT_EQ(shown, 0.5);  // snapped once the gap fell below 0.004
    EXPECT_LT(frames, 40);
    // The check's full bar gives way to the writing's empty one.
    EXPECT_EQ(easeFraction(0.8, 0.3, 1.0 / 60), 0.3);
    EXPECT_EQ(easeFraction(0.8, 0.3, 0), 0.3);
}

// A job going at a steady pace, polled at very different frame rates: the shown fraction is
// never ahead of the job, and what it leaves behind is the same span of time at every rate:
// under a tenth of a second of progress, not a number of frames.
TEST(ShownProgress, LagsTheJobByTheSameTimeWhateverTheFrameRate) {
    const int64_t total = 1000000000;
    const double pace = 0.05;  // of the patch per second
    for (int fps : {120, 60, 15, 5, 2}) {
        AppState s;
        double worst = 0;
        for (int i = 0; i <= fps * 10; ++i) {
            const double t = (double)i / fps;
            const JobProgress job{false, (int64_t)(pace * t * total), total};
            followShownProgress(s, job, false, t);
            EXPECT_LE(s.shownFraction, s.stepFraction + 1e-12) << fps;
            if (t > 1) worst = std::max(worst, (s.stepFraction - s.shownFraction) / pace);
        }
        EXPECT_LT(worst, 0.1) << fps << " frames a second lag " << worst << " s";
    }
}

TEST(ShownProgress, APollTakesTheStepAndSuccessShowsEverythingAtOnce) {
    AppState s;
    followShownProgress(s, JobProgress{true, 250, 1000}, false, 3.0);
    EXPECT_EQ(s.stepBytes, 1000);
    EXPECT_EQ(s.stepFraction, 0.25);
    EXPECT_NEAR(s.shownFraction, 0.045, 1e-12);  // the first poll is one frame's step
    EXPECT_EQ(s.shownFractionTime, 3.0);
    // A second poll in the same frame changes nothing.
    followShownProgress(s, JobProgress{true, 250, 1000}, false, 3.0);
    EXPECT_NEAR(s.shownFraction, 0.045, 1e-12);

    followShownProgress(s, JobProgress{false, 10, 4000}, true, 3.02);
    EXPECT_EQ(s.shownFraction, 1);
    EXPECT_EQ(s.stepFraction, 1);
    EXPECT_EQ(shownStepBytes(s), 4000);
}

TEST(ShownProgress, TheFiguresAreTheShownShareOfTheStep) {
    AppState s;
    s.stepBytes = 1000;
    s.stepFraction = 0.6;
    s.shownFraction = 0.4;
    EXPECT_EQ(shownStepBytes(s), 400);
    // Everything written though the shown value still climbs: the whole step, never more.
    s.stepFraction = 1;
    EXPECT_EQ(shownStepBytes(s), 1000);
    s.stepFraction = 0.5;
    s.shownFraction = 1.5;
    EXPECT_EQ(shownStepBytes(s), 1000);
    // Nothing to write (every archive current) is 0 of 0.
    s.stepBytes = 0;
    s.shownFraction = 0.3;
    EXPECT_EQ(shownStepBytes(s), 0);
}

}  // namespace
