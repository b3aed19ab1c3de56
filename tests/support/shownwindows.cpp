/*
 * Finds and measures windows on the X display for GUI tests. ShownTopLevelWindows lists the
 * viewable children of the root window, each with the title found within its frame; NewlyShown and
 * WaitUntilNewlyShown compare such lists; ShownPixels and SaveScreen capture what is drawn.
 * MeasureModalDialog opens a modal dialog, polls the list on a wx timer until the titled window
 * holds still, measures it and its controls, and ends it with wxID_CANCEL. The Expect functions
 * turn that measurement into test failures, and tool tips are looked up through GTK.
 */
#include "tests/support/shownwindows.h"

#include "tests/support/allowdialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/statbox.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Ten seconds of 100 ms polls for the dialog to come up.
constexpr int kMostTicks = 100;

// _NET_WM_NAME is read as UTF-8 first, up to 1024 32-bit units; when it is absent or empty, the
// older WM_NAME from XFetchName is used.
std::string WindowTitle(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            title = plain;
            XFree(plain);
        }
    }
    return title;
}

// The window's title or, under a window manager, that of the program's window it frames.
std::string TitleWithin(Display* display, Window window, int depth) {
    // The search is depth-first and the first non-empty title wins; depth bounds how far below the
    // frame it goes, 3 when called from ShownTopLevelWindows.
    std::string title = WindowTitle(display, window);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!title.empty() || depth == 0 ||
        !XQueryTree(display, window, &root, &parent, &children, &count)) {
        return title;
    }
    for (unsigned int i = 0; i < count && title.empty(); ++i) {
        title = TitleWithin(display, children[i], depth - 1);
    }
    if (children) {
        XFree(children);
    }
    return title;
}

// The shown dialog's controls all lie within its client area.
bool ControlsInside(const wxDialog& dialog) {
    // Child rectangles are relative to the client area, so the client rectangle starts at 0,0.
    // Hidden controls and top-level children are not checked.
    const wxRect client(wxPoint(), dialog.GetClientSize());
    for (const wxWindow* child : dialog.GetChildren()) {
        if (child->IsShown() && !child->IsTopLevel() && !client.Contains(child->GetRect())) {
            return false;
        }
    }
    return true;
}

// Pairs of the shown dialog's controls that overlap; a group box frames others and is left out.
std::string OverlappingControls(const wxDialog& dialog) {
    std::vector<const wxWindow*> controls;
    for (const wxWindow* child : dialog.GetChildren()) {
        if (child->IsShown() && !child->IsTopLevel() && !dynamic_cast<const wxStaticBox*>(child)) {
            controls.push_back(child);
        }
    }
    std::string pairs;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            // Each pair appears once, i before j, as " id/id"; when no controls overlap the string
            // stays empty, which ExpectWholeAndApart requires.
            if (controls[i]->GetRect().Intersects(controls[j]->GetRect())) {
                pairs += " " + std::to_string(controls[i]->GetId()) + "/" +
                         std::to_string(controls[j]->GetId());
            }
        }
    }
    return pairs;
}

wxDialog* ModalDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
            return dialog;
        }
    }
    return nullptr;
}

}  // namespace

void ExpectWholeOnScreen(const std::optional<MeasuredDialog>& dialog, const std::string& name) {
    // ASSERT returns from this function at once, so a dialog that never came up gives a single
    // failure.
    ASSERT_TRUE(dialog.has_value()) << name << " never came up";
    const ShownWindow& window = dialog->Window;
    EXPECT_TRUE(window.OnScreen()) << name << " at " << window.X << "," << window.Y << " "
                                   << window.Width << "x" << window.Height;
    EXPECT_GT(window.Width, 100) << name;
    EXPECT_GT(window.Height, 50) << name;
    EXPECT_TRUE(dialog->ContentInside) << name;
}

void ExpectWholeAndApart(const std::optional<MeasuredDialog>& dialog, const std::string& name) {
    ExpectWholeOnScreen(dialog, name);
    if (dialog) {
        EXPECT_EQ(dialog->OverlappingControls, "") << name;
    }
}

bool ShownWindow::OnScreen() const {
    // The screen is taken as a fixed 1024 by 768, and a window ending exactly at 1024,768 still
    // counts as on screen.
    return X >= 0 && Y >= 0 && X + Width <= 1024 && Y + Height <= 768;
}

