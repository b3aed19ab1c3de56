/*
 * Builds the F9 manual operation screen from fixed placement tables. The constructor makes the
 * buttons, lamps and numeric fields and keeps them in id-keyed maps. It binds each button either
 * to its ManualButton entry or, for the mode buttons, to OnMode, and each value field to
 * OnValueEntered. SetUpControls sets the hold modes, field limits and limit captions. Refreshes
 * copy the MB, QB, VD and VW areas into local buffers before reading bits and values. Button and
 * mode writes return early while the PLC is not linked.
 */
#include "kerfpilot/plc/ui/formviewf9.h"

#include <stdexcept>

#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/questionbox.h"

namespace {

using win::ControlKind;

// Where a control of the screen stands, in dialog units.
struct Place {
    // The id keys the control maps, and the rectangle is in dialog units.
    int Id;
    int X, Y, Width, Height;
};

// Statics with id -1 are unit labels that are never looked up again.
constexpr std::array kControls{
    win::ControlTemplate{1294, ControlKind::GroupBox, 7, 7, 191, 99, "位置参数显示"},
    win::ControlTemplate{1296, ControlKind::Static, 14, 24, 78, 12, "工夹当前位置："},
    win::ControlTemplate{1178, ControlKind::Static, 94, 24, 60, 12, "0"},
    win::ControlTemplate{-1, ControlKind::Static, 158, 24, 30, 12, "mm"},
    win::ControlTemplate{1297, ControlKind::Static, 14, 44, 78, 12, "工夹目标位置："},
    win::ControlTemplate{1179, ControlKind::Static, 94, 44, 60, 12, "0"},
    win::ControlTemplate{-1, ControlKind::Static, 158, 44, 30, 12, "mm"},
    win::ControlTemplate{1301, ControlKind::Static, 14, 64, 78, 12, "锯座当前位置："},
    win::ControlTemplate{1183, ControlKind::Static, 94, 64, 60, 12, "0"},
    win::ControlTemplate{-1, ControlKind::Static, 158, 64, 30, 12, "mm"},
    win::ControlTemplate{1302, ControlKind::Static, 14, 84, 78, 12, "靠板座位置："},
    win::ControlTemplate{1184, ControlKind::Static, 94, 84, 60, 12, "0"},
    win::ControlTemplate{-1, ControlKind::Static, 158, 84, 30, 12, "mm"},

    win::ControlTemplate{1303, ControlKind::GroupBox, 7, 114, 191, 265, "锯座操作"},
    win::ControlTemplate{1306, ControlKind::Static, 14, 262, 170, 12, "单次锯切宽度(200-3300)"},
    win::ControlTemplate{-1, ControlKind::Static, 102, 278, 30, 12, "mm"},
    win::ControlTemplate{1307, ControlKind::Static, 14, 298, 170, 12, "锯座前进速度设置(5-80)"},
    win::ControlTemplate{-1, ControlKind::Static, 102, 314, 30, 12, "m/min"},
    win::ControlTemplate{1308, ControlKind::Static, 14, 340, 78, 12, "锯座当前速度："},
    win::ControlTemplate{1196, ControlKind::Static, 94, 340, 50, 12, "0"},
    win::ControlTemplate{-1, ControlKind::Static, 148, 340, 30, 12, "m/min"},

    win::ControlTemplate{1309, ControlKind::GroupBox, 203, 7, 464, 44, "工作方式切换"},
    win::ControlTemplate{1088, ControlKind::GroupBox, 203, 59, 464, 320, "手动操作界面"},
    win::ControlTemplate{1311, ControlKind::GroupBox, 210, 72, 225, 200, "工夹座"},
    win::ControlTemplate{-1, ControlKind::Static, 410, 188, 20, 12, "mm"},
    win::ControlTemplate{1304, ControlKind::Static, 216, 252, 120, 12,
                         "手动工夹测试动作位(0-10)："},
    win::ControlTemplate{1313, ControlKind::GroupBox, 440, 72, 222, 200, "靠板操作"},
    win::ControlTemplate{1314, ControlKind::GroupBox, 210, 276, 225, 98, "压梁操作"},
    win::ControlTemplate{1316, ControlKind::GroupBox, 440, 276, 222, 98, "辅助操作"},
};

// Buttons that FindManualButton does not know are treated as mode buttons.
constexpr std::array kButtonPlaces{
    Place{1078, 14, 130, 158, 18},  Place{1080, 14, 152, 158, 18},  Place{1081, 14, 174, 158, 18},
    Place{1082, 14, 196, 158, 18},  Place{1119, 14, 218, 158, 18},  Place{1205, 14, 240, 158, 18},
    Place{1231, 215, 22, 100, 20},  Place{1232, 370, 22, 100, 20},  Place{1159, 216, 88, 190, 18},
    Place{1160, 216, 110, 190, 18}, Place{1161, 216, 132, 190, 18}, Place{1162, 216, 154, 190, 18},
    Place{1163, 216, 184, 146, 18}, Place{1168, 216, 214, 190, 18}, Place{1133, 446, 88, 180, 18},
    Place{1134, 446, 110, 180, 18}, Place{1135, 446, 132, 180, 18}, Place{1136, 446, 154, 180, 18},
    Place{1326, 446, 176, 180, 18}, Place{1124, 216, 292, 190, 18}, Place{1125, 216, 316, 190, 18},
    Place{1126, 216, 340, 190, 18}, Place{1145, 446, 292, 180, 18}, Place{1147, 446, 316, 180, 18},
    Place{1148, 446, 340, 180, 18},
};

// Each lamp beside its button.
constexpr std::array kLampPlaces{
    Place{1113, 177, 132, 13, 14}, Place{1114, 177, 154, 13, 14}, Place{1115, 177, 176, 13, 14},
    Place{1116, 177, 198, 13, 14}, Place{1123, 177, 220, 13, 14}, Place{1251, 177, 242, 13, 14},
    Place{1233, 320, 25, 13, 14},  Place{1234, 475, 25, 13, 14},  Place{1171, 411, 90, 13, 14},
    Place{1328, 411, 112, 13, 14}, Place{1329, 411, 134, 13, 14}, Place{1139, 631, 90, 13, 14},
    Place{1140, 631, 112, 13, 14}, Place{1141, 631, 134, 13, 14}, Place{1142, 631, 156, 13, 14},
    Place{1327, 631, 178, 13, 14}, Place{1129, 411, 294, 13, 14}, Place{1130, 411, 318, 13, 14},
    Place{1131, 411, 342, 13, 14}, Place{1154, 631, 294, 13, 14}, Place{1156, 631, 318, 13, 14},
    Place{1157, 631, 342, 13, 14},
};

// The numeric entry fields. Their ids must match the FieldIds of valueFields_, since handlers and
// limits look them up by that id.
constexpr std::array kFieldPlaces{
    Place{1194, 14, 276, 84, 16},
    Place{1195, 14, 312, 84, 16},
    Place{1164, 366, 186, 40, 16},
    Place{1325, 340, 250, 48, 16},
};

// A button id with no ManualButton indexes this array by its offset from kManualModeButtonId, so
// only the manual and automatic ids may lack an entry.
constexpr const char* kModeTexts[] = {kManualModeText, kAutomaticModeText};

wxRect Pixels(const Place& place) {
    return win::ControlRect(
        {place.Id, ControlKind::Custom, place.X, place.Y, place.Width, place.Height, ""});
}

// Throws std::out_of_range for an id that has no control, and returns the control itself rather
// than its pointer.
template <typename Map>
auto& Found(const Map& map, int id) {
    const auto found = map.find(id);
    if (found == map.end()) {
        throw std::out_of_range("no such control");
    }
    return *found->second;
}

}  // namespace

