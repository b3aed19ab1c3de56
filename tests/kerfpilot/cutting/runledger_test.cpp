// The run's ledger through a run's events: the position file after each, what a load's end counts
// off, the labels owed, and a position that cannot be written.

#include "kerfpilot/cutting/runledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/kerfpilot/cutting/runjob.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

class RunLedgerTest : public ::testing::Test {
protected:
    std::optional<RunPosition> Kept() const { return ReadRunPosition(ledger.File()); }

    TempAppFolder folder;
    RunLedger ledger{[this] { return folder.Path(); }};
    CuttingJob job = RunOverGroups(3, 6);  // 6 of 10 sheets left
    fs::path pattern = folder.WriteFile("NCData/P1.ncp", "pattern");
};

// What the PLC showed, event by event, and the position the file holds after it.
TEST_F(RunLedgerTest, EachEventOfARunLeavesThePositionOfWhatTheSawHasCut) {
    struct Step {
        const char* event;
        std::function<void()> apply;
        RunPosition kept;
        std::int32_t remaining;
    };
    const fs::path p = pattern;
    const std::vector<Step> steps = {
        {"the download starts at group 1",
         [&] { ledger.StartRun(p, job); },
         {p, 6, 2, 3, 0, 2, -1},
         6},
        {"the PLC cut group 1, its labels owed",
         [&] {
             ledger.Owe({p, 6, 2, 3, 0, 2, 0});
             EXPECT_TRUE(ledger.Owes(p, 0));
             ledger.Save(*ledger.Owed());
         },
         {p, 6, 2, 3, 0, 2, 0, true},
         6},
        {"its labels out",
         [&] {
             RunLedger::Saved saved;
             ledger.LabelsOut();
             EXPECT_FALSE(ledger.GroupDone(p, job, 0, &saved));
         },
         {p, 6, 2, 3, 0, 2, 0},
         6},
        {"group 2 cut",
         [&] {
             RunLedger::Saved saved;
             EXPECT_FALSE(ledger.GroupDone(p, job, 1, &saved));
         },
         {p, 6, 2, 3, 0, 2, 1},
         6},
        {"the load's last group in the PLC and cut: the load counted off, then the next load",
         [&] {
             ledger.SetLoadEndInPlc(true);
             EXPECT_EQ(ledger.SheetsLeftAfterGroup(job), 4);
             RunLedger::Saved saved;
             EXPECT_TRUE(ledger.GroupDone(p, job, 2, &saved));
             EXPECT_EQ(ledger.SheetsLeftAfterGroup(job), 4);  // the next load's end not in yet
             ledger.NextLoad(p, job);
         },
         {p, 4, 2, 3, 0, 2, -1},
         4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        step.apply();
        EXPECT_EQ(Kept(), step.kept);
        EXPECT_EQ(job.remainingSheets, step.remaining);
    }
}

// Positions of a pattern not started are not written; the run's printer goes with every one.
TEST_F(RunLedgerTest, OnlyAStartedRunKeepsItsPositionWithItsPrinter) {
    EXPECT_EQ(ledger.Save({pattern, 6, 2, 3, 0, 2, 0}), RunLedger::Saved::NotKept);
    EXPECT_EQ(Kept(), std::nullopt);
    ledger.SetRunPrinter("LBL-A1");
    EXPECT_EQ(ledger.StartRun(pattern, job), RunLedger::Saved::Yes);
    EXPECT_EQ(Kept()->LabelPrinter, "LBL-A1");
    ledger.PatternTaken();
    EXPECT_EQ(ledger.Save({pattern, 6, 2, 3, 0, 2, 0}), RunLedger::Saved::NotKept);
}

// The next start reads the run this one left, its printer with it; the PLC may hold its group
// until the run is served.
TEST_F(RunLedgerTest, AnotherStartFindsTheInterruptedRunAndItsPrinter) {
    ledger.SetRunPrinter("LBL-A1");
    ledger.StartRun(pattern, job);
    RunLedger next{[this] { return folder.Path(); }};
    next.ReadInterrupted();
    ASSERT_TRUE(next.Interrupted());
    EXPECT_EQ(next.Interrupted()->Pattern, pattern);
    EXPECT_EQ(next.RunPrinter(), "LBL-A1");
    EXPECT_TRUE(next.InterruptedGroupInPlc());
    next.InterruptedGroupServed();
    EXPECT_FALSE(next.InterruptedGroupInPlc());
}

// A position that cannot be written is said once a run, and the stale file goes.
TEST_F(RunLedgerTest, APositionThatCannotBeWrittenIsSaidOnceARun) {
    ledger.StartRun(pattern, job);
    const ReadOnlyFolder locked(folder.Path() / "ini");
    const RunPosition position{pattern, 6, 2, 3, 0, 2, 0};
    EXPECT_EQ(ledger.Save(position), RunLedger::Saved::FailedFirst);
    EXPECT_TRUE(ledger.SaveError());
    EXPECT_EQ(ledger.Save(position), RunLedger::Saved::Failed);
    EXPECT_EQ(ledger.StartRun(pattern, job), RunLedger::Saved::FailedFirst);
}

}  // namespace
