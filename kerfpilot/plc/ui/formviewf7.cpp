/*
 * Implements the F7 marker screen. The constructor lays out the group box and the two selection
 * buttons with their lamps, and binds handlers. SetUpControls adds one button per M.txt line and
 * disables writing. Each show or hide disables writing again; after a show, the password is asked
 * once the event is done, DebugAccess checks it, and a timer polls the result, enabling writing
 * only when it passes. Marker writes toggle or hold bits through the base writers, and refreshes
 * copy the MB area into markers_ before redrawing captions and the two selection lamps.
 */
#include "kerfpilot/plc/ui/formviewf7.h"

#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/plc/signalgrid.h"
#include "kerfpilot/plc/signallists.h"
#include "platform/win/controltemplate.h"

namespace {

using win::ControlKind;

// A marker's index in markers_ is Byte * 8 + Bit, so these selections are indexes 3 and 34.
constexpr PlcMarker kCommissioning{0, 3};
constexpr PlcMarker kDryRun{4, 2};

// Turns dialog units into a pixel rectangle by passing a template that carries only the geometry.
wxRect Pixels(int x, int y, int width, int height) {
    return win::ControlRect({-1, ControlKind::Custom, x, y, width, height, ""});
}

// How often the timer asks DebugAccess for the check's result while an entry is being checked.
constexpr int kPasswordPollMs = 20;

wxString Caption(bool set) {
    return wxASCII_STR(set ? "ON" : "OFF");
}

}  // namespace

CFormViewF7::CFormViewF7(wxWindow* parent, CKerfpilotDoc& document)
    : CPlcScreen(parent, document, station::ScreenId::F7), access_(document.DebugPasswordCheck()) {
    const std::array<win::ControlTemplate, 1> box{
        {{kMarkerBoxId, ControlKind::GroupBox, 8, 7, 657, 344, "M信号 M0.0_M31.7"}}};
    win::CreateControls(*this, box);
    const wxRect commissioning = Pixels(14, 359, 122, 14);
    commissioning_ = new CContinueButton(this, kCommissioningId, "调机选择",
                                         commissioning.GetPosition(), commissioning.GetSize());
    const wxRect dryRun = Pixels(196, 359, 122, 14);
    dryRun_ =
        new CContinueButton(this, kDryRunId, "空运转选择", dryRun.GetPosition(), dryRun.GetSize());
    const wxRect commissioningLed = Pixels(140, 359, 13, 14);
    commissioningLed_ = new CDynamicLed(this, kCommissioningLedId, commissioningLed.GetPosition(),
                                        commissioningLed.GetSize());
    const wxRect dryRunLed = Pixels(322, 359, 13, 14);
    dryRunLed_ = new CDynamicLed(this, kDryRunLedId, dryRunLed.GetPosition(), dryRunLed.GetSize());
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelection(kCommissioningId, kCommissioning); },
        kCommissioningId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelection(kDryRunId, kDryRun); }, kDryRunId);
    // One handler serves all 256 marker ids: the id minus the first id gives the marker index, and
    // a nonzero event int is passed on as pressed.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& event) {
            OnMarkerButton(event.GetId() - kFirstMarkerButtonId, event.GetInt() != 0);
        },
        kFirstMarkerButtonId, kFirstMarkerButtonId + 255);
    Bind(wxEVT_SHOW, &CFormViewF7::OnShow, this);
    // Without an owner the timer hears its own events.
    passwordCheck_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPasswordChecked(); });
}

void CFormViewF7::SetUpControls() {
    CreateMarkerButtons();
    // Every button starts disabled, so nothing can be written until a password passes.
    EnableWriting(false);
}

void CFormViewF7::CreateMarkerButtons() {
    const std::vector<MarkerLine> lines = ReadMarkerList(Document().AppFolder / "M.txt");
    // Copies the markers first, so each new caption shows the PLC's current bit.
    CopyArea(markers_, Image().MB);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const MarkerLine& line = lines[k];
        // at() throws if M.txt names an index of 256 or more.
        Marker& marker = markerButtons_.at(line.Index);
        const wxRect button =
            CreateCellText(kMarkerBoxId, MarkerCell, static_cast<int>(k), line.Text, marker.Text);
        // The button id is the first id plus the marker index, which is what the range handler
        // subtracts back out.
        marker.Button = new CContinueButton(this, kFirstMarkerButtonId + line.Index,
                                            Caption(MarkerBit(line.Index)).utf8_string(),
                                            button.GetPosition(), button.GetSize());
        marker.Hold = line.Hold;
        // Hold markers send a write on both press and release, rather than toggling on click.
        if (line.Hold) {
            marker.Button->SetMode(CContinueButton::kPressAndHold);
        }
    }
}

void CFormViewF7::OnMarkerButton(int index, bool pressed) {
    // Ignores the click when the PLC is not linked, the screen is locked, the index is out of
    // range, or M.txt never listed that marker.
    if (!Linked() || !access_.Unlocked() || index < 0 || index >= 256 ||
        !markerButtons_[index].Button) {
        return;
    }
    const Marker& marker = markerButtons_[index];
    // The marker's own label text goes with the write.
    const std::string text = marker.Text->Text();
    // The write's update notice shows the PLC's value on the caption.
    if (marker.Hold) {
        // The pressed flag goes straight to the PLC bit, so releasing the button clears what
        // pressing set.
        WriteHold(kMarkerButtonWriter, index / 8, index % 8, pressed, text);
        return;
    }
    // Re-reads MB right before toggling, so the write inverts the latest bit: a set bit is written
    // as 0 and a clear one as 1.
    CopyArea(markers_, Image().MB);
    WriteBit(kMarkerButtonWriter, index / 8, index % 8, MarkerBit(index) ? 0 : 1, text);
}