CFormViewF9::CFormViewF9(wxWindow* parent, CKerfpilotDoc& document)
    : CPlcScreen(parent, document, station::ScreenId::F9),
      valueFields_(ManualValueFields(document.Defaults())) {
    win::CreateControls(*this, kControls);
    for (const Place& place : kButtonPlaces) {
        const ManualButton* button = FindManualButton(place.Id);
        const char* text = button ? button->Text : kModeTexts[place.Id - kManualModeButtonId];
        const wxRect rect = Pixels(place);
        buttons_[place.Id] =
            new CContinueButton(this, place.Id, text, rect.GetPosition(), rect.GetSize());
        if (button) {
            Bind(
                wxEVT_BUTTON,
                [this, button](wxCommandEvent& event) { OnButton(*button, event.GetInt() != 0); },
                place.Id);
        } else {
            Bind(
                wxEVT_BUTTON, [this, id = place.Id](wxCommandEvent&) { OnMode(id); }, place.Id);
        }
    }
    for (const Place& place : kLampPlaces) {
        const wxRect rect = Pixels(place);
        lamps_[place.Id] = new CDynamicLed(this, place.Id, rect.GetPosition(), rect.GetSize());
        // Each lamp starts red and round until the first refresh picks its real look.
        lamps_[place.Id]->SetLed(led::kRed, led::kRound, 0);
    }
    for (const Place& place : kFieldPlaces) {
        const wxRect rect = Pixels(place);
        fields_[place.Id] =
            new CNumKeyBoardStatic(this, place.Id, rect.GetPosition(), rect.GetSize());
        // Fields show "0" until RefreshValues writes the PLC's values.
        fields_[place.Id]->SetTextLocked("0");
    }
    for (const PlcValueField& field : valueFields_) {
        Bind(
            wxEVT_BUTTON, [this, &field](wxCommandEvent&) { OnValueEntered(field); },
            field.FieldId);
    }
}

