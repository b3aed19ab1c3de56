// The cutting job's records and operations, the values a group sends to the PLC, and the
// progress record of a run.

#include "kerfpilot/cutting/cuttingjob.h"

#include <gtest/gtest.h>

#include <map>

#include "kerfpilot/cutting/cutprogress.h"

namespace {

// Collects a group's PLC values into a map keyed by address, so the tests can look values up by
// address and can check that no address is sent twice.
std::map<int, float> PlcMap(const CuttingGroup& group, double kerf) {
    std::map<int, float> values;
    for (const PlcRealValue& value : GroupPlcValues(group, kerf)) {
        // If an address repeats, emplace keeps the first value and returns false; the test then
        // fails and names that address.
        EXPECT_TRUE(values.emplace(value.Address, value.Value).second) << value.Address;
    }
    return values;
}

TEST(CuttingJob, NewJobHasNoGroupAndTheDefaultKerf) {
    const CuttingJob job(4.8);
    EXPECT_EQ(job.ready, 0);
    EXPECT_DOUBLE_EQ(job.kerf, 4.8);
    EXPECT_EQ(job.totalSheets, 1);
    EXPECT_EQ(job.remainingSheets, 1);
    EXPECT_EQ(job.sheetsPerLoad, 1);
    EXPECT_EQ(job.groupCount, 0);
    // The job has no groups yet, so no index can point at one, and IsValid reports 0 just as
    // GetCurrentGroup gives null.
    EXPECT_EQ(job.GetCurrentGroup(), nullptr);
    EXPECT_EQ(job.IsValid(), 0);
}

TEST(CuttingJob, GroupsAreTakenOnlyAtIndexesThatHoldOne) {
    CuttingJob job(4.8);
    job.groups.resize(2);
    job.groups[1].boardIndex = 7;
    job.currentGroup = 1;
    ASSERT_NE(job.GetCurrentGroup(), nullptr);
    EXPECT_EQ(job.GetCurrentGroup()->boardIndex, 7);
    EXPECT_EQ(job.IsValid(), 1);
    // With two groups only 0 and 1 are in range: -1 is below it and 2 is the size itself, so both
    // give null, as does any larger index.
    for (int index : {-1, 2, 1000}) {
        job.currentGroup = index;
        EXPECT_EQ(job.GetCurrentGroup(), nullptr) << index;
        EXPECT_EQ(job.IsValid(), 0) << index;
    }
}

TEST(CuttingJob, ArmedFlag) {
    CuttingJob job;
    // SetArmed returns 1 whether it sets or clears the flag.
    EXPECT_EQ(job.SetArmed(1), 1);
    EXPECT_EQ(job.IsArmed(), 1);
    EXPECT_EQ(job.SetArmed(0), 1);
    EXPECT_EQ(job.IsArmed(), 0);
}

TEST(CuttingJob, SequenceSuffixCountsPerName) {
    CuttingJob job;
    EXPECT_EQ(job.NextSequenceSuffix("A"), "001");
    EXPECT_EQ(job.NextSequenceSuffix("A"), "002");
    EXPECT_EQ(job.NextSequenceSuffix("A"), "003");
    EXPECT_EQ(job.NextSequenceSuffix("B"), "001");
    EXPECT_EQ(job.NextSequenceSuffix("a"), "001");  // names compare with their case
    std::string suffix;
    // Calls 1 to 3 of "A" were made above, so the count goes on from 4. The suffix is the count
    // padded to three digits, so call 10 gives "010" and call 100 gives "100".
    for (int call = 4; call <= 100; ++call) {
        suffix = job.NextSequenceSuffix("A");
        if (call == 10) {
            EXPECT_EQ(suffix, "010");
        }
    }
    EXPECT_EQ(suffix, "100");
}

TEST(CuttingGroup, DefaultGroupSendsZerosButItsThickness) {
    const CuttingGroup group;
    EXPECT_DOUBLE_EQ(group.thickness, 20.0);
    EXPECT_EQ(group.mainCutCount, 0);
    const auto values = PlcMap(group, 4.8);
    // There are 5 single values and 10 distance/count pairs, which makes 25 distinct addresses.
    ASSERT_EQ(values.size(), 25u);
    for (const auto& [address, value] : values) {
        EXPECT_FLOAT_EQ(value, address == 508 ? 20.0f : 0.0f) << "VD" << address;
    }
}

TEST(CuttingGroup, PlcValuesOfAGroup) {
    CuttingGroup group;
    group.remnant = 200.4;
    group.cutLength = 2440;
    group.feedLength = 1220;
    group.thickness = 18;
    group.trim = 0.01;  // too small to cut
    group.mainCuts[0] = {WidthCut, 2, 500.0};
    group.mainCuts[1] = {WidthCut, 4, 0.005};  // a distance that pushes nothing
    group.mainCuts[2] = {WidthCut, 0, 300.0};  // no repetitions
    group.mainCuts[3] = {WidthCut, 1, 0.02};
    group.mainCuts[10] = {WidthCut, 1, 100.0};  // beyond what the PLC takes
    group.mainCutCount = 11;
    const auto values = PlcMap(group, 4.8);
    EXPECT_EQ(values.size(), 25u);
    EXPECT_FLOAT_EQ(values.at(476), 200.4f);
    EXPECT_FLOAT_EQ(values.at(500), 2440.0f);
    EXPECT_FLOAT_EQ(values.at(504), 1220.0f);
    EXPECT_FLOAT_EQ(values.at(508), 18.0f);
    EXPECT_FLOAT_EQ(values.at(552), 0.0f);
    // The distance is sent with the kerf added: 500 + 4.8 = 504.8.
    EXPECT_FLOAT_EQ(values.at(512), 504.8f);
    EXPECT_FLOAT_EQ(values.at(556), 2.0f);
    // The distance is zeroed, yet its count of 4 still goes out at 560.
    EXPECT_FLOAT_EQ(values.at(516), 0.0f);
    EXPECT_FLOAT_EQ(values.at(560), 4.0f);
    // A cut with zero repetitions zeroes its distance slot too, even though its distance is 300.
    EXPECT_FLOAT_EQ(values.at(520), 0.0f);
    EXPECT_FLOAT_EQ(values.at(564), 0.0f);
    // Here 0.02 + 4.8 = 4.82, so a distance of 0.02 is kept where 0.005 was dropped.
    EXPECT_FLOAT_EQ(values.at(524), 4.82f);
    // 548 is the tenth distance slot (512 + 9 × 4) and 592 the tenth count slot (556 + 9 × 4). Cut
    // index 10 would be an eleventh cut, so its 100 and 1 show up nowhere.
    EXPECT_FLOAT_EQ(values.at(548), 0.0f);
    EXPECT_FLOAT_EQ(values.at(592), 0.0f);

    group.trim = 0.02;
    // A trim of 0.02 is sent as it is, with no kerf added, unlike the cut distances.
    EXPECT_FLOAT_EQ(PlcMap(group, 4.8).at(552), 0.02f);
}

TEST(CuttingGroup, PlcValuesComeInTheOrderTheDownloadWritesThem) {
    const auto values = GroupPlcValues(CuttingGroup{}, 4.8);
    ASSERT_EQ(values.size(), 25u);
    // The order is cut length, feed length, thickness, remnant and trim, followed by alternating
    // distance and count slots up to 592.
    const std::vector<int> head = {500, 504, 508, 476, 552, 512, 556, 516, 560};
    for (std::size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(values[i].Address, head[i]) << i;
    }
    EXPECT_EQ(values.back().Address, 592);
}

TEST(CuttingJob, CurrentLoadIsCutShortAtThePlannedTotalAndTheLayers) {
    CuttingJob job;
    job.sheetLayers.assign(10, 0);
    job.totalSheets = 10;
    job.remainingSheets = 3;
    job.sheetsPerLoad = 5;
    // First = totalSheets − remainingSheets = 10 − 3 = 7. The end would be 7 + 5 = 12, but it is
    // capped at the total of 10.
    LoadSheets sheets = CurrentLoadSheets(job);
    EXPECT_EQ(sheets.First, 7);
    EXPECT_EQ(sheets.End, 10);

    job.sheetLayers.assign(8, 0);
    // With only 8 layers the end is capped at 8, below the total of 10.
    sheets = CurrentLoadSheets(job);
    EXPECT_EQ(sheets.End, 8);

    job.remainingSheets = 10;
    job.sheetsPerLoad = 2;
    // All 10 sheets remain, so First = 0 and End = 0 + 2 = 2.
    sheets = CurrentLoadSheets(job);
    EXPECT_EQ(sheets.First, 0);
    EXPECT_EQ(sheets.End, 2);
}

TEST(CutProgress, ConstructionAndReset) {
    CutProgress progress;
    EXPECT_EQ(progress.groupBoard, -1);
    EXPECT_EQ(progress.itemIndex, -1);
    EXPECT_EQ(progress.boardsPerPush, 1);
    EXPECT_EQ(progress.currentGroup, 0);
    EXPECT_EQ(progress.motion, 0u);
    EXPECT_DOUBLE_EQ(progress.boardLength, 0.0);

    progress.SetBoardSizes(2440, 1220, 18);
    progress.currentGroup = 3;
    progress.startGroup = 2;
    progress.continuousCount = 4;
    progress.groupCount = 9;
    progress.groupBoard = 5;
    progress.itemIndex = 2;
    progress.repeatIndex = 1;
    progress.cutDone = 1;
    progress.motion = CutProgress::kSawForward;
    progress.firstLoad = 1;
    progress.carried = 1;
    progress.boardsPerPush = 2;
    // BeginSimulatedLoad sets the lift count, so the reset below has a nonzero lift count to
    // clear.
    progress.BeginSimulatedLoad(4);
    EXPECT_EQ(progress.liftBoards, 4);
    progress.pushedBoards = progress.tableBoards = progress.workpieceBoards = 2;

    progress.Reset();
    EXPECT_EQ(progress.groupBoard, -1);
    EXPECT_EQ(progress.itemIndex, -1);
    for (int value :
         {progress.currentGroup, progress.startGroup, progress.continuousCount, progress.groupCount,
          progress.repeatIndex, progress.cutDone, progress.firstLoad, progress.liftBoards,
          progress.pushedBoards, progress.tableBoards, progress.workpieceBoards}) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(progress.motion, 0u);
    // What a reset leaves: the sheet size, the carry flag and the boards per push.
    EXPECT_DOUBLE_EQ(progress.boardLength, 2440);
    EXPECT_DOUBLE_EQ(progress.boardThickness, 18);
    EXPECT_EQ(progress.carried, 1);
    EXPECT_EQ(progress.boardsPerPush, 2);
}

TEST(CutProgress, LoadsClearTheBoardCounts) {
    CutProgress progress;
    progress.liftBoards = progress.pushedBoards = progress.tableBoards = 3;
    progress.workpieceBoards = 3;
    progress.BeginLoad();
    EXPECT_EQ(progress.liftBoards + progress.pushedBoards + progress.tableBoards +
                  progress.workpieceBoards,
              0);
    progress.pushedBoards = 1;
    // A simulated load clears the pushed count and sets the lift count to the number given.
    progress.BeginSimulatedLoad(4);
    EXPECT_EQ(progress.liftBoards, 4);
    EXPECT_EQ(progress.pushedBoards, 0);
}

}  // namespace
