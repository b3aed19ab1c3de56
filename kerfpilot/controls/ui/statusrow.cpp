/*
 * CStatusRow creates the bottom row's controls on the screen in its constructor and routes their
 * clicks through OnButton. Initialise must run next, since it stores the texts that the LED
 * colours, log lines and tool tips read. PLC updates arrive through OnPlcMessage, which copies the
 * PLC word image under the document's lock into words_. The fault and work-state words are then
 * checked against shownWords_, and any change goes into the document's status and log before the
 * lines are redrawn. Fault changes also reach the top-level window as messages that show or clear
 * the fault window, and OnClockTick rewrites the two time lines.
 */
#include "kerfpilot/controls/ui/statusrow.h"

#include <wx/statbmp.h>
#include <wx/toplevel.h>

#include <mutex>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/resourcebitmap.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/win/controltemplate.h"

using namespace status_row;
using station::ScreenId;

namespace {

constexpr int kStatusFontHeight = 14;
constexpr unsigned long kFaultLineBackground = 0x0000FFFF;
constexpr unsigned long kClockBackground = 0x00D8E7EC;

// The screens of the keys F2..F10, in button order.
constexpr std::array<ScreenId, 9> kScreenOfKey{ScreenId::F2, ScreenId::F3, ScreenId::F4,
                                               ScreenId::F5, ScreenId::F6, ScreenId::F7,
                                               ScreenId::F8, ScreenId::F9, ScreenId::F10};

// The coordinates go through win::ControlRect as a custom control with no id or text, so the row
// is laid out in the same units as the screens' templates.
wxRect Place(int x, int y, int width, int height) {
    return win::ControlRect({-1, win::ControlKind::Custom, x, y, width, height, ""});
}

CColorStatic* MakeLine(wxWindow& parent, int id, std::string_view text, const wxRect& rect) {
    return new CColorStatic(&parent, id, text, rect.GetPosition(), rect.GetSize());
}

// Comparing first keeps a line whose text is unchanged from being set again at every PLC update.
void ShowText(CColorStatic& line, const std::string& text) {
    if (line.Text() != text) {
        line.SetText(text);
    }
}

CDynamicLed* MakeLed(wxWindow& parent, int id, const wxRect& rect) {
    return new CDynamicLed(&parent, id, rect.GetPosition(), rect.GetSize());
}

// The function key that the screen itself answers to.
int OwnKeyIndex(ScreenId id) {
    for (std::size_t i = 0; i < kScreenOfKey.size(); ++i) {
        if (kScreenOfKey[i] == id) {
            // Button 0 is F1, so table index i belongs to button i + 1; ScreenId::F2 at index 0
            // gives button 1.
            return static_cast<int>(i) + 1;
        }
    }
    // A screen that no key in the table opens gets -1, and Initialise then disables no button.
    return -1;
}

}  // namespace

CStatusRow::CStatusRow(wxWindow& screen, CKerfpilotDoc& document, ScreenId screenId)
    : screen_(screen), document_(document), screenId_(screenId) {
    // Every control has the screen as its wx parent, so the screen's window destroys them; the raw
    // pointers kept here are valid only while the screen exists.
    workStateLine_ =
        MakeLine(screen, kWorkStateLineId, "系统工作状态：未启动", Place(7, 383, 327, 18));
    faultLine_ = MakeLine(screen, kFaultLineId, "故障：无", Place(kFaultLineLeft, 383, 327, 18));
    // The buttons sit 34 units apart from x 7, with ids kFirstFKeyId + i; for example i = 3 stands
    // at x 109 with id 1014 and is F4.
    for (int i = 0; i < 10; ++i) {
        const wxRect rect = Place(7 + 34 * i, 404, 30, 29);
        functionButtons_[i] =
            new CPushButton(&screen, kFirstFKeyId + i, rect.GetPosition(), rect.GetSize());
    }
    const wxRect recovery = Place(375, 404, 72, 29);
    faultRecovery_ = new CContinueButton(&screen, kFaultRecoveryId, "故障恢复",
                                         recovery.GetPosition(), recovery.GetSize());
    linkLed_ = MakeLed(screen, kLinkLedId, Place(468, 403, 13, 14));
    cuttingLed_ = MakeLed(screen, kCuttingLedId, Place(468, 419, 13, 14));
    clockLine_ = MakeLine(screen, kClockLineId, "正在获取当前时间...", Place(483, 403, 82, 14));
    runTimeLine_ = MakeLine(screen, kRunTimeLineId, "正在获取运行时间...", Place(483, 419, 82, 14));
    const wxRect picture = Place(kPictureLeft, 415, 86, 18);
    // No pointer to the picture is kept; a missing bitmap file leaves the control with an invalid
    // bitmap.
    new wxStaticBitmap(&screen, wxID_ANY, LoadResourceBitmap(kPictureBitmap), picture.GetPosition(),
                       picture.GetSize());
    // Button events from every control on the screen reach this handler, so OnButton skips the
    // ones that are not the row's, and the screen's own handlers still get them.
    screen.Bind(wxEVT_BUTTON, &CStatusRow::OnButton, this);
}

