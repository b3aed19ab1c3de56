// The simulation run on a fake clock: the worker's waits drive the timer's ticks back to back on
// the test's own thread, so every run is deterministic.

#include "kerfpilot/cutting/simulationrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/support/tempappfolder.h"

namespace {

// One wait of the worker, as the axes stood when it began.
struct Move {
    // Each field is copied under SimLock when a wait begins: the awaited axis, the gripper's
    // target, the carried flag and the current group.
    RunEvent Axis;
    double GripperTarget;
    int Carried;
    int Group;
};

// Every group is 600 mm in cut length; only the feed, the trim and the main cuts vary.
CuttingGroup Group(double feed, double trim, std::vector<CutItem> cuts) {
    CuttingGroup group;
    group.feedLength = feed;
    group.cutLength = 600.0;
    group.trim = trim;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        group.mainCuts[i] = cuts[i];
    }
    group.mainCutCount = static_cast<int>(cuts.size());
    return group;
}

class SimulationRunTest : public ::testing::Test {
protected:
    SimulationRunTest() {
        // Each worker wait ticks the timer on this same thread until the axis arrives, so RunLoad
        // returns only when the load is over and the test needs no second thread.
        run_.SetAxisWait([this](RunEvent axis) { return TickUntilArrived(axis); });
        SetGroups({Group(500, 5, {{0, 2, 100}}), Group(400, 5, {{0, 1, 200}}),
                   Group(300, 5, {{0, 1, 100}})});
    }

    void SetGroups(std::vector<CuttingGroup> groups) {
        job_.groups = std::move(groups);
        job_.groupCount = static_cast<int>(job_.groups.size());
        // Every group after the first counts as continuous, and each group gets the same size
        // text.
        job_.continuousCount = job_.groupCount - 1;
        job_.sizeTexts.assign(job_.groups.size(), "SIZE: 600.00,100.00");
    }

    bool TickUntilArrived(RunEvent axis) {
        {
            const std::lock_guard lock(run_.SimLock());
            moves_.push_back({axis, run_.Axes().Target[Gripper], run_.Progress().carried,
                              run_.Progress().currentGroup});
        }
        // The move is recorded first, so stopAtWait_ = 3 stops during the third wait and leaves
        // moves_ with three entries.
        if (stopAtWait_ == std::ssize(moves_)) {
            run_.Stop();
        }
        RunEvents& events = run_.Events();
        for (int ticks = 0; !events.IsSet(axis) && !events.IsSet(RunEvent::Stop); ++ticks) {
            // Calling Stop sets the Stop event, which ends the loop rather than ticking forever.
            if (ticks > 100000) {
                ADD_FAILURE() << "the axis never arrives";
                run_.Stop();
            }
            run_.Tick(speed_, true);
        }
        return events.WaitForAxis(axis);
    }

    bool Begin() { return run_.BeginLoad(start_, Labels()); }

    SimulationLabels Labels() {
        SimulationLabels labels;
        labels.Settings.PrintMode = printMode_;
        labels.ProgramFolder = folder_.Path();
        labels.PatternName = "P1";
        return labels;
    }

    int CountOf(RunEvent axis) const {
        return static_cast<int>(std::count_if(moves_.begin(), moves_.end(),
                                              [axis](const Move& m) { return m.Axis == axis; }));
    }

    // The groups in the order the worker began them.
    std::vector<int> GroupsPlayed() const {
        // A new entry starts with the first move and then with each gripper wait whose group
        // differs from the last one recorded.
        std::vector<int> groups;
        for (const Move& m : moves_) {
            if (groups.empty() || (m.Axis == RunEvent::Gripper && m.Group != groups.back())) {
                groups.push_back(m.Group);
            }
        }
        return groups;
    }

