#include "platform/win/session.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdlib>

namespace win {
namespace {

SessionEnd*& CurrentSessionEnd() {
    static SessionEnd* current = nullptr;
    return current;
}

// For a Chinese locale GTK picks the XIM input method unless told otherwise. With no XIM server
// named (XMODIFIERS) it has nobody to talk to, and a window drawn off-screen and copied to the
// screen (the label view) then shows black. GTK's own input method is used instead.
void KeepInputMethodWithoutServer() {
    if (std::getenv("XMODIFIERS") != nullptr || std::getenv("GTK_IM_MODULE") != nullptr) {
        return;
    }
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return;
    }
    gchar* chosen = nullptr;
    g_object_get(settings, "gtk-im-module", &chosen, nullptr);
    if (chosen == nullptr || *chosen == '\0') {
        g_object_set(settings, "gtk-im-module", "gtk-im-context-simple", nullptr);
    }
    g_free(chosen);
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
    KeepInputMethodWithoutServer();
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
