#include "kerfpilot/controls/ui/dialogerrorwarning.h"

#include <wx/artprov.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <array>
#include <utility>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"

namespace {

using win::ControlKind;
using win::ControlTemplate;

constexpr int kOkId = 1;
constexpr int kTextLineId = 1225;
constexpr int kWidth = 250;  // dialog units
constexpr int kHeight = 90;
constexpr int kTextFontHeight = 20;

// The text line holds two lines of text; a longer text makes the window taller.
constexpr ControlTemplate kOkButton{kOkId, ControlKind::Button, 100, 68, 50, 15, "确定"};
constexpr ControlTemplate kIcon{-1, ControlKind::Custom, 10, 14, 22, 22, ""};
constexpr ControlTemplate kTextLine{kTextLineId, ControlKind::Custom, 40, 10, 200, 50, ""};

const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 255, 0);

constexpr char kClearedNote[] = "（此故障已解除）";

// The next flash shows green while set; shared by the whole process and never
// reset.
bool nextFlashGreen = true;

}  // namespace

CDialogErrorWarning::CDialogErrorWarning(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("故障警告"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX),
      blinkTimer_(this, kBlinkTimerId) {
    win::SizeTemplateDialogInUnits(*this, kWidth, kHeight);
    const wxRect icon = win::ControlRect(kIcon);
    // The icon theme is read when the first fault is shown, not while the station starts.
    icon_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, icon.GetPosition(), icon.GetSize());
    const wxRect line = win::ControlRect(kTextLine);
    textLine_ = new CColorStatic(this, kTextLineId, "警告", line.GetPosition(), line.GetSize());
    textLine_->SetFontHeight(kTextFontHeight);
    textLine_->SetColors(*wxBLACK, kRed);
    textLine_->SetMultiLine(true);
    win::CreateControls(*this, {&kOkButton, 1});
    okButton_ = win::FindControl(*this, kOkId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ShowWarning(false); }, kOkId);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ShowWarning(false); });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnBlinkTick(); }, kBlinkTimerId);
}

void CDialogErrorWarning::LoadLanguageTexts() {
    LanguageTable table;
    if (!table.Read(AppFolder(), "ErrorWarning")) {
        return;
    }
    const WindowTexts texts = table.TextsToApply();
    win::ApplyControlTexts(*this, texts.ControlTexts, texts.Caption);
}

void CDialogErrorWarning::ShowWarning(bool show) {
    if (std::exchange(cleared_, false)) {
        textLine_->SetColors(*wxBLACK, kRed);
    }
    if (!show) {
        blinkTimer_.Stop();
        Hide();
        return;
    }
    if (!icon_->GetBitmap().IsOk()) {
        const wxSize size = icon_->GetSize();  // a new bitmap would resize it to its own size
        icon_->SetBitmap(
            wxArtProvider::GetBitmap(wxASCII_STR(wxART_WARNING), wxASCII_STR(wxART_MESSAGE_BOX)));
        icon_->SetSize(size);
    }
    Show();
    // Without a window manager nothing keeps the window over its frame.
    win::RaiseWithoutFocus(*this);
    textLine_->SetText(messageText_);
    FitToText();
    blinkTimer_.Start(kBlinkPeriodMs);
}

void CDialogErrorWarning::KeepOver(wxWindow& frame) {
    for (wxWindow* child : frame.GetChildren()) {
        if (auto* window = dynamic_cast<CDialogErrorWarning*>(child); window && window->IsShown()) {
            win::RaiseWithoutFocus(*window);
        }
    }
}

void CDialogErrorWarning::ShowFaultCleared(std::string_view fault) {
    if (fault.empty() || !IsShown() || cleared_ ||
        !std::string_view(messageText_).ends_with(fault)) {
        return;
    }
    cleared_ = true;
    blinkTimer_.Stop();
    textLine_->SetColors(*wxBLACK, kGreen);
    textLine_->SetText(messageText_ + "\n" + kClearedNote);
    FitToText();
}

// Sized once shown: a window sized again before its first showing can come out 1 x 1 when no
// window manager answers.
void CDialogErrorWarning::FitToText() {
    const wxRect line = win::ControlRect(kTextLine);
    const int extra = std::max(0, textLine_->WrappedTextHeight(line.width) - line.height);
    const wxSize client = win::DialogUnitsToPixels(kWidth, kHeight) + wxSize(0, extra);
    if (client == GetClientSize()) {
        return;
    }
    textLine_->SetSize(line.width, line.height + extra);
    const wxRect ok = win::ControlRect(kOkButton);
    okButton_->Move(ok.x, ok.y + extra);
    win::SizeTemplateDialog(*this, client);
}

void CDialogErrorWarning::OnBlinkTick() {
    textLine_->SetColors(*wxBLACK, nextFlashGreen ? kGreen : kRed);
    nextFlashGreen = !nextFlashGreen;
}
