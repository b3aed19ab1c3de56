/*
 * Builds the modeless fault window: a fixed-size, centred text line above an OK button. Both the
 * button and the close box hide the window instead of destroying it. SetMessageText only stores
 * the text, and ShowWarning(true) copies it onto the label, so a text set while the window is
 * hidden appears at the next show.
 */
#include "kerfpilot/shell/ui/dialogerrorwarning.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kerfpilot/shell/appfolder.h"
#include "kerfpilot/shell/languagetable.h"
#include "platform/win/controltemplate.h"

namespace {

constexpr int kTextLineId = 1225;

}  // namespace

CDialogErrorWarning::CDialogErrorWarning(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("故障警告")) {
    // wxST_NO_AUTORESIZE keeps the 360 x 40 size, so a long fault text set later cannot widen the
    // window that SetSizerAndFit sized once.
    textLine_ = new wxStaticText(this, kTextLineId, wxString::FromUTF8("警告"), wxDefaultPosition,
                                 wxSize(360, 40), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(textLine_, 0, wxALL | wxEXPAND, 12);
    sizer->Add(new wxButton(this, wxID_OK, wxString::FromUTF8("确定")), 0,
               wxALL | wxALIGN_CENTRE_HORIZONTAL, 12);
    SetSizerAndFit(sizer);
    // Confirming or closing only hides it: the frame shows it again with the next fault.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ShowWarning(false); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ShowWarning(false); });
}

void CDialogErrorWarning::LoadLanguageTexts() {
    LanguageTable table;
    // Without a readable ErrorWarning file the built-in Chinese caption and texts stay.
    if (!table.Read(AppFolder(), "ErrorWarning")) {
        return;
    }
    const WindowTexts texts = table.TextsToApply();
    win::ApplyControlTexts(*this, texts.ControlTexts, texts.Caption);
}

void CDialogErrorWarning::ShowWarning(bool show) {
    if (show) {
        textLine_->SetLabel(wxString::FromUTF8(messageText_));
    }
    Show(show);
}
