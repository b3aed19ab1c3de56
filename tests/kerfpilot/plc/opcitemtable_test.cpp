/*
 * Tests the OPC item table, which maps each client handle to an S7-200 address in the PLC image.
 * Build turns the item-id prefix into 358 items, each with a handle equal to its index. The handle
 * lookups find a handle from an address, and Store writes a read value into PlcImage. The prefix
 * comes from a setting file, or else the shipped address.
 */
#include "kerfpilot/plc/opcitemtable.h"

#include <gtest/gtest.h>

#include "tests/support/tempappfolder.h"

namespace {

constexpr const char* kPrefix = "MicroWin:2:192.168.2.1:1000:0301";

TEST(OpcItemTable, IdsPadTheNameToSevenCharacters) {
    const auto items = OPCItemTable::Build(kPrefix);
    // Handles come in blocks: 0–15 are IB0–IB15, 16–31 QB0–QB15, 32–287 M0.0–M31.7, 288–307
    // VW0–VW38 in steps of 2, and 308–357 VD400–VD596 in steps of 4.
    ASSERT_EQ(items.size(), 358u);
    const std::pair<int, std::string> expected[] = {
        {3, "IB3    ,BYTE"},   {16, "QB0    ,BYTE"},  {31, "QB15   ,BYTE"},
        {32, "M0.0   ,BOOL"},  {287, "M31.7  ,BOOL"}, {288, "VW0    ,WORD"},
        {307, "VW38   ,WORD"}, {308, "VD400  ,REAL"}, {357, "VD596  ,REAL"},
    };
    for (const auto& [handle, nameAndType] : expected) {
        EXPECT_EQ(items[handle].ItemId, std::string(kPrefix) + "," + nameAndType + ",RW");
    }
    for (std::size_t handle = 0; handle < items.size(); ++handle) {
        EXPECT_EQ(items[handle].ClientHandle, handle);
        EXPECT_TRUE(items[handle].Active);
        EXPECT_TRUE(items[handle].AccessPath.empty());
    }
    EXPECT_EQ(items[3].RequestedType, opc::VT_UI1);
    EXPECT_EQ(items[32].RequestedType, opc::VT_BOOL);
    EXPECT_EQ(items[288].RequestedType, opc::VT_UI2);
    EXPECT_EQ(items[308].RequestedType, opc::VT_R4);
}

TEST(OpcItemTable, AddressesFindTheirItems) {
    // A marker's handle is 32 + 8 × byte + bit, so M9.7 gives 32 + 72 + 7 = 111. A byte past 31 or
    // a negative bit finds none.
    EXPECT_EQ(OPCItemTable::MarkerHandle(9, 7), 32 + 79);
    EXPECT_EQ(OPCItemTable::MarkerHandle(31, 7), 287);
    EXPECT_FALSE(OPCItemTable::MarkerHandle(32, 0));
    EXPECT_FALSE(OPCItemTable::MarkerHandle(0, -1));
    EXPECT_EQ(OPCItemTable::WordHandle(37), 306);
    EXPECT_EQ(OPCItemTable::WordHandle(38), 307);
    EXPECT_FALSE(OPCItemTable::WordHandle(39));
    EXPECT_EQ(OPCItemTable::RealHandle(400), 308);
    // VD402 finds VD400's handle, 308. Addresses below 400 or past 596 find none.
    EXPECT_EQ(OPCItemTable::RealHandle(402), 308);
    EXPECT_EQ(OPCItemTable::RealHandle(596), 357);
    EXPECT_FALSE(OPCItemTable::RealHandle(397));
    EXPECT_FALSE(OPCItemTable::RealHandle(600));
}

TEST(OpcItemTable, HandleSaysWhereTheValueGoes) {
    PlcImage image;
    OPCItemTable::Store(image, 15, opc::Variant::Byte(0x12));
    OPCItemTable::Store(image, 16, opc::Variant::Byte(0x34));
    OPCItemTable::Store(image, 32 + 8 * 9 + 7, opc::Variant::Bool(true));
    OPCItemTable::Store(image, 307, opc::Variant::Word(0xABCD));
    OPCItemTable::Store(image, 308, opc::Variant::Real(2440.0f));
    OPCItemTable::Store(image, 358, opc::Variant::Real(1.0f));  // outside the table
    // M9.7 is bit 7 of MB[9], hence 0x80. VW38 lands in VW[19] and VD400 in VD[100], the address
    // divided by 2 and by 4. Handle 358 is past the table and stores nothing.
    EXPECT_EQ(image.IB[15], 0x12);
    EXPECT_EQ(image.QB[0], 0x34);
    EXPECT_EQ(image.MB[9], 0x80);
    EXPECT_EQ(image.VW[19], 0xABCD);
    EXPECT_FLOAT_EQ(image.VD[100], 2440.0f);
    EXPECT_FLOAT_EQ(image.VD[101], 0.0f);

    OPCItemTable::Store(image, 32 + 8 * 9 + 7, opc::Variant::Bool(false));
    EXPECT_EQ(image.MB[9], 0);
}

TEST(OpcItemIdPrefix, ComesFromTheSettingOrTheShippedAddress) {
    TempAppFolder folder;
    EXPECT_EQ(LoadOpcItemIdPrefix(folder.Path()), kPrefix);
    // The spaces and the trailing CR LF are trimmed from the setting.
    folder.WriteFile("ini/opcprefix.txt", "  MicroWin:2:10.1.2.3:1000:0301  \r\n");
    EXPECT_EQ(LoadOpcItemIdPrefix(folder.Path()), "MicroWin:2:10.1.2.3:1000:0301");
}

}  // namespace
