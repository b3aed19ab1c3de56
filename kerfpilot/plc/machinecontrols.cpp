/*
 * Supplies the F9 and F10 screens with constexpr tables of buttons, lamps, texts and read-only
 * fields keyed by dialog id. It builds value fields and parameter rows whose limits come from
 * DefaultSettings, and turns PLC values and bits into what the controls show. Tables are handed
 * out as spans, so pointers from FindManualButton and OneBitRefreshOf point into static storage.
 * Mode changes go out as one COPCClient write, and a refused change is passed to KeepUntilHeld.
 */
#include "kerfpilot/plc/machinecontrols.h"

#include <algorithm>
#include <array>

#include "kerfpilot/controls/ledstate.h"
#include "platform/text/numbers.h"

namespace {

using namespace plc_address;

PlcValueField RealField(int id, const PlcSetting& setting, const char* format) {
    return {id, kPlcReals, setting.Address, format, setting.Low, setting.High};
}

// The text before the first of the two marks, narrow or full width.
std::string_view Before(std::string_view text, std::string_view narrow, std::string_view wide) {
    // find gives npos for an absent mark, so the earlier mark present wins, and with neither mark
    // the whole text is kept.
    return text.substr(0, std::min(text.find(narrow), text.find(wide)));
}

// FindManualButton returns the first entry with an id, so a duplicate id here would hide the later
// button.
constexpr std::array kManualButtons{
    ManualButton{1078, "主锯启动", ManualButtonKind::Toggle, kSawStart},
    ManualButton{1080, "主锯上升", ManualButtonKind::Hold, {6, 5}},
    ManualButton{1081, "主锯下降", ManualButtonKind::Hold, {6, 6}},
    ManualButton{1082, "锯座前进", ManualButtonKind::Hold, {2, 1}},
    ManualButton{1119, "锯座后退", ManualButtonKind::Hold, {2, 2}},
    ManualButton{1205, "锯座回原点", ManualButtonKind::Hold, {2, 0}},
    ManualButton{1159, "工夹座后退至机械原点", ManualButtonKind::Hold, {2, 3}},
    ManualButton{1160, "工夹座前进", ManualButtonKind::Hold, {2, 4}},
    ManualButton{1161, "工夹座后退", ManualButtonKind::Hold, {2, 5}},
    ManualButton{1162, "工夹座前进至放料原点", ManualButtonKind::Hold, {4, 7}},
    ManualButton{1163, "工夹座后退指定长度(-160-3600)->", ManualButtonKind::Hold, {2, 6}},
    ManualButton{1168, "工夹上夹头闭合", ManualButtonKind::Toggle, {2, 7}},
    ManualButton{1133, "靠板座电机前进", ManualButtonKind::Hold, {3, 0}},
    ManualButton{1134, "靠板座电机后退", ManualButtonKind::Hold, {3, 1}},
    ManualButton{1135, "前靠板升/降", ManualButtonKind::Toggle, {3, 3}},
    ManualButton{1136, "后靠板升/降", ManualButtonKind::Toggle, {3, 4}},
    ManualButton{1326, "靠板座气缸动作", ManualButtonKind::Toggle, {3, 2}},
    ManualButton{1124, "前压板升/降", ManualButtonKind::Toggle, {3, 6}},
    ManualButton{1125, "后压板升/降", ManualButtonKind::Toggle, {3, 5}},
    ManualButton{1126, "防护罩升降", ManualButtonKind::Toggle, {3, 7}},
    ManualButton{1145, "风机1", ManualButtonKind::Toggle, kFan},
    ManualButton{1147, "加润滑油", ManualButtonKind::Hold, {4, 0}},
    ManualButton{1148, "换锯片", ManualButtonKind::Toggle, {4, 1}},
};

constexpr PlcBit Output(int byte, int bit) {
    return {PlcBit::kOutput, byte, bit};
}

constexpr PlcBit Marker(int byte, int bit) {
    return {PlcBit::kMarker, byte, bit};
}

// OneBitRefreshOf matches only Marker entries, so an Output lamp is never refreshed by a single
// marker write.
constexpr std::array kManualLamps{
    ManualLamp{1113, Output(8, 0), LampRule::GreenWhenSet},
    ManualLamp{1114, Output(8, 3), LampRule::GreenWhenSet},
    ManualLamp{1115, Output(8, 4), LampRule::GreenWhenSet},
    ManualLamp{1116, Marker(8, 2), LampRule::GreenWhenSet},
    ManualLamp{1123, Marker(8, 3), LampRule::GreenWhenSet},
    ManualLamp{1251, Marker(17, 0), LampRule::YellowWhenSet},
    ManualLamp{1233, Marker(6, 0), LampRule::GreenWhenSet},
    ManualLamp{1234, Marker(6, 1), LampRule::GreenWhenSet},
    ManualLamp{1171, Marker(16, 7), LampRule::YellowWhenClear},
    ManualLamp{1328, Marker(28, 0), LampRule::GreenWhenSet},
    ManualLamp{1329, Marker(28, 1), LampRule::GreenWhenSet},
    ManualLamp{1139, Output(9, 5), LampRule::GreenWhenSet},
    ManualLamp{1140, Output(9, 6), LampRule::GreenWhenSet},
    ManualLamp{1141, Output(9, 2), LampRule::GreenWhenSet},
    ManualLamp{1142, Output(9, 3), LampRule::GreenWhenSet},
    ManualLamp{1327, Output(9, 1), LampRule::GreenWhenSet},
    ManualLamp{1129, Output(8, 6), LampRule::GreenWhenSet},
    ManualLamp{1130, Output(8, 5), LampRule::GreenWhenSet},
    ManualLamp{1131, Output(8, 7), LampRule::GreenWhenSet},
    ManualLamp{1154, Output(9, 7), LampRule::GreenWhenSet},
    ManualLamp{1156, Output(9, 4), LampRule::GreenWhenSet},
    ManualLamp{1157, Marker(4, 1), LampRule::GreenWhenSet},
};

// The main saw entry must stay first: OneBitRefreshOf takes front() as the text for a write to
// kSawStart.
constexpr std::array kManualButtonTexts{
    ManualButtonText{1078, kSawStart, "主锯停止", "主锯启动", 3, 4},
    ManualButtonText{1135, {3, 3}, "前靠板下降", "前靠板上升", 5, 6},
    ManualButtonText{1136, {3, 4}, "后靠板下降", "后靠板上升", 7, 8},
};

constexpr std::array kManualReadOnlyFields{
    PlcReadOnlyField{1178, kClampPosition},   PlcReadOnlyField{1179, kClampTarget},
    PlcReadOnlyField{1183, kSawPosition},     PlcReadOnlyField{1184, kFencePosition},
    PlcReadOnlyField{1196, kSawCurrentSpeed},
};

bool IsMarker(const PlcMarker& marker, int byte, int bit) {
    return marker.Byte == byte && marker.Bit == bit;
}

}  // namespace