CContinueButton& CFormViewF9::Button(int id) const {
    return Found(buttons_, id);
}

CDynamicLed& CFormViewF9::Lamp(int id) const {
    return Found(lamps_, id);
}

CNumKeyBoardStatic& CFormViewF9::Field(int id) const {
    return Found(fields_, id);
}

void CFormViewF9::SetUpControls() {
    for (const ManualButton& button : ManualButtons()) {
        // Only Hold buttons are switched to press-and-hold; the others toggle their bit on each
        // click.
        if (button.Kind == ManualButtonKind::Hold) {
            Button(button.Id).SetMode(CContinueButton::kPressAndHold);
        }
    }
    for (const PlcValueField& field : valueFields_) {
        Field(field.FieldId).SetLimits(field.Low, field.High);
    }
    // The captions name the limits in force.
    const DefaultSettings& settings = Document().Defaults();
    // Rebuilds each caption from its current text and the limits in the document's defaults.
    win::SetControlText(*this, kCutWidthCaptionId,
                        LimitCaption(ControlText(*this, kCutWidthCaptionId), settings.MinBoardSize,
                                     settings.MaxBoardSize));
    win::SetControlText(*this, kRetreatButtonId,
                        LimitCaption(ControlText(*this, kRetreatButtonId), settings.ClampRetreatMin,
                                     settings.ClampRetreatMax, kRetreatCaptionTail));
}

std::string CFormViewF9::ControlLabel(int id) const {
    return ControlText(*this, id);
}

void CFormViewF9::OnButton(const ManualButton& button, bool pressed) {
    if (!Linked()) {
        return;
    }
    const PlcMarker& marker = button.Marker;
    if (button.Kind == ManualButtonKind::Hold) {
        // The pressed flag is written straight to the bit, so the release clears it.
        WriteHold(kManualControlWriter, marker.Byte, marker.Bit, pressed, ControlLabel(button.Id));
        return;
    }
    // Re-reads MB so the toggle inverts the latest bit, e.g. a set bit is written as 0.
    CopyArea(markers_, Image().MB);
    WriteBit(kManualControlWriter, marker.Byte, marker.Bit, Bit(marker) ? 0 : 1,
             ControlLabel(button.Id));
}

void CFormViewF9::OnMode(int id) {
    if (!Linked()) {
        return;
    }
    // Reads both mode bits from markers_ as they were last copied.
    const bool manual = Bit(plc_address::kManualMode);
    const bool automatic = Bit(plc_address::kAutomaticMode);
    // The manual switch also weighs whether a download is active; the automatic switch looks only
    // at the two mode bits.
    const ModeSwitch change =
        id == kManualModeButtonId
            ? ManualModeSwitch(manual, automatic, Document().DownloadActive != 0)
            : AutomaticModeSwitch(manual, automatic);
    // If the switch asks and the user declines, nothing is written.
    if (change.Ask && !ConfirmStopDownload()) {
        return;
    }
    if (change.Writes.empty()) {
        return;
    }
    const std::string text = ControlLabel(id);
    // Written records the outcome together with the button's text and the value "1".
    Written(WriteModeSwitch(Document().Plc, change, FailedWriteLogText(text, "1"),
                            LogIfNotTaken(text, "1")),
            text, "1");
}

