// What a run's label output leaves on the fault line: labels that did not come out until the
// next ones do, labels a stopped queue holds until the scheduler shows their jobs ended, each
// run's conditions under its own key.

#include "kerfpilot/cutting/labelconditions.h"

#include <gtest/gtest.h>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/cutting/loadlabels.h"

namespace {

using printer::PrintJob;
using Fate = PrintJob::Fate;

constexpr const char* kLoad1 = "P1 第1组 第1-2块板 100";
constexpr const char* kLoad2 = "P1 第2组 第1-2块板 101";

std::string Line(const char* notice) {
    return std::string(kFaultLinePrefix) + notice;
}

TEST(LabelConditions, LabelsThatDidNotComeOutStandUntilTheNextOnesDo) {
    StationStatus status;
    LabelConditions simulation(status, kSimulationLabelsKey);
    const struct {
        int printed;
        std::int32_t mode;
        std::string line;
    } steps[] = {
        {kLabelsNotOut, PrintSettings::kLabelPrinter, Line(kLabelsNotPrintedNotice)},
        {0, PrintSettings::kLabelPrinter, Line(kLabelsNotPrintedNotice)},  // nothing was due
        {1, PrintSettings::kLabelPrinter, kNoFaultLine},
        {kLabelsNotOut, PrintSettings::kLabelTextFiles, Line(kLabelsNotWrittenNotice)},
        {1, PrintSettings::kLabelTextFiles, kNoFaultLine},
    };
    for (const auto& step : steps) {
        simulation.Printed(step.printed, step.mode, kLoad1);
        EXPECT_EQ(status.FaultLine(), step.line) << step.printed << " " << step.mode;
    }
}

TEST(LabelConditions, HeldLabelsStandUntilTheSchedulerShowsTheirJobsEnded) {
    StationStatus status;
    LabelConditions simulation(status, kSimulationLabelsKey);
    simulation.Printed(kLabelsNotOut, PrintSettings::kLabelPrinter, kLoad1);
    simulation.Printed(kLabelsHeld, PrintSettings::kLabelPrinter, kLoad1);
    simulation.Printed(kLabelsHeld, PrintSettings::kLabelPrinter, kLoad2);
    EXPECT_EQ(status.FaultLine(), Line(kLabelsHeldNotice)) << "held labels count as out";
    ASSERT_EQ(simulation.HeldLoads().size(), 2u);

    const std::string first = std::string(kLoad1) + " 1/2";
    const std::string second = std::string(kLoad1) + " 2/2";
    const std::string other = std::string(kLoad2) + " 1/1";
    // One job of each load still waits.
    EXPECT_EQ(simulation.Settle(
                  {{first, Fate::Printed}, {second, Fate::Waiting}, {other, Fate::Waiting}}),
              0);
    EXPECT_EQ(simulation.HeldLoads().size(), 2u);
    EXPECT_EQ(status.FaultLine(), Line(kLabelsHeldNotice));
    // The first load is out; a job of another load whose title merely begins alike is not its.
    EXPECT_EQ(simulation.Settle({{first, Fate::Printed},
                                 {second, Fate::Printed},
                                 {std::string(kLoad1) + "0 1/1", Fate::Waiting},
                                 {other, Fate::Waiting}}),
              0);
    EXPECT_EQ(simulation.HeldLoads(), std::vector<std::string>{kLoad2});
    EXPECT_EQ(status.FaultLine(), Line(kLabelsHeldNotice));
    // The last held job was cancelled: the queue holds nothing, but that label did not come out.
    EXPECT_EQ(simulation.Settle({{other, Fate::NotPrinted}}), 1);
    EXPECT_TRUE(simulation.HeldLoads().empty());
    EXPECT_EQ(status.FaultLine(), Line(kLabelsNotPrintedNotice));
}

TEST(LabelConditions, LabelsComingOutWithoutWaitingEndTheHold) {
    StationStatus status;
    LabelConditions simulation(status, kSimulationLabelsKey);
    simulation.Printed(kLabelsHeld, PrintSettings::kLabelPrinter, kLoad1);
    simulation.Printed(1, PrintSettings::kLabelPrinter, kLoad2);
    EXPECT_TRUE(simulation.HeldLoads().empty());
    EXPECT_EQ(status.FaultLine(), kNoFaultLine);
}

// The simulation's labels coming out do not clear what the cutting run's owed labels raised.
TEST(LabelConditions, EachRunClearsOnlyItsOwn) {
    StationStatus status;
    LabelConditions(status).ShowOwed(PrintSettings::kLabelPrinter);
    LabelConditions simulation(status, kSimulationLabelsKey);
    simulation.Printed(kLabelsNotOut, PrintSettings::kLabelPrinter, kLoad1);
    simulation.Printed(1, PrintSettings::kLabelPrinter, kLoad2);
    EXPECT_EQ(status.FaultLine(), Line(kLabelsNotPrintedNotice));
    EXPECT_TRUE(status.IsRaised({StatusCause::LabelsOwed, {}}));
}

}  // namespace
