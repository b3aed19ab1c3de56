/*
 * Unit tests for the helpers behind the machine's manual controls: tables of PLC fields, buttons
 * and lamps, the text shown for a PLC value, range captions, lamp looks, which control a single
 * marker change refreshes, and the ordered writes of a mode switch. Each test builds its own
 * input, such as a DefaultSettings or a PlcImage, and checks only returned values, so no test
 * depends on another.
 */
#include "kerfpilot/plc/machinecontrols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "kerfpilot/controls/ledstate.h"

namespace {

// Row 0 takes its limits from the home offset settings, so the defaults give -500..1000 and, after
// both bounds are raised, the second call must give 200..3300. Rows 0, 1 and 7 sit at addresses
// 424, 428 and 448.
TEST(MachineParameterRows, EightRealsWithTheHomeOffsetLimitsInForce) {
    DefaultSettings settings;
    auto rows = MachineParameterRows(settings);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].Field.Address, 424);
    EXPECT_EQ(rows[0].Field.Low, -500.0);
    EXPECT_EQ(rows[0].Field.High, 1000.0);
    EXPECT_EQ(rows[1].Field.Address, 428);
    EXPECT_STREQ(rows[1].Field.Format, "%.2f");
    EXPECT_EQ(rows[1].Field.Low, -0.25);
    EXPECT_EQ(rows[7].Field.FieldId, 1085);
    EXPECT_EQ(rows[7].Field.Address, 448);
    EXPECT_EQ(rows[7].Field.High, 600.0);
    // Every row is a real in the VD area, whatever its limits.
    for (const auto& row : rows) {
        EXPECT_EQ(row.Field.Area, kPlcReals);
    }
    settings.HomeOffsetMin = 200;
    settings.HomeOffsetMax = 3300;
    rows = MachineParameterRows(settings);
    EXPECT_EQ(rows[0].Field.Low, 200.0);
    EXPECT_EQ(rows[0].Field.High, 3300.0);
}

// A value of the PLC is shown only when it is a number a saw can hold; the field's format, a
// word's full range and every other real show as they are, a zero without its sign.
TEST(PlcFieldText, ShowsOnlyNumbersASawCanHold) {
    // The real at byte address 440 is read from image.VD[110] (440 / 4), and the word at address 8
    // from image.VW[4] (8 / 2), which is why the cases write there.
    const PlcValueField real{1083, kPlcReals, 440, "%.2f"};
    const PlcValueField word{1325, kPlcWords, 8, "%u"};
    PlcImage image;
    image.VW[4] = 65535;
    struct Case {
        float Value;
        const char* Shown;
    };
    // Values from -1000000 up print through the field's format, while -1.5e6, 3e9, NaN and
    // infinity print as dashes. -0.004 rounds to zero and drops its sign, but -0.006 rounds to
    // -0.01 and keeps it.
    for (const Case c : {Case{1.5f, "1.50"},
                         {-1000000.0f, "-1000000.00"},
                         {-0.0f, "0.00"},
                         {-0.004f, "0.00"},
                         {-0.006f, "-0.01"},
                         {3.0e9f, "----"},
                         {-1.5e6f, "----"},
                         {std::numeric_limits<float>::quiet_NaN(), "----"},
                         {std::numeric_limits<float>::infinity(), "----"}}) {
        image.VD[110] = c.Value;
        EXPECT_EQ(PlcFieldText(real, image.VW, image.VD), c.Shown) << c.Value;
    }
    // The word prints through %u, so 65535 shows as unsigned rather than as -1.
    EXPECT_EQ(PlcFieldText(word, image.VW, image.VD), "65535");
}

// 2.5 rounds up to 3 and -0.4 to 0. The rejected cases fall outside the range: 3.5 rounds to 4,
// above the most of 3; -0.6 rounds to -1, below zero; and the huge values and NaN give no count at
// all.
TEST(CheckedPlcCount, RoundsHalfUpWithinZeroToTheMost) {
    EXPECT_EQ(CheckedPlcCount(2.5f, 3), 3);
    EXPECT_EQ(CheckedPlcCount(-0.4f, 3), 0);
    for (const float outside : {3.5f, -0.6f, 3.0e9f, -3.0e9f, std::nanf("")}) {
        EXPECT_EQ(CheckedPlcCount(outside, 3), std::nullopt) << outside;
    }
}