std::vector<MachineParameterRow> MachineParameterRows(const DefaultSettings& settings) {
    // The clamp origin is the only row whose limits come from the settings; the other rows use
    // fixed PlcSetting constants.
    const PlcSetting clampOrigin{kClampOrigin, static_cast<double>(settings.HomeOffsetMin),
                                 static_cast<double>(settings.HomeOffsetMax)};
    return {
        {1295, "工夹机械原点设置：", 1301, "mm（允许范围：0—1000）",
         RealField(1078, clampOrigin, "%.1f")},
        {1296, "间隙补偿：", 1302, "mm（允许范围：-0.25—0.25）",
         RealField(1079, kGapCompensation, "%.2f")},
        {1297, "首刀补偿：", 1303, "mm（允许范围：-0.25—0.25）",
         RealField(1080, kFirstCutCompensation, "%.2f")},
        {1298, "尾刀补偿：", 1304, "mm（允许范围：-0.25—0.25）",
         RealField(1081, kLastCutCompensation, "%.2f")},
        {1299, "靠板偏置值：", 1305, "mm（允许范围：0—30）", RealField(1082, kFenceOffset, "%.1f")},
        {1300, "夹料时间：", 1306, "S（允许范围：0—2.5）", RealField(1083, kClampTime, "%.1f")},
        {1307, "主锯片宽度：", 1312, "mm（允许范围：0—6）", RealField(1084, kBladeWidth, "%.1f")},
        {1308, "主锯片直径：", 1313, "mm（允许范围：0—600）",
         RealField(1085, kBladeDiameter, "%.1f")},
    };
}

