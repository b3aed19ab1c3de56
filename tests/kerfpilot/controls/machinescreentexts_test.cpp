/*
 * Checks which messages of a screen's language file each machine screen takes for its status-row
 * texts and tooltips. A text comes from the file only when the file has that message; otherwise
 * the built-in text stays. Screens without machine parameters get no parameters at all.
 */
#include "kerfpilot/controls/machinescreentexts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempappfolder.h"

namespace {

using station::ScreenId;

// Line i of the written file is numbered 7000 + i and reads m<i>, so an expected text mi names the
// i-th message, and count limits how many messages the file gives.
LanguageTable TableWithMessages(const TempAppFolder& folder, std::string_view name, int count) {
    std::string file;
    for (int i = 0; i < count; ++i) {
        file += std::to_string(7000 + i) + " m" + std::to_string(i) + "\r\n";
    }
    folder.WriteFile(std::filesystem::path("UI_Language") / (std::string(name) + ".txt"), file);
    LanguageTable table;
    EXPECT_TRUE(table.Read(folder.Path(), name));
    return table;
}

TEST(MachineStatusTexts, AMessageReplacesItsTextOnlyWhenTheFileGaveIt) {
    TempAppFolder folder;
    const MachineScreenParams& f3 = *MachineScreenParamsOf(ScreenId::F3);
    // With only 12 messages, F3 finds its fault format at message 11, while the texts whose
    // messages lie beyond the file keep their built-in values.
    const StatusRowTexts twelve = MachineStatusTexts(TableWithMessages(folder, "F3", 12), f3);
    EXPECT_EQ(twelve.Formats.Fault, "m11");
    EXPECT_EQ(twelve.Formats.NoFault, "故障：无");
    EXPECT_EQ(twelve.RecoveryStarted, "开始故障恢复");

    const StatusRowTexts all = MachineStatusTexts(TableWithMessages(folder, "F4", 37),
                                                  *MachineScreenParamsOf(ScreenId::F4));
    EXPECT_EQ(all.Formats.Fault, "m14");
    EXPECT_EQ(all.Formats.WorkState, "m16");
    EXPECT_EQ(all.RecoveryStopped, "m21");
    // F4's tooltips run from message 22 to message 36, the last of the 37 the file gives.
    EXPECT_EQ(all.ToolTips.front(), "m22");
    EXPECT_EQ(all.ToolTips.back(), "m36");
}

TEST(MachineStatusTexts, EachScreenHasItsIndexesAndOnlyMachineScreensHaveAny) {
    TempAppFolder folder;
    const LanguageTable table = TableWithMessages(folder, "F9", 30);
    const StatusRowTexts f9 = MachineStatusTexts(table, *MachineScreenParamsOf(ScreenId::F9));
    EXPECT_EQ(f9.Formats.Fault, "m0");
    EXPECT_EQ(f9.RecoveryStarted, "m13");
    EXPECT_EQ(f9.ToolTips.front(), "m15");
    const StatusRowTexts f10 = MachineStatusTexts(table, *MachineScreenParamsOf(ScreenId::F10));
    EXPECT_EQ(f10.RecoveryStarted, "m3");
    EXPECT_EQ(f10.ToolTips.back(), "m19");
    EXPECT_EQ(MachineScreenParamsOf(ScreenId::F2), nullptr);
    EXPECT_EQ(MachineScreenParamsOf(ScreenId::F8), nullptr);
}

}  // namespace
