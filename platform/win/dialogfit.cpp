#include "platform/win/dialogfit.h"

#include <gdk/gdkx.h>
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

// The window on the screen as the user sees it: under a window manager with its caption and
// borders (placed by the frame's corner, as gtk_window_move places it).
wxRect FrameOf(GtkWindow* window) {
    wxRect rect;
    gtk_window_get_position(window, &rect.x, &rect.y);
    gtk_window_get_size(window, &rect.width, &rect.height);
    if (GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(shown, &frame);
        rect.width += frame.width - gdk_window_get_width(shown);
        rect.height += frame.height - gdk_window_get_height(shown);
    }
    return rect;
}

// GTK's own dialogs size themselves after the screen (the file chooser takes all of it): one
// that does not fit is brought down to the screen less a margin, which leaves room for the lists
// it opens at its bottom (the file chooser's filter list), centred.
wxRect ToolkitDialogInside(wxRect frame, const wxRect& area) {
    const wxRect room = wxRect(area).Deflate(area.width / 20, area.height / 20);
    if (frame.width >= area.width) {
        frame.width = room.width;
        frame.x = room.x;
    }
    if (frame.height >= area.height) {
        frame.height = room.height;
        frame.y = room.y;
    }
    return Inside(frame, area);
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
        const wxRect frame = FrameOf(window);
        const wxRect fitted =
            GTK_IS_DIALOG(window) ? ToolkitDialogInside(frame, area) : Inside(frame, area);
        if (fitted.GetSize() != frame.GetSize()) {
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            // The window manager's caption and borders stay around the smaller window.
            gtk_window_resize(window, width - (frame.width - fitted.width),
                              height - (frame.height - fitted.height));
        }
        if (fitted.GetPosition() != frame.GetPosition()) {
            gtk_window_move(window, fitted.x, fitted.y);
        }
    }
    g_list_free(windows);
}

}  // namespace

bool HasWindowManagerFrame(const wxTopLevelWindow& window) {
    GdkWindow* shown = gtk_widget_get_window(window.GetHandle());
    if (shown == nullptr || !window.IsShown()) {
        return false;
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(shown, &frame);
    return frame.width > gdk_window_get_width(shown) || frame.height > gdk_window_get_height(shown);
}

void TakeKeyboardFocus(const wxTopLevelWindow& window) {
    GdkWindow* shown = gtk_widget_get_window(window.GetHandle());
    if (shown == nullptr) {
        return;
    }
    // A window manager weighs a request by its time: the server's now, not "any time".
    const guint32 now =
        GDK_IS_X11_WINDOW(shown) ? gdk_x11_get_server_time(shown) : GDK_CURRENT_TIME;
    gdk_window_focus(shown, now);
}

void MakeBeforeShow(wxTopLevelWindow& window) {
    gtk_widget_realize(static_cast<GtkWidget*>(window.GetHandle()));
}

void RaiseWithoutFocus(wxTopLevelWindow& window) {
    if (GdkWindow* shown = gtk_widget_get_window(static_cast<GtkWidget*>(window.GetHandle()))) {
        gdk_window_raise(shown);
    }
}

wxRect ScreenArea() {
    const int index = wxDisplay::GetFromPoint(wxPoint(0, 0));
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

wxRect ShownFrameRect(const wxTopLevelWindow& window) {
    auto* widget = static_cast<GtkWidget*>(window.GetHandle());
    if (widget == nullptr || !gtk_widget_get_realized(widget)) {
        return window.GetRect();
    }
    return FrameOf(GTK_WINDOW(widget));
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