std::string PlcRealText(float value, const char* format) {
    const auto real = CheckedPlcReal(value);
    if (!real) {
        return kNoPlcValueText;
    }
    std::string text = text::FormatC(format, *real);
    // The PLC's -0, or a value a hair below 0, shows as 0 without a sign.
    if (text.starts_with('-') && text.find_first_of("123456789") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string PlcFieldText(const PlcValueField& field, const decltype(PlcImage::VW)& words,
                         const decltype(PlcImage::VD)& reals) {
    // Word fields ignore Format and show the raw unsigned word. Addresses are byte offsets: VW10
    // reads words[5] and VD476 reads reals[119]. at() throws std::out_of_range for an address past
    // the copy.
    if (field.Area == kPlcWords) {
        return text::FormatC("%u", unsigned{words.at(field.Address / 2)});
    }
    return PlcRealText(reals.at(field.Address / 4), field.Format);
}

std::string HomeOffsetRangeText(std::string_view shown, int low, int high) {
    // Example: "mm（允许范围：0—1000）" with 0 and 1000 keeps "mm（允许范围" and becomes "mm（允许范围：0-1000)".
    return std::string(Before(shown, ":", "：")) + text::FormatC("：%d-%d)", low, high);
}

std::string LimitCaption(std::string_view shown, int low, int high, std::string_view tail) {
    // Example: "工夹座后退指定长度(-160-3600)->" with -160, 3000 and tail "->" becomes
    // "工夹座后退指定长度(-160-3000)->". Everything after the bracket is dropped, so the tail must be
    // passed again.
    return std::string(Before(shown, "(", "（")) + text::FormatC("(%d-%d)", low, high) +
           std::string(tail);
}

std::vector<PlcValueField> ManualValueFields(const DefaultSettings& settings) {
    // Cut width takes the board-size limits and retreat length the clamp-retreat limits. Carriage
    // speed and the clamp test step keep their fixed limits, and the step is the only word field.
    return {
        {1194, kPlcReals, kSingleCutWidth, "%.1f", static_cast<double>(settings.MinBoardSize),
         static_cast<double>(settings.MaxBoardSize)},
        RealField(1195, kSawSpeed, "%.1f"),
        {1164, kPlcReals, kClampRetreatLength, "%.1f",
         static_cast<double>(settings.ClampRetreatMin),
         static_cast<double>(settings.ClampRetreatMax)},
        {1325, kPlcWords, kClampTestStep.Address, "%u", kClampTestStep.Low, kClampTestStep.High},
    };
}

std::span<const PlcReadOnlyField> ManualReadOnlyFields() {
    return kManualReadOnlyFields;
}

std::span<const ManualButton> ManualButtons() {
    return kManualButtons;
}

const ManualButton* FindManualButton(int id) {
    const auto found = std::find_if(kManualButtons.begin(), kManualButtons.end(),
                                    [id](const ManualButton& button) { return button.Id == id; });
    // The result is nullptr for an id with no button; a found pointer stays valid for the
    // program's life.
    return found == kManualButtons.end() ? nullptr : &*found;
}

std::span<const ManualLamp> ManualLamps() {
    return kManualLamps;
}

LampLook LampLookFor(LampRule rule, bool bitSet) {
    // Only GreenWhenSet keeps the lamp visible for both values; the yellow rules hide it instead
    // of changing colour. A value outside the enum falls to the default look: visible, colour 0.
    switch (rule) {
        case LampRule::GreenWhenSet:
            return {true, bitSet ? led::kGreen : led::kRed};
        case LampRule::YellowWhenSet:
            return {bitSet, led::kYellow};
        case LampRule::YellowWhenClear:
            return {!bitSet, led::kYellow};
    }
    return {};
}

std::span<const ManualButtonText> ManualButtonTexts() {
    return kManualButtonTexts;
}

// Example: M6.0 yields lamp 1233 and no text. M3.3 matches no marker lamp and is not kSawStart, so
// its refresh is empty, even though button 1135 follows M3.3.
OneBitRefresh OneBitRefreshOf(int byte, int bit) {
    OneBitRefresh refresh;
    for (const ManualLamp& lamp : kManualLamps) {
        if (lamp.Source.Area == PlcBit::kMarker && lamp.Source.Byte == byte &&
            lamp.Source.Bit == bit) {
            refresh.Lamps.push_back(&lamp);
        }
    }
    if (IsMarker(kSawStart, byte, bit)) {
        refresh.Text = &kManualButtonTexts.front();
    }
    return refresh;
}

ModeSwitch ManualModeSwitch(bool manual, bool automatic, bool downloadActive) {
    // The machine counts as already manual only with the manual bit set and the automatic bit
    // clear. With both bits set, or neither, the switch is still written. The question is asked
    // only while a download is active.
    if (manual && !automatic) {
        return {};
    }
    return {downloadActive, {{kAutomaticMode, 0}, {kManualMode, 1}}};
}

ModeSwitch AutomaticModeSwitch(bool manual, bool automatic) {
    if (!manual && automatic) {
        return {};
    }
    return {false, {{kManualMode, 0}, {kAutomaticMode, 1}}};
}

int WriteModeSwitch(COPCClient& plc, const ModeSwitch& change, const std::string& failedText,
                    PlcWriteDone then) {
    std::vector<PlcValue> values;
    for (const MarkerWrite& write : change.Writes) {
        values.push_back(
            {kPlcMarkers, write.Marker.Byte, write.Marker.Bit, static_cast<double>(write.Value)});
    }
    // The callback copies values, failedText and then, but holds plc by reference, so the client
    // must outlive the write's answer. A refused change reaches KeepUntilHeld before then hears
    // false.
    return plc.WriteValues(values, [&plc, values, failedText, then](bool taken) {
        if (!taken) {
            plc.KeepUntilHeld(values, failedText);
        }
        if (then) {
            then(taken);
        }
    });
}

std::string FailedWriteLogText(std::string_view controlText, std::string_view value) {
    return "写入PLC失败：" + std::string(controlText) + " " + std::string(value);
}
