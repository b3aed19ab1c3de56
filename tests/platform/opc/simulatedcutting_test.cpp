#include "platform/opc/simulatedcutting.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/opc/simulateds7200.h"

namespace {

using opc::SimulatedS7200;

// The PLC cutting the groups it is handed; no server in between.
class SimulatedCutting : public ::testing::Test {
protected:
    void SetUp() override { plc->SetPlaysDownload(true); }

    // A group of 2440 mm with a trim of 10, two strokes of 300 and one of 500.
    void HandGroup(float feed = 1220.0f) {
        plc->SetReal(500, 2440.0f);
        plc->SetReal(504, feed);
        plc->SetReal(552, 10.0f);
        plc->SetReal(512, 300.0f);
        plc->SetReal(556, 2.0f);
        plc->SetReal(516, 500.0f);
        plc->SetReal(560, 1.0f);
        plc->SetMarker(30, 0, true);
    }

    void Pump(int updates) {
        for (int i = 0; i < updates; ++i) {
            plc->Pump();
        }
    }

    std::shared_ptr<SimulatedS7200> plc = std::make_shared<SimulatedS7200>();
};

TEST_F(SimulatedCutting, CutsAGroupAStrokeAtATime) {
    plc->SetUpdatesPerStroke(2);
    HandGroup();
    struct Update {
        int handshake;
        float firstCount, secondCount;
        bool stroking, strokeDone, onTable, labels, skipLocked;
        float clamp, saw;
    };
    const Update expected[] = {
        {1, 2, 1, false, false, true, false, false, 10, 0},     // taken
        {1, 2, 1, true, false, true, false, false, 10, 1220},   // first stroke under way
        {1, 1, 1, false, true, true, false, false, 310, 2440},  // ... made
        {1, 1, 1, true, false, true, false, false, 310, 1220},  // second stroke
        {1, 0, 1, false, true, true, false, true, 610, 2440},   // the last one left: no skip
        {1, 0, 1, true, false, true, false, true, 610, 1220},   // the 500 mm stroke
        {0, 0, 0, false, true, false, true, false, 0, 0},       // done: labels wanted
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        plc->Pump();
        const Update& want = expected[i];
        EXPECT_EQ(plc->Word(10), want.handshake);
        EXPECT_EQ(plc->Real(556), want.firstCount);
        EXPECT_EQ(plc->Real(560), want.secondCount);
        EXPECT_EQ(plc->Marker(8, 2), want.stroking);
        EXPECT_EQ(plc->Marker(8, 3), want.strokeDone);
        EXPECT_EQ(plc->Marker(30, 4), want.onTable);
        EXPECT_EQ(plc->Marker(14, 1), want.labels);
        EXPECT_EQ(plc->Marker(11, 5), want.skipLocked);
        EXPECT_EQ(plc->Real(460), want.clamp);
        EXPECT_EQ(plc->Real(400), want.saw);
    }
    EXPECT_FALSE(plc->Marker(30, 0));
    ASSERT_EQ(plc->TakenGroups().size(), 1u);
    EXPECT_EQ(plc->TakenGroups()[0].at(556), 2.0f);
    EXPECT_EQ(plc->TakenGroups()[0].size(), 30u);

    plc->Pump();  // 0 was out for an update: the next group is wanted, labels served or not
    EXPECT_EQ(plc->Word(10), 2);
    EXPECT_TRUE(plc->Marker(14, 1));
}

TEST_F(SimulatedCutting, AsksForTheNextGroupWrappingByStartAndContinuous) {
    plc->SetWord(16, 3);
    plc->SetWord(20, 1);
    plc->SetWord(18, 3);
    std::vector<int> asked;
    for (int group = 0; group < 3; ++group) {
        HandGroup(100.0f + static_cast<float>(group));
        plc->Pump();  // at once: taken and cut
        EXPECT_EQ(plc->Word(10), 0);
        EXPECT_EQ(plc->Word(18), asked.empty() ? 3 : asked.back());  // the group it cut
        plc->Pump();
        EXPECT_EQ(plc->Word(10), 2);
        asked.push_back(plc->Word(18));
    }
    EXPECT_EQ(asked, (std::vector<int>{4, 3, 4}));
    ASSERT_EQ(plc->TakenGroups().size(), 3u);
    EXPECT_EQ(plc->TakenGroups()[2].at(504), 102.0f);
}

TEST_F(SimulatedCutting, IdlePlcAsksAfterShowingReadyForAnUpdate) {
    plc->Pump();
    EXPECT_EQ(plc->Word(10), 0);
    plc->Pump();
    EXPECT_EQ(plc->Word(10), 2);
    EXPECT_EQ(plc->Word(18), 0);  // no group was cut: the number stays
    Pump(3);
    EXPECT_EQ(plc->Word(10), 2);
    EXPECT_TRUE(plc->TakenGroups().empty());
}

TEST_F(SimulatedCutting, BlockArrivingMidGroupReplacesTheSkippedGroup) {
    plc->SetUpdatesPerStroke(3);
    plc->SetWord(20, 5);
    HandGroup(100.0f);
    Pump(2);
    HandGroup(101.0f);
    plc->Pump();
    ASSERT_EQ(plc->TakenGroups().size(), 2u);
    EXPECT_EQ(plc->Word(18), 1);
    EXPECT_EQ(plc->Real(556), 2.0f);  // the new group's strokes, none made yet
    EXPECT_EQ(plc->Word(10), 1);
}

TEST_F(SimulatedCutting, RestartFinishesTheGroupInHandFromItsKeptCounts) {
    plc->SetUpdatesPerStroke(2);
    plc->SetInputByte(1, 0xFF);
    plc->SetOutputByte(8, 0xFF);
    plc->SetMarker(6, 0, true);   // MB6: cleared
    plc->SetMarker(13, 7, true);  // the last byte cleared
    plc->SetMarker(31, 7, true);  // retentive
    HandGroup();
    Pump(3);  // taken, one stroke made
    ASSERT_EQ(plc->Real(556), 1.0f);
    plc->Pump();  // a stroke under way when the PLC goes down
    plc->Restart(3);
    EXPECT_EQ(plc->InputByte(1), 0);
    EXPECT_EQ(plc->OutputByte(8), 0);
    EXPECT_FALSE(plc->Marker(6, 0));
    EXPECT_FALSE(plc->Marker(13, 7));
    EXPECT_TRUE(plc->Marker(31, 7));
    EXPECT_TRUE(plc->Marker(30, 4));
    EXPECT_EQ(plc->Word(10), 1);
    Pump(3);  // down: the program stands
    EXPECT_EQ(plc->Real(556), 1.0f);

    int updates = 0;
    while (plc->Word(10) == 1 && updates < 20) {
        plc->Pump();
        ++updates;
    }
    EXPECT_EQ(updates, 4);  // the interrupted stroke made again, then the 500 mm one
    EXPECT_TRUE(plc->Marker(14, 1));
    EXPECT_EQ(plc->TakenGroups().size(), 1u);
}

TEST_F(SimulatedCutting, RestartWhileReadyAsksAgain) {
    plc->SetWord(20, 5);
    HandGroup();
    plc->Pump();
    plc->Restart(1);
    plc->Pump();
    EXPECT_EQ(plc->Word(10), 0);
    plc->Pump();  // 0 shown again after the restart
    EXPECT_EQ(plc->Word(10), 0);
    plc->Pump();
    EXPECT_EQ(plc->Word(10), 2);
    EXPECT_EQ(plc->Word(18), 1);
}

}  // namespace