    TempAppFolder folder_;
    CuttingJob job_;
    std::vector<int> sent_;
    std::vector<int> repeatsShown_;
    std::vector<int> posted_;
    int nextPatterns_ = 0;
    // run_ is declared after job_ and the vectors its callbacks fill, so they are built before it.
    // The first callback also records RepeatCount at the moment each code is sent.
    SimulationRun run_{
        job_,
        {[this](int code) {
             sent_.push_back(code);
             repeatsShown_.push_back(run_.RepeatCount);
         },
         [this](int code) { posted_.push_back(code); }, [this] { ++nextPatterns_; }}};
    AxisSlots start_;
    std::vector<Move> moves_;
    // The gripper advances 0.02 per unit of speed per tick, so 11 moves it 0.22.
    int speed_ = 11;
    int stopAtWait_ = -1;
    int printMode_ = PrintSettings::kNoLabels;
};

TEST_F(SimulationRunTest, ATrimAbove0001MakesAStroke) {
    // 0.001 is the limit: a trim of 0.0011 adds a forward and a return stroke, while 0.001 adds
    // none.
    for (const double trim : {0.001, 0.0011}) {
        SetGroups({Group(500, trim, {{0, 1, 100}})});
        moves_.clear();
        job_.remainingSheets = 1;
        ASSERT_TRUE(Begin());
        run_.RunLoad();
        // The cut and the push-through stroke, plus one for the trim.
        EXPECT_EQ(CountOf(RunEvent::SawForward), trim > 0.001 ? 3 : 2) << trim;
        EXPECT_EQ(CountOf(RunEvent::SawReturn), trim > 0.001 ? 2 : 1) << trim;
    }
}

TEST_F(SimulationRunTest, AGripperCloseToTheSawBacksOffForTheReturnStroke) {
    for (const double lastCut : {70.0, 50.0}) {  // the gripper ends at 0.03 and 0.05
        SetGroups({Group(100, 0, {{0, 1, lastCut}})});
        moves_.clear();
        job_.remainingSheets = 1;
        ASSERT_TRUE(Begin());
        run_.RunLoad();
        // The push, the cut with its stroke, [the back-off], the return, [the way back], the
        // push-through with its stroke, the last move home.
        std::vector<RunEvent> axes;
        for (const Move& m : moves_) {
            axes.push_back(m.Axis);
        }
        const bool backsOff = lastCut == 70.0;
        // Only at 0.03 does the gripper back off to 0.24 before the saw returns, carrying nothing.
        // It then returns to 0.03 and carries the board again, which adds two gripper waits.
        EXPECT_EQ(CountOf(RunEvent::Gripper), backsOff ? 6 : 4) << lastCut;
        if (backsOff) {
            ASSERT_EQ(axes[3], RunEvent::Gripper);
            EXPECT_NEAR(moves_[3].GripperTarget, 0.24, 1e-9);
            EXPECT_EQ(moves_[4].Axis, RunEvent::SawReturn);
            EXPECT_EQ(moves_[4].Carried, 0);
            EXPECT_NEAR(moves_[5].GripperTarget, 0.03, 1e-9);
            EXPECT_EQ(moves_[6].Carried, 1);
        } else {
            EXPECT_EQ(axes[3], RunEvent::SawReturn);
            EXPECT_EQ(moves_[3].Carried, 1);
        }
    }
}

