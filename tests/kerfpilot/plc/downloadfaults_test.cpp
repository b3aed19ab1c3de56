// A download run against the simulated S7-200 cutting like the saw, with faults brought in at
// several points: every group still reaches the PLC once per load, in order, with its values,
// and its labels are served once.

#include <gtest/gtest.h>

#include <string>

#include "kerfpilot/plc/opcclient.h"
#include "tests/kerfpilot/plc/faultinjection.h"
#include "tests/kerfpilot/plc/plclink.h"

namespace {

constexpr int kGroups = 6;

CuttingGroup NumberedGroup(int n) {
    CuttingGroup group;
    group.feedLength = 100.0 + n;
    group.cutLength = 2440.0;
    group.trim = 12.0;
    group.mainCuts[0] = {0, 2, 300.0 + n};
    group.mainCuts[1] = {0, 1, 150.0};
    group.mainCutCount = 2;
    return group;
}

class DownloadFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(link.Start(), 1);
        for (int n = 0; n < kGroups; ++n) {
            link.Job.groups.push_back(NumberedGroup(n));
        }
        link.Job.groupCount = kGroups;
        link.Job.kerf = 4.0;
        link.Job.continuousCount = kGroups - 1;
        link.ServeLabels();
        link.Plc->SetPlaysDownload(true);
        link.Plc->SetUpdatesPerStroke(2);
        link.Update();
        link.DownloadActive = 1;
        ASSERT_EQ(link.Client.FirstDownload(), 1);
    }

    std::vector<int> GroupsTaken() const {
        std::vector<int> numbers;
        for (const auto& block : link.Plc->TakenGroups()) {
            numbers.push_back(static_cast<int>(block.at(504)) - 100);
        }
        return numbers;
    }

    PlcLink link;
};

TEST_P(DownloadFaults, EveryGroupReachesThePlcOncePerLoad) {
    FaultInjector fault(*link.Plc, GetParam());
    const std::vector<int> run = {0, 1, 2, 3, 4, 5, 0, 1};
    for (int update = 0; update < 400 && link.Plc->TakenGroups().size() < run.size(); ++update) {
        fault.BeforeUpdate();
        link.Update();
    }
    EXPECT_TRUE(fault.Injected());
    EXPECT_EQ(GroupsTaken(), run);
    for (std::size_t i = 0; i < link.Plc->TakenGroups().size(); ++i) {
        opc::GroupBlock expected;
        for (const PlcRealValue& value : GroupPlcValues(link.Job.groups[run[i] % kGroups], 4.0)) {
            expected[value.Address] = value.Value;
        }
        auto taken = link.Plc->TakenGroups()[i];
        for (int address = 476; address <= 592; address += 4) {
            if (!expected.contains(address)) {
                taken.erase(address);  // not part of the group's values
            }
        }
        EXPECT_EQ(taken, expected) << "block " << i;
    }
    // The labels of each group cut, once; the last one taken is still under the saw.
    EXPECT_EQ(link.Labels, std::vector<int>(run.begin(), run.end() - 1));
    EXPECT_EQ(link.DownloadActive, 1);
}

INSTANTIATE_TEST_SUITE_P(, DownloadFaults, ::testing::ValuesIn(AllFaultCases()), FaultCaseName);

}  // namespace