std::vector<ShownWindow> ShownTopLevelWindows() {
    std::vector<ShownWindow> shown;
    // This opens its own connection to the display named by DISPLAY, and the list is empty when no
    // display can be opened.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return shown;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            // A frame's outer size, its border included.
            const int border = 2 * attributes.border_width;
            // For example, a width of 300 with a border of 1 is listed as 302.
            shown.push_back({TitleWithin(display, children[i], 3), attributes.x, attributes.y,
                             attributes.width + border, attributes.height + border});
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

std::vector<ShownWindow> NewlyShown(const std::vector<ShownWindow>& before) {
    std::vector<ShownWindow> added;
    for (const ShownWindow& window : ShownTopLevelWindows()) {
        // Only the rectangle is compared, not the title, so a window that moved or resized counts
        // as newly shown.
        const bool old = std::ranges::any_of(before, [&](const ShownWindow& seen) {
            return seen.X == window.X && seen.Y == window.Y && seen.Width == window.Width &&
                   seen.Height == window.Height;
        });
        if (!old) {
            added.push_back(window);
        }
    }
    return added;
}

bool WaitUntilNewlyShown(const std::vector<ShownWindow>& before) {
    for (int i = 0; i < 50; ++i) {
        if (!NewlyShown(before).empty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

wxImage ShownPixels(const wxRect& onScreen) {
    // The image starts cleared, so the result is black when there is no display or no image is
    // captured.
    wxImage pixels(onScreen.width, onScreen.height);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return pixels;
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), onScreen.x, onScreen.y,
                              onScreen.width, onScreen.height, AllPlanes, ZPixmap);
    if (image) {
        for (int y = 0; y < onScreen.height; ++y) {
            for (int x = 0; x < onScreen.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                // Red, green and blue are taken from bits 16, 8 and 0 of each pixel value.
                pixels.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

namespace {

// The first label inside a widget, in the order GTK lays them out.
std::optional<std::string> LabelWithin(GtkWidget* widget) {
    // A label is matched before any container search, and children are visited in GTK's order; a
    // widget with no label inside gives nullopt.
    if (GTK_IS_LABEL(widget)) {
        return std::string(gtk_label_get_text(GTK_LABEL(widget)));
    }
    std::optional<std::string> found;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next) {
            found = LabelWithin(GTK_WIDGET(child->data));
        }
        g_list_free(children);
    }
    return found;
}

// The tool tip's window this program shows now.
GtkWidget* ShownToolTipWindow() {
    GtkWidget* shown = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry && !shown; entry = entry->next) {
        GtkWidget* window = GTK_WIDGET(entry->data);
        // Only a mapped top-level window with the tooltip type hint counts, and the first one
        // found is returned.
        if (gtk_widget_get_mapped(window) &&
            gtk_window_get_type_hint(GTK_WINDOW(window)) == GDK_WINDOW_TYPE_HINT_TOOLTIP) {
            shown = window;
        }
    }
    g_list_free(windows);
    return shown;
}

}  // namespace

std::optional<std::string> ShownToolTip() {
    GtkWidget* window = ShownToolTipWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    // A tool tip shown without a label yields "", which stays distinct from nullopt, the result
    // when no tool tip is shown.
    return LabelWithin(window).value_or(std::string());
}

std::optional<wxRect> ShownToolTipRect() {
    GtkWidget* window = ShownToolTipWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    GdkWindow* shown = gtk_widget_get_window(window);
    wxRect rect(0, 0, gdk_window_get_width(shown), gdk_window_get_height(shown));
    // The size comes from the GDK window, and its origin in root-window coordinates replaces x and
    // y.
    gdk_window_get_origin(shown, &rect.x, &rect.y);
    return rect;
}

bool SaveScreen(const std::string& path) {
    // ImageMagick's import captures the root window, with the path put in single quotes; the
    // result is whether the command exited with status zero.
    return std::system(("import -window root '" + path + "'").c_str()) == 0;
}

std::optional<MeasuredDialog> MeasureModalDialog(const std::function<void()>& open,
                                                 const std::string& title,
                                                 const std::string& screenshot,
                                                 const std::function<void()>& whileShown) {
    // The toolkit's own dialogs (the file dialog) are no wx top-level windows: the one that
    // came up is taken from the hook.
    wxDialog* opened = nullptr;
    AllowDialog real([&opened](wxDialog& dialog) {
        opened = &dialog;
        return true;
    });
    std::optional<MeasuredDialog> measured;
    std::optional<ShownWindow> last;
    // steady counts ticks in a row that saw the same rectangle, and ticks counts all ticks up to
    // kMostTicks.
    int steady = 0;
    bool done = false;
    wxTimer poll;
    int ticks = 0;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done) {
            return;
        }
        std::optional<ShownWindow> now;
        std::string seen;
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            seen += " \"" + window.Title + "\"";
            if (window.Title == title) {
                now = window;
            }
        }
        // Settled: the same rectangle for half a second, and inside the screen. A loaded
        // machine's window manager can hold the dialog where it first put it for longer than
        // that before it carries out the program's fit; a dialog never brought inside is
        // measured where it stands at the end.
        const bool same = now && last && now->X == last->X && now->Y == last->Y &&
                          now->Width == last->Width && now->Height == last->Height;
        // A first sighting gives 0, so steady reaches 5 on the sixth tick that shows the same
        // rectangle, about 500 ms after the window was first seen.
        steady = same ? steady + 1 : 0;
        last = now;
        const bool lastTick = ++ticks >= kMostTicks;
        // steady of 5 implies now holds, since same needs it. On the last tick, a still window
        // that is off screen is measured anyway.
        if (steady >= 5 && (now->OnScreen() || lastTick)) {
            done = true;  // the ticks during whileShown's own waits do nothing
            measured = MeasuredDialog{*now, true, {}};
            if (whileShown) {
                whileShown();
            }
            // The screenshot is taken after whileShown, so it shows what whileShown left on
            // screen.
            if (!screenshot.empty() && !SaveScreen(screenshot)) {
                measured->Window.Title += " (no screenshot)";
            }
        } else if (!lastTick) {
            return;
        } else {
            // When no window has settled by the last tick, the test fails and nothing is measured,
            // but the dialog is still ended below.
            ADD_FAILURE() << "no window \"" << title << "\" among" << seen;
        }
        done = true;
        wxDialog* dialog = ModalDialog();
        // ModalDialog is asked first, and the hook's dialog is used only when no wx top-level
        // dialog is modal.
        dialog = dialog ? dialog : opened;
        if (dialog && dialog->IsModal()) {
            // When no modal dialog is left to inspect, ContentInside stays true and the overlaps
            // stay empty.
            if (measured) {
                measured->ContentInside = ControlsInside(*dialog);
                measured->OverlappingControls = OverlappingControls(*dialog);
            }
            dialog->EndModal(wxID_CANCEL);
        }
    });
    // Ticks fire only while an event loop runs: first whatever loop open() enters, then the Yield
    // loop below, until a tick has set done.
    poll.Start(100);
    open();
    while (!done) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    poll.Stop();
    return measured;
}