void CStatusRow::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == kFaultRecoveryId) {
        OnFaultRecovery(event.GetInt() != 0);
    } else if (id >= kFirstFKeyId && id < kFirstFKeyId + 10) {
        OnFunctionButton(id - kFirstFKeyId);
    } else {
        event.Skip();
    }
}

void CStatusRow::Initialise(const StatusRowTexts& texts) {
    // texts_ must be stored first: ShowLinkLed, RecoveryLogLine and AttachToolTips all read it.
    texts_ = texts;
    ShowCuttingLed(document_.DownloadActive != 0);
    faultLine_->SetColors(*wxBLACK, ColourFromRef(kFaultLineBackground));
    for (int i = 0; i < 10; ++i) {
        functionButtons_[i]->SetBitmap(kFirstFKeyBitmap + i);
    }
    if (const int own = OwnKeyIndex(screenId_); own >= 0) {
        functionButtons_[own]->Disable();
    }
    faultRecovery_->SetMode(CContinueButton::kPressAndHold);
    for (CColorStatic* clock : {clockLine_, runTimeLine_}) {
        clock->SetFontHeight(kStatusFontHeight);
        clock->SetColors(*wxBLACK, ColourFromRef(kClockBackground));
    }
    workStateLine_->SetFontHeight(kStatusFontHeight);
    faultLine_->SetFontHeight(kStatusFontHeight);
    // Without a link this does nothing, but ShowStatus below still draws the lines from the
    // document's status.
    RefreshWordValues();
    ShowStatus();
    AttachToolTips();
}

bool CStatusRow::LinkConnected() const {
    return document_.Plc.Connected != 0;
}

// The link alone, green while the PLC answers and its data is fresh: a write the PLC refused
// stands on the fault line, not here, as an operator reads a red lamp as a PLC out of reach.
void CStatusRow::ShowLinkLed() {
    int colour = led::kGreen;
    if (!document_.Status.LinkLive()) {
        // A link that is connected but not live takes the screen's FailedUpdateLed colour; only a
        // lost connection shows red.
        colour = LinkConnected() ? texts_.FailedUpdateLed : led::kRed;
    }
    linkLed_->UpdateLed(colour, led::kRound, 0);
}

void CStatusRow::ShowCuttingLed(bool active) {
    cuttingLed_->UpdateLed(active ? led::kGreen : led::kRed, led::kRound, 0);
}

void CStatusRow::RefreshWordValues() {
    // Without a link, words_ keeps the last copied values, or zeros before the first copy.
    if (!LinkConnected()) {
        return;
    }
    {
        // The lock covers only the copy, so the comparisons and logging below run without holding
        // it.
        std::lock_guard lock(document_.Plc.ImageLock);
        words_ = document_.Image.VW;
    }
    UpdateStatusTexts();
}

void CStatusRow::UpdateStatusTexts() {
    if (!LinkConnected()) {
        return;
    }
    const std::uint16_t faultWord = words_[PlcImage::kFaultWord];
    // An empty result means shownWords_ saw no change, so an unchanged fault word is neither
    // logged nor sent to the fault window again.
    if (const auto fault =
            shownWords_.FaultChange(faultWord, document_.ErrorTexts, texts_.Formats)) {
        document_.LogStatusLine(CKerfpilotDoc::StatusWord::Fault, faultWord, fault->Text);
        if (fault->IsFault) {
            TakePlcFault(*fault);
        } else {
            ClearPlcFault();
        }
    }
    const auto workState = shownWords_.WorkStateChange(words_[PlcImage::kWorkStateWord],
                                                       document_.WorkStateTexts, texts_.Formats);
    if (workState) {
        // The second text is recomputed only when the screen's texts give a normal state for it;
        // otherwise secondStateText_ keeps its earlier value, empty at first.
        if (texts_.NormalState1994) {
            secondStateText_ =
                SecondStateText({words_[PlcImage::kStateWord1994], &document_.StateTexts1994,
                                 *texts_.NormalState1994});
        }
        document_.Status.SetPlcWorkState(*workState);
        document_.LogStatusLine(CKerfpilotDoc::StatusWord::WorkState,
                                words_[PlcImage::kWorkStateWord], *workState + secondStateText_);
    }
    ShowStatusLines();
}

