/*
 * Finds this process's visible GTK file dialog among GTK's toplevel windows and reads from it: the
 * current filter's name, whether that filter matches a display name, and the screen rectangle of
 * the first visible combo box inside it. ExpectFilterListWhole clicks that box through
 * wxUIActionSimulator. It treats toplevel windows that were not there before the click as the
 * opened list, waiting until their set stays the same for five rounds of 100 ms. It then saves the
 * screen, checks each new window and the GTK menu's entries, and closes the list with Escape.
 */
#include "tests/support/filechooser.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/shownwindows.h"

namespace {

// Returns the first visible toplevel that implements GtkFileChooser, or null. Only the list is
// freed, not the windows in it.
GtkWidget* ShownFileChooser() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry && !found; entry = entry->next) {
        auto* window = GTK_WIDGET(entry->data);
        if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_visible(window)) {
            found = window;
        }
    }
    g_list_free(windows);
    return found;
}

// Depth-first through containers, internal children included because forall is used. The early
// return keeps the first visible combo box found from being replaced by a later one.
void FindComboBox(GtkWidget* widget, gpointer found) {
    auto** combo = static_cast<GtkWidget**>(found);
    if (*combo) {
        return;
    }
    if (GTK_IS_COMBO_BOX(widget) && gtk_widget_get_visible(widget)) {
        *combo = widget;
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), FindComboBox, found);
    }
}

GtkFileFilter* ShownFilter() {
    GtkWidget* chooser = ShownFileChooser();
    return chooser ? gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)) : nullptr;
}

// Whether every entry of the menu lies within its window, none scrolled away.
bool EntriesInside(GtkWidget* menu, GtkWidget* popup) {
    bool inside = true;
    GList* entries = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* entry = entries; entry; entry = entry->next) {
        auto* item = GTK_WIDGET(entry->data);
        int x = 0;
        int y = 0;
        if (gtk_widget_get_visible(item) &&
            (!gtk_widget_translate_coordinates(item, popup, 0, 0, &x, &y) || y < 0 ||
             y + gtk_widget_get_allocated_height(item) > gtk_widget_get_allocated_height(popup))) {
            inside = false;
        }
    }
    g_list_free(entries);
    return inside;
}

// Whether the shown popup list (a menu) shows all its entries.
bool PopupListWhole() {
    // Looks for a visible toplevel whose child is a GtkMenu. When there are several, the last one
    // decides; when none is shown, the result is false.
    bool whole = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry; entry = entry->next) {
        GtkWidget* popup = GTK_WIDGET(entry->data);
        GtkWidget* menu = GTK_IS_BIN(popup) ? gtk_bin_get_child(GTK_BIN(popup)) : nullptr;
        if (menu && GTK_IS_MENU(menu) && gtk_widget_get_visible(popup)) {
            whole = EntriesInside(menu, popup);
        }
    }
    g_list_free(windows);
    return whole;
}

// Serves as a window's identity in the sets below. A window that moves or resizes counts as a
// different window.
std::string Described(const ShownWindow& window) {
    return "\"" + window.Title + "\" at " + std::to_string(window.X) + "," +
           std::to_string(window.Y) + " " + std::to_string(window.Width) + "x" +
           std::to_string(window.Height);
}

std::set<std::string> Described(const std::vector<ShownWindow>& windows) {
    std::set<std::string> described;
    for (const ShownWindow& window : windows) {
        described.insert(Described(window));
    }
    return described;
}

}  // namespace

// Empty both when no dialog is shown and when the filter has no name.
std::string ShownFileFilterName() {
    GtkFileFilter* filter = ShownFilter();
    const char* name = filter ? gtk_file_filter_get_name(filter) : nullptr;
    return name ? name : "";
}

bool ShownFileFilterLists(const std::string& fileName) {
    GtkFileFilter* filter = ShownFilter();
    if (!filter) {
        return false;
    }
    // Only the display name is filled in, and contains says so. The filter decides on that field
    // alone.
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = fileName.c_str();
    return gtk_file_filter_filter(filter, &info);
}

std::optional<wxRect> ShownFileFilterButton() {
    GtkWidget* chooser = ShownFileChooser();
    GtkWidget* combo = nullptr;
    if (chooser) {
        FindComboBox(chooser, &combo);
    }
    if (!combo) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    int originX = 0;
    int originY = 0;
    // Coordinates relative to the dialog, later shifted by the dialog's GdkWindow origin to give
    // screen coordinates.
    if (!gtk_widget_translate_coordinates(combo, chooser, 0, 0, &x, &y)) {
        return std::nullopt;
    }
    gdk_window_get_origin(gtk_widget_get_window(chooser), &originX, &originY);
    GtkAllocation size;
    gtk_widget_get_allocation(combo, &size);
    return wxRect(originX + x, originY + y, size.width, size.height);
}

void ExpectFilterListWhole(const std::string& screenshot) {
    using namespace std::chrono_literals;
    const auto button = ShownFileFilterButton();
    ASSERT_TRUE(button.has_value()) << "the file dialog shows a filter list";
    // Windows present before the click. Anything new afterwards is taken to be the list.
    const std::set<std::string> before = Described(ShownTopLevelWindows());
    wxUIActionSimulator user;
    // Clicks the button's centre: a box at (100,200) of 80x30 is clicked at (140,215).
    user.MouseMove(button->GetPosition() + button->GetSize() / 2);
    user.MouseClick();
    // The list is a window of its own, settled once it keeps its place for half a second.
    std::vector<ShownWindow> opened;
    std::set<std::string> last;
    // At most 100 rounds of 100 ms, about ten seconds. Each round yields so the click and the
    // list's opening are processed. steady counts consecutive rounds with the same set and stops
    // the loop at 5.
    for (int i = 0, steady = 0; i < 100 && steady < 5; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(100ms);
        opened.clear();
        std::set<std::string> now;
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            // The toolkit's hidden helper windows lie wholly above or left of the screen.
            const bool seen = window.X + window.Width > 0 && window.Y + window.Height > 0;
            if (seen && !before.contains(Described(window))) {
                opened.push_back(window);
                now.insert(Described(window));
            }
        }
        // An empty set never counts as steady, so the loop goes on waiting until something opens.
        steady = !now.empty() && now == last ? steady + 1 : 0;
        last = now;
    }
    ASSERT_FALSE(opened.empty()) << "the filter list opened";
    SaveScreen(screenshot);
    for (const ShownWindow& window : opened) {
        EXPECT_TRUE(window.OnScreen()) << "the filter list " << Described(window);
    }
    EXPECT_TRUE(PopupListWhole()) << "every filter shows, none scrolled away";
    // After Escape, ten rounds of 50 ms let the list close before the caller goes on.
    user.Char(WXK_ESCAPE);
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(50ms);
    }
}