void CFormViewF7::OnSelection(int id, const PlcMarker& marker) {
    if (!Linked() || !access_.Unlocked()) {
        return;
    }
    CopyArea(markers_, Image().MB);
    const bool set = (markers_[marker.Byte] >> marker.Bit) & 1;
    // Both selections share kCommissioningWriter and are logged with their button's caption.
    WriteBit(kCommissioningWriter, marker.Byte, marker.Bit, set ? 0 : 1, ControlText(*this, id));
}

void CFormViewF7::RefreshAreas() {
    CopyArea(markers_, Image().MB);
    for (std::size_t index = 0; index < markerButtons_.size(); ++index) {
        const Marker& marker = markerButtons_[index];
        if (marker.Button) {
            ShowCaption(marker, static_cast<int>(index));
        }
    }
    ShowSelectionLeds();
}

void CFormViewF7::RefreshMarker(int byte, int bit) {
    CopyArea(markers_, Image().MB);
    // Maps the bit that changed to its button, e.g. byte 2, bit 5 gives index 21; the selection
    // lamps are redrawn whatever the bit is.
    const int index = byte * 8 + bit;
    if (index >= 0 && index < 256 && markerButtons_[index].Button) {
        ShowCaption(markerButtons_[index], index);
    }
    ShowSelectionLeds();
}

void CFormViewF7::ShowCaption(const Marker& marker, int index) {
    marker.Button->SetLabel(Caption(MarkerBit(index)));
}

void CFormViewF7::ShowSelectionLeds() {
    ShowBitLamp(*commissioningLed_, MarkerBit(kCommissioning.Byte * 8 + kCommissioning.Bit));
    ShowBitLamp(*dryRunLed_, MarkerBit(kDryRun.Byte * 8 + kDryRun.Bit));
}

void CFormViewF7::OnShow(wxShowEvent& event) {
    // Lets the base classes see the show event as well.
    event.Skip();
    if (event.IsShown()) {
        access_.OnShown();
        // Deferred so the dialog opens only after the screen has finished showing.
        CallAfter(&CFormViewF7::AskPassword);
    } else {
        access_.OnHidden();
    }
    // Writing is disabled on both show and hide, so every visit needs a fresh password.
    EnableWriting(false);
}

void CFormViewF7::AskPassword() {
    // Prevents a second prompt while the screen is hidden, already unlocked, or still checking an
    // entry.
    if (!IsShown() || access_.Unlocked() || access_.Checking()) {
        return;
    }
    // Without its password file no entry can pass: the screen says so instead of asking, and a
    // file that is there but refused (a folder, a FIFO) is named in the event log.
    CStdioFileEx passwordFile;
    // The file is opened only to learn that it exists and can be read; it is closed again before
    // asking.
    if (!OpenSiteFile(passwordFile, Document().AppFolder / "F7.pas")) {
        ShowRefusal(PasswordCheck::FileMissing);
        return;
    }
    passwordFile.Close();
    wxPasswordEntryDialog ask(this, wxString::FromUTF8(kDebugPasswordPrompt),
                              wxString::FromUTF8(kDebugPasswordCaption));
    // Cancel simply returns, and the screen stays locked.
    if (ask.ShowModal() != wxID_OK) {
        return;
    }
    access_.Start(std::string(ask.GetValue().ToUTF8().data()));
    passwordCheck_.Start(kPasswordPollMs);
}

// A wrong password asks again; Cancel leaves the screen locked, and so does a password file
// that is missing or refused, which no entry can mend.
void CFormViewF7::OnPasswordChecked() {
    // Empty while the check is still running.
    const auto result = access_.Poll();
    if (!result) {
        if (!access_.Checking()) {
            passwordCheck_.Stop();  // forgotten when the screen was left
        }
        return;
    }
    passwordCheck_.Stop();
    if (*result == PasswordCheck::Passed) {
        EnableWriting(true);
        return;
    }
    ShowRefusal(*result);
    // Only a wrong entry asks again, so the prompt repeats until it passes or is cancelled; any
    // other refusal ends with the message.
    if (*result == PasswordCheck::Wrong) {
        AskPassword();
    }
}

void CFormViewF7::ShowRefusal(PasswordCheck result) {
    wxMessageDialog refused(this, wxString::FromUTF8(PasswordRefusalText(result)),
                            wxString::FromUTF8(kDebugPasswordCaption), wxOK | wxICON_ERROR);
    refused.ShowModal();
}

void CFormViewF7::EnableWriting(bool enable) {
    for (const Marker& marker : markerButtons_) {
        if (marker.Button) {
            marker.Button->Enable(enable);
        }
    }
    // These two exist from the constructor onward; marker buttons may be missing and are skipped.
    commissioning_->Enable(enable);
    dryRun_->Enable(enable);
}