bool CFormViewF9::ConfirmStopDownload() {
    if (win::AskQuestion(
            this, wxString::FromUTF8(Message(11, "正在自动加工，是否停止并切换为手动模式？")),
            wxString::FromUTF8(Message(12, "系统提示")), wxYES_NO | wxICON_WARNING) != wxID_YES) {
        return false;
    }
    // Manual mode ends the download, as stopping it on the cutting screen does.
    Document().DownloadActive = 0;
    // Turns the status row's cutting lamp red to match the ended download.
    StatusRow().CuttingLed().UpdateLed(led::kRed, led::kRound, 0);
    return true;
}

void CFormViewF9::OnValueEntered(const PlcValueField& field) {
    // Picks the caption whose text names the write. For example, field 1325 falls to 1304, the
    // static caption on its own row in kControls.
    const int caption = field.FieldId == 1194   ? kCutWidthCaptionId
                        : field.FieldId == 1195 ? 1307
                        : field.FieldId == 1164 ? kRetreatButtonId
                                                : 1304;
    WriteField(Field(field.FieldId), field.Area, field.Address, kManualControlWriter,
               ControlLabel(caption));
}

void CFormViewF9::RefreshAreas() {
    // The order matters: RefreshButtonTexts copies MB before marker lamps read it, then output
    // lamps, then values.
    RefreshButtonTexts();
    RefreshLamps(PlcBit::kOutput);
    RefreshValues();
}

void CFormViewF9::RefreshMarker(int byte, int bit) {
    CopyArea(markers_, Image().MB);
    // Finds the lamps and the button text tied to this one bit, so only those are redrawn.
    const OneBitRefresh refresh = OneBitRefreshOf(byte, bit);
    for (const ManualLamp* lamp : refresh.Lamps) {
        ShowLamp(*lamp);
    }
    if (refresh.Text) {
        const bool set = Bit(refresh.Text->Marker);
        const std::string text = set ? Message(kOneBitSawStopMessage, refresh.Text->WhenSet)
                                     : Message(kOneBitSawStartMessage, refresh.Text->WhenClear);
        Button(refresh.Text->Id).SetLabel(wxString::FromUTF8(text));
    }
    // Output lamps are redrawn on every marker change as well.
    RefreshLamps(PlcBit::kOutput);
}

void CFormViewF9::RefreshButtonTexts() {
    CopyArea(markers_, Image().MB);
    for (const ManualButtonText& text : ManualButtonTexts()) {
        const std::string shown = Bit(text.Marker) ? Message(text.MessageWhenSet, text.WhenSet)
                                                   : Message(text.MessageWhenClear, text.WhenClear);
        Button(text.Id).SetLabel(wxString::FromUTF8(shown));
    }
    RefreshLamps(PlcBit::kMarker);
}

void CFormViewF9::RefreshLamps(decltype(PlcBit::Area) area) {
    // Only the output area is re-copied here. Callers asking for marker lamps must have copied MB
    // into markers_ first.
    if (area == PlcBit::kOutput) {
        CopyArea(outputs_, Image().QB);
    }
    for (const ManualLamp& lamp : ManualLamps()) {
        if (lamp.Source.Area == area) {
            ShowLamp(lamp);
        }
    }
}

void CFormViewF9::ShowLamp(const ManualLamp& lamp) {
    // The lamp's rule maps the bit to a colour and a visibility; a lamp that is not visible is
    // hidden.
    const LampLook look = LampLookFor(lamp.Rule, Bit(lamp.Source));
    CDynamicLed& led = Lamp(lamp.LedId);
    led.UpdateLed(look.Colour, led::kRound, 0);
    led.Show(look.Visible);
}

void CFormViewF9::RefreshValues() {
    // VD addresses count bytes and the reals are four bytes each, so address 8 reads reals_[2];
    // at() throws past the end.
    CopyArea(reals_, Image().VD);
    for (const PlcReadOnlyField& field : ManualReadOnlyFields()) {
        win::SetControlText(*this, field.FieldId,
                            PlcRealText(reals_.at(field.Address / 4), "%.1f"));
    }
    CopyArea(words_, Image().VW);
    for (const PlcValueField& field : valueFields_) {
        // Each field's text comes from the word or real area, depending on the field.
        Field(field.FieldId).SetTextLocked(PlcFieldText(field, words_, reals_));
    }
}

bool CFormViewF9::Bit(const PlcBit& bit) const {
    // Any area other than kOutput reads the marker bytes.
    const auto& bytes = bit.Area == PlcBit::kOutput ? std::span<const std::uint8_t>(outputs_)
                                                    : std::span<const std::uint8_t>(markers_);
    return (bytes[bit.Byte] >> bit.Bit) & 1;
}
