// The figure of the progress screens: real where known, simulated where not, monotonic, and
// 100 only at the real end of a stage.

#include "ui/stage_progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Step = std::function<void(StageProgress&)>;

Step real(qint64 done, qint64 total) {
    return [=](StageProgress& p) { p.real({done, total}); };
}
Step simulate(double increment, int times = 1) {
    return [=](StageProgress& p) {
        for (int i = 0; i < times; ++i)
            p.simulate(increment);
    };
}
Step finish() {
    return [](StageProgress& p) { p.finish(); };
}

struct Case {
    std::string name;
    StageProgress::Stage stage;
    std::vector<std::pair<Step, int>> steps;  // each step and the figure shown after it
};

TEST(StageProgressTest, FollowsRealFiguresAndSimulatesOnlyWhereNoneIsKnown) {
    using S = StageProgress::Stage;
    const Case cases[] = {
        {"download with an announced length",
         S::download,
         {{real(1, 4), 25},
          {simulate(5, 3), 25},  // the transfer speaks for itself
          {real(3, 4), 75},
          {real(2, 4), 75},  // never back
          {real(4, 4), 99},  // complete, but the stage has not ended
          {finish(), 100}}},
        {"download of unknown length",
         S::download,
         {{real(500, 0), 0}, {simulate(5, 3), 15}, {simulate(5, 30), 99}, {finish(), 100}}},
        {"installation",
         S::install,
         {{simulate(0.5, 3), 1},  // before the first block (the legacy mode change)
          {real(1, 120), 1},
          {real(60, 120), 45},
          {simulate(0.5, 10), 45},
          {real(120, 120), 90},  // the last block: apply, restart and checks follow
          {simulate(0.5, 3), 91},
          {simulate(1, 50), 99},
          {finish(), 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageProgress progress(c.stage);
        EXPECT_EQ(progress.shown(), 0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i].first(progress);
            EXPECT_EQ(progress.shown(), c.steps[i].second) << "after step " << i;
        }
    }
}

}  // namespace
