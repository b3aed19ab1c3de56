/*
 * Gives the PLC screens their shared behaviour: the set-up order, refreshes that wait for the
 * link, and PLC updates split into a full refresh or a one-marker refresh. Every write goes
 * through the document's COPCClient. A write the client refuses outright is logged by Written. A
 * write it hands over gets a completion that logs an untaken value, may keep the fault line until
 * the PLC holds the value, and then calls the caller's continuation.
 */
#include "kerfpilot/plc/ui/plcscreen.h"

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/plc/plcnotify.h"
#include "platform/win/controltemplate.h"

CPlcScreen::CPlcScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id)
    : CMachineScreen(parent, document, id) {
    // Skip lets the window's other show handling still run; hiding refreshes nothing.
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
    // Without the link not even the base's status lines refresh, so the controls keep the values
    // they last showed.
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
    // An update tagged kAnyWriter refreshes every area; any other tag is a marker write whose
    // lParam carries the byte in its low word and the bit in its high word.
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

// The link's write calls return nonzero when they accepted the write; zero logs the failure line
// at once with code 0.
bool CPlcScreen::Written(int handed, std::string_view controlText, std::string_view value) {
    if (handed == 0) {
        Document().WriteLog(FailedWriteLogText(controlText, value), 0);
    }
    return handed != 0;
}

// The completion captures the document and the finished log line, never the screen, so it can run
// after the screen is gone; then runs after the log in both outcomes.
PlcWriteDone CPlcScreen::LogIfNotTaken(std::string_view controlText, std::string_view value,
                                       PlcWriteDone then) {
    // The document outlives the link's writes; the screen may not.
    return [document = &Document(), line = FailedWriteLogText(controlText, value),
            then = std::move(then)](bool taken) {
        if (!taken) {
            document->WriteLog(line, 0);
        }
        if (then) {
            then(taken);
        }
    };
}

PlcWriteDone CPlcScreen::SayUntilHeld(const PlcValue& asked, std::string_view controlText,
                                      std::string_view value, PlcWriteDone then) {
    // The inner step runs after LogIfNotTaken has logged a refusal: the same line goes to
    // KeepUntilHeld, and only then is then called.
    return LogIfNotTaken(
        controlText, value,
        [plc = &Document().Plc, asked, line = FailedWriteLogText(controlText, value),
         then = std::move(then)](bool taken) {
            if (!taken) {
                plc->KeepUntilHeld({asked}, line);
            }
            if (then) {
                then(taken);
            }
        });
}

bool CPlcScreen::WriteField(const CNumKeyBoardStatic& field, int area, int address, int writerTag,
                            std::string_view controlText, PlcWriteDone then) {
    if (!Linked()) {
        return false;
    }
    const std::string text = field.Text();
    COPCClient& plc = Document().Plc;
    // Word areas are parsed as int and sent with WriteWord; every other area is parsed as double
    // and sent with WriteValue. A failed parse returns false before anything reaches the link or
    // the log.
    if (area == kPlcWords) {
        int value = 0;
        return ParseInt(text, value) &&
               Written(plc.WriteWord(writerTag, area, address, value,
                                     SayUntilHeld({area, address, 0, static_cast<double>(value)},
                                                  controlText, text, std::move(then))),
                       controlText, text);
    }
    double value = 0.0;
    return ParseDouble(text, value) &&
           Written(plc.WriteValue(
                       writerTag, area, address, value,
                       SayUntilHeld({area, address, 0, value}, controlText, text, std::move(then))),
                   controlText, text);
}

void CPlcScreen::WriteHold(int writerTag, int byte, int bit, bool pressed,
                           std::string_view controlText) {
    if (Linked()) {
        const char* value = pressed ? "1" : "0";
        // A hold logs a write the PLC did not take, but unlike a toggle it keeps no fault line
        // waiting for the value.
        Written(Document().Plc.WriteHold(writerTag, byte, bit, pressed,
                                         LogIfNotTaken(controlText, value)),
                controlText, value);
    }
}

void CPlcScreen::WriteBit(int writerTag, int byte, int bit, int value,
                          std::string_view controlText) {
    if (Linked()) {
        const char* text = value ? "1" : "0";
        Written(Document().Plc.WriteBit(
                    writerTag, kPlcMarkers, byte, bit, static_cast<std::uint16_t>(value),
                    SayUntilHeld({kPlcMarkers, byte, bit, static_cast<double>(value)}, controlText,
                                 text)),
                controlText, text);
    }
}

wxRect CPlcScreen::CreateCellText(int boxId, CellOf cellOf, int k, std::string_view text,
                                  CColorStatic*& created) {
    // The box must exist, because FindControl's result is dereferenced; its rect feeds cellOf, the
    // text fills the cell's text part and the lamp part is returned.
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
    // A missing control gives an empty text; a found label is converted to UTF-8.
    const wxWindow* control = win::FindControl(screen, id);
    return control ? std::string(control->GetLabel().ToUTF8().data()) : std::string();
}
