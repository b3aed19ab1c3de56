#include "kerfpilot/controls/ui/workprogressdialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kRange = 1000;
// The dialog answers its 取消 only while it is updated; more often would only slow the work.
constexpr long kUpdateEveryMs = 50;

wxString FromUtf8(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

CWorkProgressDialog::CWorkProgressDialog(wxWindow* parent, std::string_view title)
    : parent_(parent), title_(FromUtf8(title)) {}

CWorkProgressDialog::~CWorkProgressDialog() {
    if (!dialog_) {
        return;
    }
    dialog_.reset();
    // GTK delivers no keys to a window that lost the focus to the dialog until it is given back.
    if (focusBefore_) {
        focusBefore_->SetFocus();
    }
}

void CWorkProgressDialog::Open(std::string_view text) {
    focusBefore_ = wxWindow::FindFocus();
    dialog_ = std::make_unique<wxProgressDialog>(title_, FromUtf8(text), kRange, parent_,
                                                 wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_SMOOTH);
    if (auto* cancel = dynamic_cast<wxButton*>(dialog_->FindWindow(wxID_CANCEL))) {
        cancel->SetLabel(wxString::FromUTF8("取消"));
    }
    // Without a window manager nobody places it: over the middle of the station.
    dialog_->SetSize(dialog_->GetBestSize());
    dialog_->CentreOnScreen();
}

bool CWorkProgressDialog::Update(long long done, long long total, std::string_view text) {
    if (cancelled_) {
        return false;
    }
    const long now = clock_.Time();
    if (now < kShowAfterMs || (dialog_ && now - lastShownMs_ < kUpdateEveryMs)) {
        return true;
    }
    lastShownMs_ = now;
    if (!dialog_) {
        Open(text);
    }
    // The dialog ends itself at its maximum, waiting for a close: work that still reports is
    // not done.
    const auto shown = static_cast<int>(std::clamp(total > 0 ? done * kRange / total : 0LL, 0LL,
                                                   static_cast<long long>(kRange - 1)));
    const bool going =
        total > 0 ? dialog_->Update(shown, FromUtf8(text)) : dialog_->Pulse(FromUtf8(text));
    cancelled_ = !going;
    // The dialog lets through only drawing and the input for its 取消; the station's timers run
    // too, with the messages they post (its clock's tick), so that its screens go on showing the
    // time while the work runs. Its windows take no input meanwhile.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_TIMER | wxEVT_CATEGORY_UI);
    }
    wxTheApp->ProcessPendingEvents();
    return going;
}