TEST(RangeTexts, RebuiltFromTheLimits) {
    const auto rows = MachineParameterRows(DefaultSettings{});
    // The text before the first colon, ASCII or full-width, is kept and followed by a full-width
    // colon, the new range and a closing bracket. A text with no colon, such as "mm", is kept
    // whole.
    EXPECT_EQ(HomeOffsetRangeText(rows[0].RangeText, -500, 1000), "mm（允许范围：-500-1000)");
    EXPECT_EQ(HomeOffsetRangeText("mm (range: 0-1000)", 200, 3300), "mm (range：200-3300)");
    EXPECT_EQ(HomeOffsetRangeText("mm", 200, 3300), "mm：200-3300)");

    // A caption that already carries the same range is kept as it is. Any bracketed tail, ASCII or
    // full-width, is replaced by (low-high), and a given tail such as kRetreatCaptionTail follows
    // the range.
    EXPECT_EQ(LimitCaption("单次锯切宽度(200-3300)", 200, 3300), "单次锯切宽度(200-3300)");
    EXPECT_EQ(LimitCaption("单次锯切宽度（旧）", 300, 2800), "单次锯切宽度(300-2800)");
    EXPECT_EQ(LimitCaption("工夹座后退指定长度(-160-3600)->", -160, 3600, kRetreatCaptionTail),
              "工夹座后退指定长度(-160-3600)->");
    EXPECT_EQ(LimitCaption("Retreat by", 0, 10, kRetreatCaptionTail), "Retreat by(0-10)->");
}

// Field 0 follows the board size settings, here 300..2800, while the others keep fixed limits. The
// last field is a word at address 4 rather than a real.
TEST(ManualValueFields, LimitsFollowTheSettings) {
    DefaultSettings settings;
    settings.MinBoardSize = 300;
    settings.MaxBoardSize = 2800;
    const auto fields = ManualValueFields(settings);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].FieldId, 1194);
    EXPECT_EQ(fields[0].Address, 416);
    EXPECT_EQ(fields[0].Low, 300.0);
    EXPECT_EQ(fields[0].High, 2800.0);
    EXPECT_EQ(fields[1].Address, 408);
    EXPECT_EQ(fields[1].High, 80.0);
    EXPECT_EQ(fields[2].Address, 420);
    EXPECT_EQ(fields[2].Low, -160.0);
    EXPECT_EQ(fields[3].Area, kPlcWords);
    EXPECT_EQ(fields[3].Address, 4);
    EXPECT_EQ(fields[3].High, 10.0);
}

TEST(ManualButtons, ThirteenHoldsAndTheirMarkers) {
    int holds = 0;
    std::set<int> ids;
    for (const ManualButton& button : ManualButtons()) {
        holds += button.Kind == ManualButtonKind::Hold;
        // insert's second member is false on a repeat, so this fails for any duplicate button id.
        EXPECT_TRUE(ids.insert(button.Id).second) << button.Id;
    }
    EXPECT_EQ(holds, 13);
    // Button 1080 drives marker M6.5, while 1231 is not found at all.
    const ManualButton* sawUp = FindManualButton(1080);
    ASSERT_NE(sawUp, nullptr);
    EXPECT_EQ(sawUp->Marker.Byte, 6);
    EXPECT_EQ(sawUp->Marker.Bit, 5);
    EXPECT_EQ(FindManualButton(1231), nullptr);  // a mode button
}

