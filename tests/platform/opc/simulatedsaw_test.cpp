/*
 * Tests the saw the simulator plays when SetPlaysMachine is on. Each Pump copies command markers
 * onto output bits, moves the carriage and clamp positions kept as V memory reals at their speeds
 * while a command marker is held, sets status markers while they move or arrive, and clears the
 * fault word when the recovery marker is set. A simulator without machine play changes none of
 * these.
 */
#include "platform/opc/simulatedsaw.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/opc/simulateds7200.h"

namespace {

using opc::SimulatedS7200;

class SimulatedSaw : public ::testing::Test {
protected:
    void SetUp() override { plc->SetPlaysMachine(true); }

    void Pump(int updates) {
        for (int i = 0; i < updates; ++i) {
            plc->Pump();
        }
    }

    std::shared_ptr<SimulatedS7200> plc = std::make_shared<SimulatedS7200>();
};

TEST_F(SimulatedSaw, EachOutputFollowsItsMarker) {
    struct Pair {
        int markerByte, markerBit, outputByte, outputBit;
    };
    // Each marker drives one output bit; Q9.0 has no marker, so it is preset to 1 and expected
    // unchanged, hence the extra bit when outputByte is 9.
    const Pair pairs[] = {{6, 2, 8, 0}, {6, 5, 8, 3}, {6, 6, 8, 4}, {3, 5, 8, 5}, {3, 6, 8, 6},
                          {3, 7, 8, 7}, {3, 2, 9, 1}, {3, 3, 9, 2}, {3, 4, 9, 3}, {4, 0, 9, 4},
                          {3, 0, 9, 5}, {3, 1, 9, 6}, {6, 4, 9, 7}};
    plc->SetOutputByte(9, 0x01);  // Q9.0 has no marker: left alone
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "M" << pair.markerByte << "." << pair.markerBit);
        plc->SetMarker(pair.markerByte, pair.markerBit, true);
        plc->Pump();
        EXPECT_EQ(plc->OutputByte(pair.outputByte), (1 << pair.outputBit) | (pair.outputByte == 9));
        plc->SetMarker(pair.markerByte, pair.markerBit, false);
        plc->Pump();
        EXPECT_EQ(plc->OutputByte(pair.outputByte), pair.outputByte == 9 ? 1 : 0);
    }
}

TEST_F(SimulatedSaw, CarriageMovesAtTheSpeedSettingWhileHeld) {
    // Three updates forward give 150 mm with M8.2 set; one update with M2.2 moves back 50 to 100
    // with M8.3 set. With no marker held the position stays and both flags drop.
    plc->SetReal(408, 60.0f);  // m/min: 50 mm an update
    plc->SetMarker(2, 1, true);
    Pump(3);
    EXPECT_FLOAT_EQ(plc->Real(400), 150.0f);
    EXPECT_TRUE(plc->Marker(8, 2));
    plc->SetMarker(2, 1, false);
    plc->SetMarker(2, 2, true);
    plc->Pump();
    EXPECT_FLOAT_EQ(plc->Real(400), 100.0f);
    EXPECT_FALSE(plc->Marker(8, 2));
    EXPECT_TRUE(plc->Marker(8, 3));
    plc->SetMarker(2, 2, false);
    Pump(2);
    EXPECT_FLOAT_EQ(plc->Real(400), 100.0f);
    EXPECT_FALSE(plc->Marker(8, 3));
}

TEST_F(SimulatedSaw, CarriageHomesToZeroFlaggingWhileItMoves) {
    plc->SetReal(408, 60.0f);
    plc->SetReal(400, 120.0f);
    // From 120 at 50 mm an update: 70, then 20, then 0; the last step stops at zero rather than
    // passing it, and M17.0 drops on arrival.
    plc->SetMarker(2, 0, true);
    plc->Pump();
    EXPECT_FLOAT_EQ(plc->Real(400), 70.0f);
    EXPECT_TRUE(plc->Marker(17, 0));
    Pump(2);
    EXPECT_FLOAT_EQ(plc->Real(400), 0.0f);
    EXPECT_FALSE(plc->Marker(17, 0));
}

TEST_F(SimulatedSaw, ClampMovesAndReachesItsMachineOrigin) {
    // Speed in m/min times the step in ms, divided by 60, gives millimetres per update.
    const double step = opc::kClampSpeedMetresPerMinute * opc::kSawStepMs / 60.0;
    plc->SetMarker(2, 4, true);
    Pump(2);
    EXPECT_FLOAT_EQ(plc->Real(460), static_cast<float>(2 * step));
    EXPECT_TRUE(plc->Marker(28, 0));
    plc->SetMarker(2, 4, false);
    plc->SetMarker(2, 5, true);
    plc->Pump();
    EXPECT_FALSE(plc->Marker(28, 0));
    EXPECT_TRUE(plc->Marker(28, 1));
    plc->SetMarker(2, 5, false);

    plc->SetReal(424, -5.0f);
    // Drives the clamp to the origin held in VD424. It is not reached after one update, is reached
    // after three with M16.7 set, and moving away clears M16.7.
    plc->SetMarker(2, 3, true);
    plc->Pump();
    EXPECT_FALSE(plc->Marker(16, 7));
    Pump(2);
    EXPECT_FLOAT_EQ(plc->Real(460), -5.0f);
    EXPECT_TRUE(plc->Marker(16, 7));
    plc->SetMarker(2, 3, false);
    plc->SetMarker(2, 4, true);
    plc->Pump();
    EXPECT_FALSE(plc->Marker(16, 7));  // moved off it
}

TEST_F(SimulatedSaw, FaultRecoveryClearsTheFaultWord) {
    plc->SetWord(0, 7);
    plc->Pump();
    EXPECT_EQ(plc->Word(0), 7);
    // VW0 keeps its value until this marker is set.
    plc->SetMarker(9, 7, true);
    plc->Pump();
    EXPECT_EQ(plc->Word(0), 0);
}

TEST(SimulatedSawOff, LeavesOutputsAndPositionsAlone) {
    const auto plc = std::make_shared<SimulatedS7200>();
    plc->SetMarker(6, 2, true);
    plc->SetMarker(2, 1, true);
    plc->Pump();
    EXPECT_EQ(plc->OutputByte(8), 0);
    EXPECT_EQ(plc->Real(400), 0.0f);
}

}  // namespace
