// What the taskbar button shows through an install and after it, step by step as the frames
// (or the wakes while minimised) take them.
#include <gtest/gtest.h>

#include "app/taskbar_look.h"
#include "core/app_state.h"
#include "install/install_job.h"

namespace {

struct Step {
    int phase;          // installPhase after the poll
    int64_t bytesDone;  // of 4000
    double completionTime;
    SheetId sheet;      // activeSheet after the poll
    bool ended;
    bool inFront;
    TaskbarState state;
    int permille;
    bool flash;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

class TaskbarLookSteps : public ::testing::Test {
protected:
    void TearDown() override {
        app.installJob = nullptr;
        app = AppState{};
    }
};

TEST_F(TaskbarLookSteps, ThroughAnInstallAndItsEnd) {
    const Scenario scenarios[] = {
        {"success seen at once: the bar goes without a flash",
         {{1, 0, -1, NoSheet, false, true, TaskbarNormal, 0, false},
          {1, 1000, -1, NoSheet, false, true, TaskbarNormal, 250, false},
          {1, 3999, -1, NoSheet, false, true, TaskbarNormal, 999, false},
          {1, 4000, 5.0, NoSheet, false, true, TaskbarNormal, 1000, false},
          {0, 0, -1, DoneSheet, true, true, TaskbarNoProgress, 0, false}}},
        {"success while away: a full bar and one flash until the user is back",
         {{1, 2000, -1, NoSheet, false, false, TaskbarNormal, 500, false},
          {1, 4000, 5.0, NoSheet, false, false, TaskbarNormal, 1000, false},
          {0, 0, -1, DoneSheet, true, false, TaskbarNormal, 1000, true},
          {0, 0, -1, DoneSheet, false, false, TaskbarNormal, 1000, false},
          {0, 0, -1, DoneSheet, false, true, TaskbarNoProgress, 0, false},
          {0, 0, -1, DoneSheet, false, false, TaskbarNoProgress, 0, false}}},
        {"failure while away: red where the copy stopped, until the user is back",
         {{1, 1600, -1, NoSheet, false, false, TaskbarNormal, 400, false},
          {0, 0, -1, ErrorSheet, true, false, TaskbarError, 400, true},
          {0, 0, -1, ErrorSheet, false, false, TaskbarError, 400, false},
          {0, 0, -1, ErrorSheet, false, true, TaskbarNoProgress, 0, false}}},
        {"failure seen at once: no red, no flash",
         {{1, 1600, -1, NoSheet, false, true, TaskbarNormal, 400, false},
          {0, 0, -1, ErrorSheet, true, true, TaskbarNoProgress, 0, false}}},
        {"failure, then its sheet gone without the window in front",
         {{1, 800, -1, NoSheet, false, false, TaskbarNormal, 200, false},
          {0, 0, -1, ErrorSheet, true, false, TaskbarError, 200, true},
          {0, 0, -1, NoSheet, false, false, TaskbarNoProgress, 0, false}}},
        {"a retry after a failure shows progress again",
         {{1, 800, -1, NoSheet, false, false, TaskbarNormal, 200, false},
          {0, 0, -1, ErrorSheet, true, false, TaskbarError, 200, true},
          {1, 0, -1, NoSheet, false, false, TaskbarNormal, 0, false}}},
        {"a cancel: nothing left and no flash, even while away",
         {{1, 2000, -1, NoSheet, false, true, TaskbarNormal, 500, false},
          {0, 0, -1, NoSheet, true, false, TaskbarNoProgress, 0, false}}},
        {"an error sheet that no install opened leaves the button alone",
         {{0, 0, -1, ErrorSheet, false, false, TaskbarNoProgress, 0, false}}},
    };
    for (const Scenario& scenario : scenarios) {
        app = AppState{};
        InstallJob job;
        job.totalBytes = 4000;
        job.writeTotalBytes = 4000;
        job.phase = InstallWriting;
        TaskbarTrack track;
        int index = 0;
        for (const Step& s : scenario.steps) {
            app.installPhase = s.phase;
            app.installJob = s.phase == 1 ? &job : nullptr;
            job.bytesDone = s.bytesDone;
            app.completionTime = s.completionTime;
            app.activeSheet = s.sheet;
            const TaskbarStep step = nextTaskbarStep(track, s.ended, s.inFront);
            SCOPED_TRACE(std::string(scenario.name) + ", step " + std::to_string(index++));
            EXPECT_EQ(step.look.state, s.state);
            if (s.state != TaskbarNoProgress) EXPECT_EQ(step.look.permille, s.permille);
            EXPECT_EQ(step.flash, s.flash);
        }
    }
}

}  // namespace