// GreenWhenSet shows red when the bit is clear. Each yellow rule hides the lamp in the state
// opposite its name and shows yellow otherwise.
TEST(ManualLamps, RulesForGreenAndForTheHiddenYellowOnes) {
    EXPECT_EQ(LampLookFor(LampRule::GreenWhenSet, true).Colour, led::kGreen);
    EXPECT_EQ(LampLookFor(LampRule::GreenWhenSet, false).Colour, led::kRed);
    EXPECT_FALSE(LampLookFor(LampRule::YellowWhenSet, false).Visible);  // 1251, M17.0 = 0
    EXPECT_TRUE(LampLookFor(LampRule::YellowWhenSet, true).Visible);
    EXPECT_FALSE(LampLookFor(LampRule::YellowWhenClear, true).Visible);  // 1171, M16.7 = 1
    EXPECT_EQ(LampLookFor(LampRule::YellowWhenClear, false).Colour, led::kYellow);

    // Lamp 1114 reads output byte 8, bit 3, rather than a marker.
    const auto sawUpLamp = std::find_if(ManualLamps().begin(), ManualLamps().end(),
                                        [](const ManualLamp& lamp) { return lamp.LedId == 1114; });
    ASSERT_NE(sawUpLamp, ManualLamps().end());
    EXPECT_EQ(sawUpLamp->Source.Area, PlcBit::kOutput);
    EXPECT_EQ(sawUpLamp->Source.Byte, 8);
    EXPECT_EQ(sawUpLamp->Source.Bit, 3);
}

TEST(OneBitRefresh, TenMarkersEachWithItsControl) {
    int refreshed = 0;
    // Scans markers M0.0 to M31.7, all 256 bits, and counts those whose change refreshes a lamp or
    // a text; exactly ten do.
    for (int byte = 0; byte < 32; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            const auto refresh = OneBitRefreshOf(byte, bit);
            refreshed += !refresh.Lamps.empty() || refresh.Text;
        }
    }
    EXPECT_EQ(refreshed, 10);
    // M6.2 refreshes text 1078, and M16.7 refreshes exactly one lamp, 1171.
    const auto saw = OneBitRefreshOf(6, 2);
    ASSERT_NE(saw.Text, nullptr);
    EXPECT_EQ(saw.Text->Id, 1078);
    ASSERT_EQ(OneBitRefreshOf(16, 7).Lamps.size(), 1u);
    EXPECT_EQ(OneBitRefreshOf(16, 7).Lamps[0]->LedId, 1171);
    EXPECT_TRUE(OneBitRefreshOf(3, 3).Lamps.empty());  // fence texts wait for the full refresh
    EXPECT_EQ(OneBitRefreshOf(3, 3).Text, nullptr);
}

TEST(ModeSwitch, WritesInOrderAndAsksOnlyDuringADownload) {
    EXPECT_TRUE(ManualModeSwitch(true, false, true).Writes.empty());  // already manual
    // Switching to manual writes two markers in a fixed order: bit 1 is cleared before bit 0 is
    // set.
    const ModeSwitch manual = ManualModeSwitch(false, true, true);
    EXPECT_TRUE(manual.Ask);
    ASSERT_EQ(manual.Writes.size(), 2u);
    EXPECT_EQ(manual.Writes[0].Marker.Bit, 1);  // M6.1 := 0 first
    EXPECT_EQ(manual.Writes[0].Value, 0);
    EXPECT_EQ(manual.Writes[1].Marker.Bit, 0);
    EXPECT_EQ(manual.Writes[1].Value, 1);
    EXPECT_FALSE(ManualModeSwitch(false, false, false).Ask);

    EXPECT_TRUE(AutomaticModeSwitch(false, true).Writes.empty());
    // The automatic switch writes bit 0 first and a value of 1 second, and in this case asks
    // nothing.
    const ModeSwitch automatic = AutomaticModeSwitch(true, false);
    EXPECT_FALSE(automatic.Ask);
    EXPECT_EQ(automatic.Writes[0].Marker.Bit, 0);
    EXPECT_EQ(automatic.Writes[1].Value, 1);
}

TEST(FailedWriteLogText, NamesTheControlAndTheValue) {
    // The log line is a fixed prefix, then the control's caption, then the value after one space.
    EXPECT_EQ(FailedWriteLogText("间隙补偿：", "0.20"), "写入PLC失败：间隙补偿： 0.20");
}

}  // namespace
