#include "platform/win/session.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <clocale>
#include <csignal>

namespace win {
namespace {

SessionEnd*& CurrentSessionEnd() {
    static SessionEnd* current = nullptr;
    return current;
}

}  // namespace

std::unique_ptr<wxLocale> UseChineseLocale() {
    auto locale = std::make_unique<wxLocale>();
    {
        wxLogNull quiet;  // a missing locale or catalog is not the operator's concern
        if (!locale->Init(wxLANGUAGE_CHINESE_SIMPLIFIED)) {
            return nullptr;
        }
    }
    std::setlocale(LC_NUMERIC, "C");
    return locale;
}

void OpenModalDialogs::EndAll() {
    for (auto dialog = dialogs_.rbegin(); dialog != dialogs_.rend(); ++dialog) {
        // A message box waits in GTK's own loop and is answered by the operator only.
        if ((*dialog)->IsModal()) {
            (*dialog)->EndModal(wxID_CANCEL);
        }
    }
}

int OpenModalDialogs::Enter(wxDialog* dialog) {
    dialogs_.push_back(dialog);
    return wxID_NONE;
}

void OpenModalDialogs::Exit(wxDialog* dialog) {
    std::erase(dialogs_, dialog);
}

SessionEnd::SessionEnd() {
    CurrentSessionEnd() = this;
    openDialogs_.Register();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        wxTheApp->SetSignalHandler(signal, &SessionEnd::OnSignal);
    }
}

SessionEnd::~SessionEnd() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
    openDialogs_.Unregister();
    CurrentSessionEnd() = nullptr;
}

// Runs from the main loop, not in the signal's own context.
void SessionEnd::OnSignal(int) {
    if (SessionEnd* current = CurrentSessionEnd()) {
        current->End();
    }
}

void SessionEnd::End() {
    if (!window_) {
        return;
    }
    // Open dialogs give way first, so that their callers are done before the window goes.
    openDialogs_.EndAll();
    wxTheApp->CallAfter([this] {
        if (window_) {
            window_->Close(true);
        }
    });
}

}  // namespace win
