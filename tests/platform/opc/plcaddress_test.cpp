/*
 * Checks how ParsePlcAddress reads an address's area letter, byte, width and bit, and how
 * WritePlcValue and ReadPlcValue place values in a SimulatedPlc's areas. A bit of -1 marks an
 * address of a whole byte, word or double word.
 */
#include "platform/opc/plcaddress.h"

#include <gtest/gtest.h>

namespace {

using namespace opc;

TEST(PlcAddress, NamesTheAreaAndTheBitOfEachLetter) {
    struct Case {
        const char* text;
        SimulatedPlc::Area area;
        int byte;
        int bytes;
        int bit;
    };
    for (const Case& c : {
             Case{"I0.1", SimulatedPlc::kInputArea, 0, 1, 1},
             Case{"QB8", SimulatedPlc::kOutputArea, 8, 1, -1},
             Case{"M30.0", SimulatedPlc::kMarkerArea, 30, 1, 0},
             Case{"VW38", SimulatedPlc::kVArea, 38, 2, -1},
             Case{"VD444", SimulatedPlc::kVArea, 444, 4, -1},
         }) {
        const auto address = ParsePlcAddress(c.text);
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->Area, c.area) << c.text;
        EXPECT_EQ(address->Byte, c.byte) << c.text;
        EXPECT_EQ(address->Bytes, c.bytes) << c.text;
        EXPECT_EQ(address->Bit, c.bit) << c.text;
    }
    EXPECT_FALSE(ParsePlcAddress("IB16"));
}

// Values go into the PLC's memory high byte first, in whichever area the address names.
TEST(PlcAddress, ValuesAreStoredAsThePlcDoes) {
    SimulatedPlc plc;
    WritePlcValue(plc, *ParsePlcAddress("IW2"), 0x1234);
    EXPECT_EQ(plc.InputByte(2), 0x12);
    EXPECT_EQ(plc.InputByte(3), 0x34);
    // Writing 1 to bit 0 of a byte that held 0 leaves the byte at 1.
    WritePlcValue(plc, *ParsePlcAddress("Q8.0"), 1);
    EXPECT_EQ(plc.OutputByte(8), 1);
    WritePlcValue(plc, *ParsePlcAddress("VD444"), 4.5);
    EXPECT_EQ(plc.Real(444), 4.5f);
    for (const auto& [text, value] :
         {std::pair{"IW2", 0x1234}, {"IB3", 0x34}, {"I2.4", 1}, {"Q8.0", 1}, {"Q8.1", 0}}) {
        EXPECT_EQ(ReadPlcValue(plc, *ParsePlcAddress(text)), value) << text;
    }
    EXPECT_EQ(ReadPlcValue(plc, *ParsePlcAddress("VD444")), 4.5);
}

}  // namespace
