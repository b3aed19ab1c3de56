#include "kerfpilot/plc/ui/plcscreen.h"

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/plc/plcnotify.h"
#include "platform/win/controltemplate.h"

CPlcScreen::CPlcScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id,
                       StatusWords& shownWords)
    : CMachineScreen(parent, document, id, shownWords) {
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) {
            RefreshAll();
        }
    });
}

void CPlcScreen::OnInitialUpdate() {
    LoadLanguageTexts();
    SetUpControls();
    InitialiseStatusRow();
    RefreshAll();
}

void CPlcScreen::RefreshAll() {
    if (!Linked()) {
        return;
    }
    RefreshAreas();
    CMachineScreen::RefreshAll();
}

bool CPlcScreen::Linked() const {
    return Document().Plc.Connected != 0;
}

const PlcImage& CPlcScreen::Image() const {
    return Document().Image;
}

win::LResult CPlcScreen::OnPlcMessage(win::MessageId message, win::WParam wParam,
                                      win::LParam lParam) {
    if (message == station::kPlcUpdate && Linked()) {
        if (wParam == static_cast<win::WParam>(kAnyWriter)) {
            RefreshAreas();
        } else {
            RefreshMarker(station::LowWord(lParam), station::HighWord(lParam));
        }
    }
    // The row: the words, and the link and cutting LEDs by the screen's rule.
    return CStatusScreen::OnPlcMessage(message, wParam, lParam);
}

bool CPlcScreen::Written(int result, std::string_view controlText, std::string_view value) {
    if (result == 0) {
        Document().WriteLog(FailedWriteLogText(controlText, value), 0);
    }
    return result != 0;
}

bool CPlcScreen::WriteField(const CNumKeyBoardStatic& field, int area, int address, int writerTag,
                            std::string_view controlText) {
    if (!Linked()) {
        return false;
    }
    const std::string text = field.Text();
    if (area == kPlcWords) {
        int value = 0;
        return ParseInt(text, value) &&
               Written(Document().Plc.WriteWord(writerTag, area, address, value), controlText,
                       text);
    }
    double value = 0.0;
    return ParseDouble(text, value) &&
           Written(Document().Plc.WriteValue(writerTag, area, address, value), controlText, text);
}

void CPlcScreen::WriteHold(int writerTag, int byte, int bit, bool pressed,
                           std::string_view controlText) {
    if (Linked()) {
        Written(Document().Plc.WriteHold(writerTag, byte, bit, pressed), controlText,
                pressed ? "1" : "0");
    }
}

void CPlcScreen::WriteBit(int writerTag, int byte, int bit, int value,
                          std::string_view controlText) {
    if (Linked()) {
        Written(Document().Plc.WriteBit(writerTag, kPlcMarkers, byte, bit,
                                        static_cast<std::uint16_t>(value)),
                controlText, value ? "1" : "0");
    }
}

wxRect CPlcScreen::CreateCellText(int boxId, CellOf cellOf, int k, std::string_view text,
                                  CColorStatic*& created) {
    const wxRect box = win::FindControl(*this, boxId)->GetRect();
    const GridCell cell = cellOf({box.x, box.y, box.width, box.height}, k);
    created = new CColorStatic(this, wxID_ANY, text, wxPoint(cell.Text.X, cell.Text.Y),
                               wxSize(cell.Text.Width, cell.Text.Height));
    created->SetMultiLine(true);
    return {cell.Lamp.X, cell.Lamp.Y, cell.Lamp.Width, cell.Lamp.Height};
}

void ShowBitLamp(CDynamicLed& led, bool set) {
    led.UpdateLed(set ? led::kGreen : led::kRed, led::kRound, 0);
}

std::string ControlText(const wxWindow& screen, int id) {
    const wxWindow* control = win::FindControl(screen, id);
    return control ? std::string(control->GetLabel().ToUTF8().data()) : std::string();
}