TEST_F(SimulationRunTest, TheRepeatCountPlaysTheRangeAgainInTheFirstLoadOnly) {
    run_.RepeatCount = 3;
    job_.totalSheets = job_.remainingSheets = 2;
    job_.sheetsPerLoad = 1;
    ASSERT_TRUE(Begin());
    run_.RunLoad();
    // Three repeats play all three groups three times in the first load. The repeat count shown
    // falls from 3 to 1 as the codes go out, and one kNextLoad is posted for the remaining sheet.
    EXPECT_EQ(GroupsPlayed(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(sent_, (std::vector<int>{0, 2, 0, 2, 0}));
    EXPECT_EQ(repeatsShown_, (std::vector<int>{3, 2, 2, 1, 1}));
    EXPECT_EQ(posted_, std::vector<int>{SimulationRun::kNextLoad});

    moves_.clear();
    // The second load plays the groups once, and as no sheets remain the run ends.
    ASSERT_TRUE(run_.BeginNextLoad(start_, Labels()));
    run_.RunLoad();
    EXPECT_EQ(GroupsPlayed(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(run_.Running());
}

TEST_F(SimulationRunTest, FiveSheetsByTwoMakeThreeLoadsThenTheNextPatternIfAsked) {
    printMode_ = PrintSettings::kLabelTextFiles;
    job_.totalSheets = job_.remainingSheets = 5;
    job_.sheetsPerLoad = 2;
    for (const int continuation : {0, 1}) {
        job_.remainingSheets = 5;
        posted_.clear();
        run_.ContinueWithRemaining = continuation;
        std::vector<int> sheetsBefore;
        ASSERT_TRUE(Begin());
        do {
            sheetsBefore.push_back(job_.remainingSheets);
            run_.RunLoad();
            EXPECT_EQ(run_.Progress().groupCount, 3);
        } while (run_.BeginNextLoad(start_, Labels()));
        // Five sheets at two per load leave 5, 3 and 1 before each load. A kNextLoad is posted
        // between loads only, and the next pattern is asked for only when ContinueWithRemaining is
        // set.
        EXPECT_EQ(sheetsBefore, (std::vector<int>{5, 3, 1}));
        EXPECT_EQ(posted_.size(), 2u);
        EXPECT_EQ(job_.remainingSheets, 0);
        EXPECT_EQ(nextPatterns_, continuation);
    }
    // One block of rows per load and run in each group's label file.
    const std::string rows = ReadFileBytes(folder_.Path() / "QLprint" / "P1_Prn2.txt");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 8 + 6 * 2);
}

TEST_F(SimulationRunTest, AStopDuringAWaitEndsTheLoadAtOnce) {
    printMode_ = PrintSettings::kLabelTextFiles;
    job_.remainingSheets = 4;
    run_.ContinueWithRemaining = 1;
    stopAtWait_ = 3;
    ASSERT_TRUE(Begin());
    run_.RunLoad();
    // The stop stops the worker at its third wait. It clears ContinueWithRemaining, posts nothing
    // and leaves the remaining sheets as they were.
    EXPECT_EQ(moves_.size(), 3u);
    EXPECT_FALSE(run_.Running());
    EXPECT_EQ(run_.ContinueWithRemaining, 0);
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(nextPatterns_, 0);
    EXPECT_EQ(job_.remainingSheets, 4);
    // Only the first group's labels went out.
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "QLprint" / "P1_Prn1.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "QLprint" / "P1_Prn2.txt"));
}

TEST_F(SimulationRunTest, AStopBetweenLoadsStartsNothing) {
    job_.remainingSheets = 4;
    ASSERT_TRUE(Begin());
    run_.RunLoad();
    ASSERT_EQ(posted_, std::vector<int>{SimulationRun::kNextLoad});
    // A stop between loads makes BeginNextLoad refuse; Begin still starts a fresh run from the
    // first group.
    run_.Stop();
    EXPECT_FALSE(run_.BeginNextLoad(start_, Labels()));
    EXPECT_FALSE(run_.Running());
    // A new start runs clean.
    moves_.clear();
    ASSERT_TRUE(Begin());
    run_.RunLoad();
    EXPECT_EQ(GroupsPlayed(), (std::vector<int>{0, 1, 2}));
}

// The worker on its own thread, waiting on the real events while this thread is the timer.
TEST_F(SimulationRunTest, OnTwoThreadsNoArrivalIsLost) {
    run_.SetAxisWait([this](RunEvent axis) { return run_.Events().WaitForAxis(axis); });
    job_.remainingSheets = 1;
    ASSERT_TRUE(Begin());
    std::thread worker([this] { run_.RunLoad(); });
    // This thread ticks until Running turns false; the worker's real waits must catch every
    // arrival these ticks signal.
    while (run_.Running()) {
        run_.Tick(speed_, true);
    }
    worker.join();
    EXPECT_EQ(run_.Progress().currentGroup, 2);
    EXPECT_EQ(sent_, std::vector<int>{SimulationRun::kReadControls});
    EXPECT_EQ(job_.remainingSheets, 0);
}

TEST_F(SimulationRunTest, AStopWakesAWorkerWaitingOnTheRealEvents) {
    run_.SetAxisWait([this](RunEvent axis) { return run_.Events().WaitForAxis(axis); });
    job_.remainingSheets = 4;
    ASSERT_TRUE(Begin());
    std::thread worker([this] { run_.RunLoad(); });
    // Until the worker waits for its first push; no tick ever moves it.
    for (bool waiting = false; !waiting; std::this_thread::yield()) {
        const std::lock_guard lock(run_.SimLock());
        waiting = run_.Progress().motion != 0;
    }
    run_.Stop();
    worker.join();
    EXPECT_FALSE(run_.Running());
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(job_.remainingSheets, 4);
}

TEST_F(SimulationRunTest, ACurrentGroupOutsideTheJobStartsNothing) {
    // Group indices outside 0 to 2 are refused before anything runs.
    for (const int group : {-1, 3}) {
        job_.currentGroup = group;
        EXPECT_FALSE(Begin()) << group;
        EXPECT_FALSE(run_.Running());
    }
}

TEST_F(SimulationRunTest, TheGripperStepsBySpeedAndArrivesWithinTheToleranceUnseen) {
    ASSERT_TRUE(Begin());
    const auto place = [this](double current, double target) {
        const std::lock_guard lock(run_.SimLock());
        run_.Axes().Current[Gripper] = current;
        run_.Axes().Target[Gripper] = target;
        run_.Progress().motion = CutProgress::kGripperMoving;
        run_.Progress().carried = 1;
        run_.Events().Reset(RunEvent::Gripper);
    };
    place(0.0, 1.0);
    EXPECT_TRUE(run_.Tick(1, true).Render);
    EXPECT_NEAR(run_.Axes().Current[Gripper], 0.02, 1e-12);
    EXPECT_TRUE(run_.Tick(11, true).Render);
    EXPECT_NEAR(run_.Axes().Current[Gripper], 0.24, 1e-12);
    // While carried is set, the table stack moves with the gripper.
    EXPECT_NEAR(run_.Axes().Current[TableStack], 0.24, 1e-12);  // carried with the gripper
    EXPECT_FALSE(run_.Events().IsSet(RunEvent::Gripper));

    // A distance of 0.00005 is within tolerance: the gripper snaps to its target, signals arrival,
    // clears motion and asks for no render.
    place(0.5, 0.50005);
    const TickOutcome arrival = run_.Tick(6, true);
    EXPECT_FALSE(arrival.Render);
    EXPECT_EQ(run_.Axes().Current[Gripper], 0.50005);
    EXPECT_TRUE(run_.Events().IsSet(RunEvent::Gripper));
    EXPECT_EQ(run_.Progress().motion, 0u);
}

TEST_F(SimulationRunTest, ATickWithoutAnOpenPatternEndsTheRunWhole) {
    run_.ContinueWithRemaining = 1;
    ASSERT_TRUE(Begin());
    // Ticking with false ends the whole run: it returns StopTimer, sets Stop and clears
    // ContinueWithRemaining.
    EXPECT_TRUE(run_.Tick(6, false).StopTimer);
    EXPECT_FALSE(run_.Running());
    EXPECT_TRUE(run_.Events().IsSet(RunEvent::Stop));
    EXPECT_EQ(run_.ContinueWithRemaining, 0);
}

}  // namespace
