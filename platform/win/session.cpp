#include "platform/win/session.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>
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

// The menus the toolkit shows: popup menus, a menu bar's drop-downs, a combo box's list.
std::vector<GtkWidget*> ShownMenus() {
    std::vector<GtkWidget*> menus;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(entry->data));
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(child)) {
            menus.push_back(child);
        }
    }
    g_list_free(windows);
    return menus;
}

// The menu shell a drop-down or submenu belongs to: the menu bar or the popup menu it opened from.
GtkWidget* OutermostMenuShell(GtkWidget* menu) {
    GtkWidget* shell = menu;
    while (GTK_IS_MENU(shell)) {
        GtkWidget* item = gtk_menu_get_attach_widget(GTK_MENU(shell));
        GtkWidget* parent =
            item != nullptr && GTK_IS_MENU_ITEM(item) ? gtk_widget_get_parent(item) : nullptr;
        if (parent == nullptr || !GTK_IS_MENU_SHELL(parent)) {
            break;
        }
        shell = parent;
    }
    return shell;
}

// As Escape would, but from the outermost shell: the menus close and let go of the keyboard and
// the pointer, and wx's loop that waits for a popup menu returns.
void CancelShownMenus() {
    for (GtkWidget* menu : ShownMenus()) {
        if (gtk_widget_get_visible(menu)) {
            gtk_menu_shell_cancel(GTK_MENU_SHELL(OutermostMenuShell(menu)));
        }
    }
}

// Work that shows its progress runs on the stack of the command that started it, letting timers
// and drawing through while it updates its dialog.
std::vector<wxGenericProgressDialog*> ShownProgressDialogs() {
    std::vector<wxGenericProgressDialog*> shown;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
            progress != nullptr && progress->IsShown()) {
            shown.push_back(progress);
        }
    }
    return shown;
}

// As its 取消 does: the work stops at its next update. Work that cannot be cancelled runs on.
void CancelShownWork() {
    for (wxGenericProgressDialog* progress : ShownProgressDialogs()) {
        progress->Close();
    }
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

void OpenModalDialogs::CancelAll() {
    std::vector<GtkWidget*> inWxLoop;
    for (auto dialog = dialogs_.rbegin(); dialog != dialogs_.rend(); ++dialog) {
        if ((*dialog)->IsModal()) {
            inWxLoop.push_back((*dialog)->GetHandle());
            (*dialog)->EndModal(wxID_CANCEL);
        }
    }
    // GTK's own dialogs run in gtk_dialog_run, modal while they run; wx knows none of those of
    // the print dialogs.
    GList* windows = gtk_window_list_toplevels();
    std::vector<GtkWidget*> shown;
    for (GList* entry = windows; entry != nullptr; entry = entry->next) {
        GtkWidget* widget = GTK_WIDGET(entry->data);
        if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget) &&
            gtk_window_get_modal(GTK_WINDOW(widget)) &&
            std::find(inWxLoop.begin(), inWxLoop.end(), widget) == inWxLoop.end()) {
            shown.push_back(GTK_WIDGET(g_object_ref(widget)));
        }
    }
    g_list_free(windows);
    for (GtkWidget* dialog : shown) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        g_object_unref(dialog);
    }
}

int OpenModalDialogs::Enter(wxDialog* dialog) {
    if (refuseNew_) {
        return wxID_CANCEL;
    }
    dialogs_.push_back(dialog);
    return wxID_NONE;
}

void OpenModalDialogs::Exit(wxDialog* dialog) {
    std::erase(dialogs_, dialog);
}

SessionEnd::SessionEnd() {
    CurrentSessionEnd() = this;
    openDialogs_.Register();
    closing_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseOnceDialogsReturned(); });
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

bool SessionEnd::Ending() {
    const SessionEnd* current = CurrentSessionEnd();
    return current != nullptr && current->ended_;
}

void SessionEnd::SetWindow(wxWindow* window) {
    window_ = window;
    if (endedEarly_ && window_) {
        closing_.Start(20);
    }
}

// Runs from the event loop (maybe a dialog's), not in the signal's own context.
void SessionEnd::OnSignal(int) {
    if (SessionEnd* current = CurrentSessionEnd()) {
        current->End();
    }
}

void SessionEnd::End() {
    ended_ = true;
    if (!window_ && !endedEarly_) {
        endedEarly_ = true;
        CancelAllOpen();
        return;
    }
    if (!window_ || closing_.IsRunning()) {
        return;
    }
    CancelAllOpen();
    closing_.Start(20);
}

void SessionEnd::CancelAllOpen() {
    openDialogs_.RefuseNew();
    CancelShownMenus();
    CancelShownWork();
    openDialogs_.CancelAll();
}

bool SessionEnd::AllReturned() const {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return openDialogs_.Empty() && ShownMenus().empty() && ShownProgressDialogs().empty() &&
           loop != nullptr && loop->IsMain();
}

void SessionEnd::CloseOnceDialogsReturned() {
    if (!AllReturned()) {
        CancelAllOpen();  // one the command opened after the last was cancelled
        return;
    }
    closing_.Stop();
    const std::vector<wxWindow*> others(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* other : others) {
        if (other != window_ && other->IsShown()) {
            other->Close(true);
        }
    }
    if (window_) {
        window_->Close(true);
    }
}

}  // namespace win