// The fault window comes up once for each new fault, not again on each screen that shows it.
void CStatusRow::TakePlcFault(const ::FaultLine& fault) {
    // Raise's result gates the message, so a fault that the status already holds sends nothing.
    if (document_.Status.Raise(StatusCause::PlcFault, fault.Condition)) {
        win::SendMessage(wxGetTopLevelParent(&screen_), station::kFaultText, fault_window::kShow,
                         station::TextParam(fault.Text));
    }
}

// The fault window keeps a cleared fault until the operator confirms it, and says it cleared.
void CStatusRow::ClearPlcFault() {
    const std::string* shown = document_.Status.ConditionText(StatusCause::PlcFault);
    if (!shown) {
        return;
    }
    // The text is copied before Clear, since the pointer points into the status that Clear
    // changes.
    const std::string cleared = *shown;
    document_.Status.Clear(StatusCause::PlcFault);
    win::SendMessage(wxGetTopLevelParent(&screen_), station::kFaultText, fault_window::kCleared,
                     station::TextParam(cleared));
}

void CStatusRow::ShowStatus() {
    ShowLinkLed();
    ShowStatusLines();
}

// Drawn at every PLC update: a line is rewritten only when its text changed.
void CStatusRow::ShowStatusLines() {
    // A run's state goes with its download, however the download was stopped.
    document_.Status.SetDownloading(document_.DownloadActive != 0);
    const StationStatus& status = document_.Status;
    ShowText(*faultLine_, status.FaultLine());
    // The second text is added only when the work state came from the PLC.
    ShowText(*workStateLine_, status.WorkStateFromPlc() ? status.WorkState() + secondStateText_
                                                        : status.WorkState());
}

win::LResult CStatusRow::OnClockTick() {
    const std::time_t now = std::time(nullptr);
    clockLine_->SetText(FormatClock(now));
    runTimeLine_->SetText(FormatRunningTime(document_.StartTime, now));
    return 0;
}

win::LResult CStatusRow::OnPlcMessage(win::MessageId message, win::WParam wParam,
                                      win::LParam /*lParam*/) {
    // A PLC update without a connection is ignored, and the LEDs keep their last state.
    if (message == station::kPlcUpdate && LinkConnected()) {
        RefreshWordValues();
        ShowLinkLed();
        // PlcCommOk is 1 exactly when the link is live at this update.
        document_.PlcCommOk = document_.Status.LinkLive() ? 1 : 0;
        ShowCuttingLed(document_.DownloadActive != 0);
    } else if (message == station::kPlcLinkLost) {
        ShowLinkLed();
    } else if (message == station::kDownloadState) {
        // wParam carries the download state, nonzero while downloading.
        ShowCuttingLed(wParam != 0);
    }
    return 0;
}

void CStatusRow::OnFaultRecovery(bool pressed) {
    // When HoldFaultRecovery returns true, the fault window is hidden.
    if (document_.HoldFaultRecovery(pressed, faultRecovery_->GetLabel().utf8_string(),
                                    RecoveryLogLine(pressed))) {
        win::SendMessage(wxGetTopLevelParent(&screen_), station::kFaultText, fault_window::kHide,
                         0);
    }
}

const std::string& CStatusRow::RecoveryLogLine(bool started) const {
    return started ? texts_.RecoveryStarted : texts_.RecoveryStopped;
}

void CStatusRow::OnFunctionButton(int index) {
    wxWindow* frame = wxGetTopLevelParent(&screen_);
    // Index 0 sends the F1 key for help, and indexes 1 to 9 ask for kScreenOfKey[index - 1]; for
    // example, index 4 switches to the F5 screen. Any other index does nothing.
    if (index == 0) {
        win::PostMessage(frame, station::kSysKeyDown, station::kKeyF1, 1);
    } else if (index > 0 && index <= static_cast<int>(kScreenOfKey.size())) {
        win::PostMessage(frame, station::kCommand, station::kSwitchViewCommand,
                         static_cast<win::LParam>(kScreenOfKey[index - 1]));
    }
}

void CStatusRow::AttachToolTips() {
    const std::array<wxWindow*, 5> others{faultRecovery_, linkLed_, cuttingLed_, clockLine_,
                                          runTimeLine_};
    // Entries 0 to 9 go to the F-buttons in order, and entries 10 to 14 go to recovery, link LED,
    // cutting LED, clock and running time.
    for (std::size_t i = 0; i < texts_.ToolTips.size(); ++i) {
        wxWindow* control = i < 10 ? functionButtons_[i] : others[i - 10];
        control->SetToolTip(wxString::FromUTF8(texts_.ToolTips[i]));
    }
}
