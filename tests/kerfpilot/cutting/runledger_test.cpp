// The run's ledger through a run's events: the position file after each, what a load's end counts
// off, the labels owed, and a position that cannot be written; what the PLC shows after a lost
// link, a power cut or an earlier start, and the run it leaves.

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
    next.InterruptedRequestPaid();
    EXPECT_FALSE(next.InterruptedGroupInPlc());
}

// The position names the label request served until a group goes to the PLC, which takes one only
// after the request's clear: a request standing after a restart is then the one served, whatever
// the moment of the kill. Labels still owed are no request served.
TEST_F(RunLedgerTest, ThePositionNamesTheRequestServedUntilAGroupGoesToThePlc) {
    struct Step {
        const char* event;
        std::function<void()> apply;
        int lastCut;
        int servedRequest;
    };
    const fs::path p = pattern;
    RunLedger::Saved saved;
    const std::vector<Step> steps = {
        {"the download starts", [&] { ledger.StartRun(p, job); }, -1, -1},
        {"group 1's labels owed",
         [&] {
             ledger.RequestServed(0);
             ledger.Owe({p, 6, 2, 3, 0, 2, 0});
             ledger.Save(*ledger.Owed());
         },
         0, -1},
        {"they are out", [&] { ledger.GroupDone(p, job, 0, &saved); }, 0, 0},
        {"group 2 goes to the PLC", [&] { ledger.GroupHandedOver(); }, 0, -1},
        {"its request served",
         [&] {
             ledger.RequestServed(1);
             ledger.GroupDone(p, job, 1, &saved);
         },
         1, 1},
        {"group 3, the load's last, goes", [&] { ledger.GroupHandedOver(); }, 1, -1},
        {"its request served: the load counted off",
         [&] {
             ledger.SetLoadEndInPlc(true);
             ledger.RequestServed(2);
             ASSERT_TRUE(ledger.GroupDone(p, job, 2, &saved));
             ledger.NextLoad(p, job);
         },
         -1, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        step.apply();
        ASSERT_TRUE(Kept());
        EXPECT_EQ(Kept()->LastGroupCut, step.lastCut);
        EXPECT_EQ(Kept()->ServedRequest, step.servedRequest);
    }

    // Killed there: the next start takes the request standing for the one served and names it
    // until its own first group goes.
    RunLedger next{[this] { return folder.Path(); }};
    next.ReadInterrupted();
    ASSERT_TRUE(next.InterruptedRequestServed());
    next.ServedRequestStillStanding();
    EXPECT_FALSE(next.InterruptedGroupInPlc());
    next.StartRun(p, job);
    EXPECT_EQ(Kept()->ServedRequest, 2);
    next.GroupHandedOver();
    EXPECT_EQ(Kept()->ServedRequest, -1);
    EXPECT_EQ(Kept()->RemainingSheets, 4);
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

// The PLC lost its memory with the group it had in hand: the run goes on with the first group the
// saw has not cut.
TEST_F(RunLedgerTest, APlcPowerCutGoesOnWithTheFirstGroupNotCut) {
    struct Case {
        const char* run;
        bool started;
        RunPosition kept;
        int groupUnderSaw;
        int goOnWith;
    };
    const fs::path other = folder.WriteFile("NCData/P2.ncp", "pattern");
    const std::vector<Case> cases = {
        {"group 1 cut, group 3 sent last", true, {pattern, 6, 2, 3, 0, 2, 0}, 2, 1},
        {"no group cut yet", true, {pattern, 6, 2, 3, 0, 2, -1}, 1, 0},
        {"the load's last group cut, its labels owed",
         true,
         {pattern, 6, 2, 3, 0, 2, 2, true},
         2,
         0},
        {"the position another pattern's: the job stays", true, {other, 6, 2, 3, 0, 2, 0}, 2, 2},
        {"no position kept: the group under the saw", false, {pattern, 6, 2, 3, 0, 2, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        RunLedger run{[this] { return folder.Path(); }};
        CuttingJob sent = job;
        sent.currentGroup = 2;
        if (c.started) {
            run.StartRun(pattern, sent);
            run.Save(c.kept);
        }
        run.GoOnAfterPlcLostRun(pattern, sent, c.groupUnderSaw);
        EXPECT_EQ(sent.currentGroup, c.goOnWith);
    }
}

// The run an earlier start left, the PLC still holding the request for its cut group's labels:
// served only once that run's pattern is taken, and only as one of the job's runs.
TEST_F(RunLedgerTest, TheInterruptedRunsRequestIsPaidOnlyForItsOwnJob) {
    struct Case {
        const char* taken;
        fs::path pattern;
        std::int32_t remainingSheets;
        bool paid;
        bool groupStillInPlc;
        int currentGroup;
    };
    const fs::path other = folder.WriteFile("NCData/P2.ncp", "pattern");
    const std::vector<Case> cases = {
        {"another pattern: the request waits", other, 6, false, true, 0},
        {"its pattern, other sheets: the request is the job's own", pattern, 4, false, false, 0},
        {"its pattern and run: its group's labels owed", pattern, 6, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        ledger.StartRun(pattern, job);
        ledger.Save({pattern, 6, 2, 3, 0, 2, 1});
        RunLedger next{[this] { return folder.Path(); }};
        next.ReadInterrupted();
        CuttingJob taken = RunOverGroups(3, c.remainingSheets);
        EXPECT_EQ(next.InterruptedRequestToPay(c.pattern, taken), c.paid);
        EXPECT_EQ(next.InterruptedGroupInPlc(), c.groupStillInPlc);
        EXPECT_EQ(taken.currentGroup, c.currentGroup);
    }
}

// Its labels out, the earlier run is what the file says from then on, and the PLC holds its
// group no more.
TEST_F(RunLedgerTest, APaidInterruptedRequestLeavesTheRunAsTheFileSays) {
    ledger.StartRun(pattern, job);
    ledger.Save({pattern, 6, 2, 3, 0, 2, 1});
    RunLedger next{[this] { return folder.Path(); }};
    next.ReadInterrupted();
    next.KeepPositions();
    next.Save({pattern, 6, 2, 3, 0, 2, 2, true});
    next.InterruptedRequestPaid();
    EXPECT_FALSE(next.InterruptedGroupInPlc());
    EXPECT_EQ(next.Interrupted(), (RunPosition{pattern, 6, 2, 3, 0, 2, 2, true}));
}

// Labels still owed, paid at a download, end the earlier start's run; the PLC's label request,
// where it holds one, was theirs.
TEST_F(RunLedgerTest, LabelsStillOwedPaidAtADownloadEndTheEarlierRun) {
    for (const bool plcAsksForLabels : {false, true}) {
        SCOPED_TRACE(plcAsksForLabels ? "the PLC asks for labels" : "no label request");
        ledger.StartRun(pattern, job);
        RunLedger next{[this] { return folder.Path(); }};
        next.ReadInterrupted();
        next.StillOwedPaid(plcAsksForLabels);
        EXPECT_EQ(next.Interrupted(), std::nullopt);
        next.SetInterrupted(RunPosition{pattern, 6, 2, 3, 0, 2, 1});
        EXPECT_EQ(next.InterruptedGroupInPlc(), !plcAsksForLabels);
    }
}

// At a download the earlier start's run goes on where it stopped when it is the job's; one that is
// not is proposed no more, nor one whose pattern or plan had its cutting information cleared.
TEST_F(RunLedgerTest, TheInterruptedRunResumesOnlyTheJobItBelongsTo) {
    const fs::path other = folder.WriteFile("NCData/P2.ncp", "pattern");
    const RunPosition run{pattern, 6, 2, 3, 0, 2, 0};
    struct Case {
        const char* download;
        std::function<std::optional<RunPosition>(CuttingJob&)> apply;
        std::optional<RunPosition> resumed;
        bool stillProposed;
        int currentGroup;
    };
    const std::vector<Case> cases = {
        {"another pattern's download",
         [&](CuttingJob& j) { return ledger.ResumeInterrupted(other, j); }, std::nullopt, true, 0},
        {"its pattern with other sheets",
         [&](CuttingJob& j) {
             j.remainingSheets = 4;
             return ledger.ResumeInterrupted(pattern, j);
         },
         std::nullopt, false, 0},
        {"its pattern and run", [&](CuttingJob& j) { return ledger.ResumeInterrupted(pattern, j); },
         run, true, 1},
        {"its plan cleared",
         [&](CuttingJob& j) {
             EXPECT_TRUE(ledger.Forget({pattern.parent_path()}, pattern));
             return ledger.ResumeInterrupted(pattern, j);
         },
         std::nullopt, false, 0},
        {"another plan cleared",
         [&](CuttingJob& j) {
             EXPECT_FALSE(ledger.Forget({folder.Path() / "NCData" / "PLAN9"}, pattern));
             return ledger.ResumeInterrupted(pattern, j);
         },
         run, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.download);
        ledger.SetInterrupted(run);
        CuttingJob taken = job;
        EXPECT_EQ(c.apply(taken), c.resumed);
        EXPECT_EQ(ledger.Interrupted().has_value(), c.stillProposed);
        EXPECT_EQ(taken.currentGroup, c.currentGroup);
    }
}

// Owed labels come out once: again only where neither their text file nor the mode says them out.
TEST(RunLedgerPayment, OwedLabelsAreMadeAgainOnlyWhereNothingShowsThemOut) {
    using Payment = RunLedger::Payment;
    struct Case {
        const char* owed;
        std::int64_t sizeBefore;
        bool again;
        bool noLabels;
        std::int64_t sizeNow;
        Payment payment;
    };
    const std::vector<Case> cases = {
        {"first time", 120, false, false, 120, Payment::Print},
        {"first time in a mode without labels", -1, false, true, 0, Payment::Print},
        {"again, the mode now without labels", 120, true, true, 120, Payment::GiveUp},
        {"again, their text file grew", 120, true, false, 180, Payment::AlreadyOut},
        {"again, their text file as before", 120, true, false, 120, Payment::PrintAgain},
        {"again, to the printer", -1, true, false, 0, Payment::PrintAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owed);
        RunPosition owed{"P1.ncp", 6, 2, 3, 0, 2, 1, true, c.sizeBefore};
        EXPECT_EQ(RunLedger::HowToPay(owed, c.again, c.noLabels, c.sizeNow), c.payment);
    }
}

// Labels owed from another print mode take what their position does not say as they stand now;
// paid for the load's last group, they count the load off.
TEST_F(RunLedgerTest, OwedLabelsTakeWhatTheirRunDoesNotSayAndCountTheirLoadOff) {
    RunPosition now{pattern, 6, 2, 3, 0, 2, 2, true, 80, "P1 3", "LBL-A1"};
    ledger.OweAsRun({pattern, 6, 2, 3, 0, 2, 2, true, -1, "", "LBL-B2"}, now);
    now.LabelPrinter = "LBL-B2";
    EXPECT_EQ(ledger.Owed(), now);
    ledger.OwedLabelsPaid(*ledger.Owed());
    EXPECT_EQ(ledger.SheetsLeftAfterGroup(job), 4);
    ledger.OwedLabelsPaid({pattern, 6, 2, 3, 0, 2, 1, true});
    EXPECT_EQ(ledger.SheetsLeftAfterGroup(job), 6);
}

}  // namespace
