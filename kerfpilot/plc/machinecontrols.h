#pragma once
// What the machine parameter screen (F10) and the manual control screen (F9) show and write:
// their controls by dialog id with the PLC address of each, the keypad limits in force, the
// range texts rebuilt from those limits, and the lamp and mode rules.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/plc/plcimage.h"

// A value field that writes a word or a real, with the limits of its keypad.
struct PlcValueField {
    int FieldId = 0;
    PlcArea Area = kPlcReals;
    int Address = 0;
    const char* Format = "%.1f";  // how the field shows the PLC's value
    double Low = 0.0;
    double High = 0.0;
};

// A real of the PLC in the format, as a field shows it, with no sign on a zero; one that is no
// number or lies beyond kPlcRealLimit shows as kNoPlcValueText.
inline constexpr const char* kNoPlcValueText = "----";
std::string PlcRealText(float value, const char* format);
// What the field shows of the screen's copies of the VW and VD areas.
std::string PlcFieldText(const PlcValueField& field, const decltype(PlcImage::VW)& words,
                         const decltype(PlcImage::VD)& reals);

// One row of F10: caption, field and range text.
struct MachineParameterRow {
    int CaptionId = 0;
    const char* Caption = "";
    int RangeId = 0;
    const char* RangeText = "";
    PlcValueField Field;
};

// The eight rows, top to bottom; the clamp origin takes the home-offset limits of the settings.
std::vector<MachineParameterRow> MachineParameterRows(const DefaultSettings& settings);

// F10's range text 1301 with the limits in force: the text up to its first colon (either
// width), then "：low-high)".
inline constexpr int kHomeOffsetRangeId = 1301;
std::string HomeOffsetRangeText(std::string_view shown, int low, int high);

// F9's captions with limits: the text up to its first bracket (either width), then
// "(low-high)" and the tail.
std::string LimitCaption(std::string_view shown, int low, int high, std::string_view tail = "");

// F9's four value fields (1194 cut width, 1195 carriage speed, 1164 retreat length, 1325 clamp
// test step) with the limits of the settings, and its five read-only positions and speed.
std::vector<PlcValueField> ManualValueFields(const DefaultSettings& settings);
struct PlcReadOnlyField {
    int FieldId;
    int Address;  // VD, shown "%.1f"
};
std::span<const PlcReadOnlyField> ManualReadOnlyFields();

// The captions rebuilt at start: 1306 with the cut-width limits, button 1163 with the retreat
// limits.
inline constexpr int kCutWidthCaptionId = 1306;
inline constexpr int kRetreatButtonId = 1163;
inline constexpr const char* kRetreatCaptionTail = "->";

enum class ManualButtonKind { Hold, Toggle };

// A button of F9 that sets one marker.
struct ManualButton {
    int Id;
    const char* Text;
    ManualButtonKind Kind;
    PlcMarker Marker;
};
std::span<const ManualButton> ManualButtons();
const ManualButton* FindManualButton(int id);

// A bit a lamp shows: an output or a marker.
struct PlcBit {
    enum Area { kOutput, kMarker } Area;
    int Byte;
    int Bit;
};

enum class LampRule {
    GreenWhenSet,     // green on 1, red on 0
    YellowWhenSet,    // yellow on 1, hidden on 0
    YellowWhenClear,  // yellow on 0, hidden on 1
};

struct ManualLamp {
    int LedId;
    PlcBit Source;
    LampRule Rule;
};
std::span<const ManualLamp> ManualLamps();

struct LampLook {
    bool Visible = true;
    int Colour = 0;  // led::kRed, kGreen or kYellow
};
LampLook LampLookFor(LampRule rule, bool bitSet);

// The buttons whose text follows a marker: main saw 1078 (M6.2), fences 1135 (M3.3) and 1136
// (M3.4), with their built-in texts for 1 and 0 and the indexes of the screen's messages that
// replace them in the full refresh.
struct ManualButtonText {
    int Id;
    PlcMarker Marker;
    const char* WhenSet;
    const char* WhenClear;
    int MessageWhenSet;
    int MessageWhenClear;
};
// The main saw's text in the one-bit refresh comes from messages of its own.
inline constexpr int kOneBitSawStopMessage = 10;
inline constexpr int kOneBitSawStartMessage = 9;
std::span<const ManualButtonText> ManualButtonTexts();

// What a single marker write refreshes: the marker lamps tied to it and the main saw's text;
// other markers change nothing until the next full refresh.
struct OneBitRefresh {
    std::vector<const ManualLamp*> Lamps;
    const ManualButtonText* Text = nullptr;
};
OneBitRefresh OneBitRefreshOf(int byte, int bit);

// The mode buttons: manual (1231) writes M6.1 := 0 then M6.0 := 1, automatic (1232) M6.0 := 0
// then M6.1 := 1, both in one request so that the PLC is in the old mode or the new, never in
// neither; nothing when the machine is in that mode already. Manual asks first while a download
// runs, and a yes stops the download.
struct MarkerWrite {
    PlcMarker Marker;
    int Value;
};
struct ModeSwitch {
    bool Ask = false;
    std::vector<MarkerWrite> Writes;  // in this order
};
inline constexpr int kManualModeButtonId = 1231;
inline constexpr int kAutomaticModeButtonId = 1232;
inline constexpr const char* kManualModeText = "手动方式";
inline constexpr const char* kAutomaticModeText = "自动方式";
ModeSwitch ManualModeSwitch(bool manual, bool automatic, bool downloadActive);
ModeSwitch AutomaticModeSwitch(bool manual, bool automatic);
// The switch's markers handed to the link as one write (COPCClient::WriteValues). A change the
// PLC did not take stands, said as failedText, until the PLC shows the mode asked or a later
// change is taken; then hears the outcome. 1: handed over, as WriteValues.
int WriteModeSwitch(COPCClient& plc, const ModeSwitch& change, const std::string& failedText,
                    PlcWriteDone then = {});

// The event-log line of a write the PLC did not take: the control's text and the value.
std::string FailedWriteLogText(std::string_view controlText, std::string_view value);
