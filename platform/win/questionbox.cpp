#include "platform/win/questionbox.h"

#include <wx/msgdlg.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace win {
namespace {

const char* IconName(GtkMessageType type) {
    switch (type) {
        case GTK_MESSAGE_INFO:
            return "dialog-information";
        case GTK_MESSAGE_WARNING:
            return "dialog-warning";
        case GTK_MESSAGE_QUESTION:
            return "dialog-question";
        case GTK_MESSAGE_ERROR:
            return "dialog-error";
        default:
            return nullptr;
    }
}

// The window on the screen with a window manager's caption and borders, where it has them.
GdkRectangle FrameOf(GtkWidget* window) {
    GdkRectangle frame{};
    if (GdkWindow* shown = gtk_widget_get_window(window)) {
        gdk_window_get_frame_extents(shown, &frame);
    }
    return frame;
}

// A box stands in the middle of the window it belongs to, or of the screen when that window is
// not shown. GTK's own centring leaves it at the corner when no window manager places it, and a
// window manager places it by its own rule (in a free corner) when the box is shown before its
// window is on the screen: the box is moved as it is shown and each time it takes a size, as it
// may grow once shown.
void Centre(GtkWidget* widget, GdkRectangle*, gpointer) {
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(widget));
    GdkRectangle area{};
    if (parent != nullptr && gtk_widget_get_mapped(GTK_WIDGET(parent))) {
        area = FrameOf(GTK_WIDGET(parent));
    } else {
        GdkDisplay* display = gtk_widget_get_display(widget);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (monitor == nullptr) {
            monitor = gdk_display_get_monitor(display, 0);
        }
        gdk_monitor_get_workarea(monitor, &area);
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (gtk_widget_get_mapped(widget)) {
        const GdkRectangle frame = FrameOf(widget);
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
    }
    gtk_window_move(GTK_WINDOW(widget), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
}

gboolean TakeKeyboard(GtkWidget* widget, GdkEvent*, gpointer) {
    gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
    return FALSE;
}

void PlaceBox(GtkWindow* box) {
    g_signal_connect(box, "size-allocate", G_CALLBACK(Centre), nullptr);
    Centre(GTK_WIDGET(box), nullptr, nullptr);
    // A box with no shown window to stand over (the refused second start's) takes the keyboard:
    // without a window manager Enter would go to whatever window lies under the pointer.
    GtkWindow* parent = gtk_window_get_transient_for(box);
    if (parent == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(parent))) {
        g_signal_connect(box, "map-event", G_CALLBACK(TakeKeyboard), nullptr);
    }
}

// A text of a message box breaks its lines anywhere, not only between words, so that a long path
// never widens the box past the screen, and a paragraph longer than the screen holds is shortened
// in its last line's middle, which keeps the end of a path (the file's name) in view.
void FitTexts(GtkMessageDialog* box) {
    constexpr int kMostLinesOfAParagraph = 8;
    GtkWidget* area = gtk_message_dialog_get_message_area(box);
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child != nullptr; child = child->next) {
        if (GTK_IS_LABEL(child->data)) {
            GtkLabel* label = GTK_LABEL(child->data);
            gtk_label_set_line_wrap(label, TRUE);
            gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
            gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_MIDDLE);
            gtk_label_set_lines(label, kMostLinesOfAParagraph);
            // A hyphen at a break would read as part of a file's name.
            PangoAttrList* attributes = gtk_label_get_attributes(label)
                                            ? pango_attr_list_copy(gtk_label_get_attributes(label))
                                            : pango_attr_list_new();
            pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
            gtk_label_set_attributes(label, attributes);
            pango_attr_list_unref(attributes);
        }
    }
    g_list_free(children);
}

// Runs as any widget is shown, before it is laid out: its icon, place and texts.
gboolean StyleMessageBox(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
    GObject* widget = static_cast<GObject*>(g_value_get_object(&parameters[0]));
    if (!GTK_IS_MESSAGE_DIALOG(widget) || g_object_get_data(widget, "kp-icon") != nullptr) {
        return TRUE;
    }
    PlaceBox(GTK_WINDOW(widget));
    FitTexts(GTK_MESSAGE_DIALOG(widget));
    GtkMessageType type = GTK_MESSAGE_OTHER;
    g_object_get(widget, "message-type", &type, nullptr);
    if (const char* name = IconName(type)) {
        GtkWidget* icon = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
        gtk_widget_show(icon);
        // The only way to give a message box an image, deprecated but kept throughout GTK 3.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(widget), icon);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_set_data(widget, "kp-icon", icon);
    }
    return TRUE;  // stay for the next one
}

}  // namespace

void ShowMessageBoxIcons() {
    static const gulong hook = [] {
        g_type_class_ref(GTK_TYPE_MESSAGE_DIALOG);  // its signals are known once it has a class
        return g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0,
                                          StyleMessageBox, nullptr, nullptr);
    }();
    (void)hook;
}

int AskQuestion(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
    wxMessageDialog box(parent, text, caption, style);
    box.SetYesNoCancelLabels(wxString::FromUTF8("是(&Y)"), wxString::FromUTF8("否(&N)"),
                             wxString::FromUTF8("取消"));
    return box.ShowModal();
}

}  // namespace win
