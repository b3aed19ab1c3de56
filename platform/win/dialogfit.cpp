#include "platform/win/dialogfit.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "platform/win/controltemplate.h"

namespace win {

namespace {

// How often GTK's own dialogs are looked at while a modal dialog runs: they appear, and size
// themselves, after the modal loop has started.
constexpr int kFitIntervalMs = 100;

// The rectangle moved, and if need be shrunk, to lie inside the area.
wxRect Inside(wxRect rect, const wxRect& area) {
    rect.width = std::min(rect.width, area.width);
    rect.height = std::min(rect.height, area.height);
    rect.x = std::clamp(rect.x, area.x, area.GetRight() - rect.width + 1);
    rect.y = std::clamp(rect.y, area.y, area.GetBottom() - rect.height + 1);
    return rect;
}

bool IsMainWindow(GtkWindow* window) {
    const wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top && static_cast<void*>(top->GetHandle()) == static_cast<void*>(window);
}

// wx's template dialogs: a size collapsed by the toolkit is given back.
void RestoreTemplateSizes() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsShown()) {
            continue;
        }
        const wxSize least = dialog->GetMinClientSize();
        const wxSize client = dialog->GetClientSize();
        if (least.x > 0 && least.y > 0 && (client.x < least.x || client.y < least.y)) {
            dialog->SetClientSize(least);
        }
    }
}

// GTK's own windows (the file chooser, the print dialog, message boxes) and wx's alike.
void MoveGtkWindowsInside(const wxRect& area) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry; entry = entry->next) {
        GtkWindow* window = GTK_WINDOW(entry->data);
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) ||
            gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || IsMainWindow(window)) {
            continue;
        }
        wxRect rect;
        gtk_window_get_position(window, &rect.x, &rect.y);
        gtk_window_get_size(window, &rect.width, &rect.height);
        const wxRect fitted = Inside(rect, area);
        if (fitted.GetSize() != rect.GetSize()) {
            gtk_window_resize(window, fitted.width, fitted.height);
        }
        if (fitted.GetPosition() != rect.GetPosition()) {
            gtk_window_move(window, fitted.x, fitted.y);
        }
    }
    g_list_free(windows);
}

}  // namespace

wxRect ScreenArea() {
    const int index = wxDisplay::GetFromPoint(wxPoint(0, 0));
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

void SizeTemplateDialog(wxDialog& dialog, const wxSize& clientSize) {
    // Set once: a second, equal client size before the first show gives a 1 x 1 window when no
    // window manager answers.
    dialog.SetMinClientSize(clientSize);
    dialog.SetClientSize(clientSize);
    const wxWindow* parent = dialog.GetParent();
    const wxRect around = parent ? parent->GetScreenRect() : ScreenArea();
    wxRect rect(wxPoint(), dialog.GetSize());
    rect = rect.CentreIn(around);
    dialog.Move(Inside(rect, ScreenArea()).GetPosition());
}

void SizeTemplateDialogInUnits(wxDialog& dialog, int width, int height) {
    SizeTemplateDialog(dialog, DialogUnitsToPixels(width, height));
}

void FitShownDialogsInScreen() {
    RestoreTemplateSizes();
    MoveGtkWindowsInside(ScreenArea());
}

KeepDialogsInScreen::KeepDialogsInScreen() {
    timer_.Bind(wxEVT_TIMER, [](wxTimerEvent&) { FitShownDialogsInScreen(); });
}

int KeepDialogsInScreen::Enter(wxDialog*) {
    if (open_++ == 0) {
        timer_.Start(kFitIntervalMs);
    }
    wxTheApp->CallAfter([] { FitShownDialogsInScreen(); });
    return wxID_NONE;
}

void KeepDialogsInScreen::Exit(wxDialog*) {
    if (--open_ == 0) {
        timer_.Stop();
    }
}

}  // namespace win
