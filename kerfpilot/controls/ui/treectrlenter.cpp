#include "kerfpilot/controls/ui/treectrlenter.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// The tip window's input region is empty: the X server hands its clicks to the window below.
void TakeNoClicks(GtkWidget* window, gpointer) {
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(gtk_widget_get_window(window), nothing, 0, 0);
    cairo_region_destroy(nothing);
}

// One tip window for every tree, that lets every click through. Like GTK's own tip window it
// lives as long as the program: GTK may still show it when a tree goes.
GtkWidget* ToolTipWindowTakingNoClicks() {
    static GtkWidget* const window = [] {
        GtkWidget* tip = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_type_hint(GTK_WINDOW(tip), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_container_set_border_width(GTK_CONTAINER(tip), 4);
        GtkWidget* label = gtk_label_new(nullptr);
        gtk_container_add(GTK_CONTAINER(tip), label);
        gtk_widget_show(label);
        g_signal_connect(tip, "realize", G_CALLBACK(TakeNoClicks), nullptr);
        return tip;
    }();
    return window;
}

// The tree's tip text, as wx sets it for the item under the pointer, in the tip window.
gboolean ShowTipText(GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer) {
    gchar* text = gtk_widget_get_tooltip_text(widget);
    if (text == nullptr) {
        return FALSE;
    }
    GtkWidget* tip = GTK_WIDGET(gtk_widget_get_tooltip_window(widget));
    gtk_label_set_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(tip))), text);
    g_free(text);
    return TRUE;
}

}  // namespace

CTreeCtrlEnter::CTreeCtrlEnter(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                               long style)
    : wxTreeCtrl(parent, id, pos, size, style) {
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CTreeCtrlEnter::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
        editedItem_ = wxTreeItemId();
        event.Skip();
    });
    Bind(wxEVT_TREE_DELETE_ITEM, [this](wxTreeEvent& event) {
        styles_.erase(event.GetItem().GetID());
        event.Skip();
    });
    UseToolTipWindowTakingNoClicks();
}

// GTK shows a tip under the pointer, over the next items, where its window would take the first
// click meant for them; the tree's tips come in a window that lets every click through. GTK still
// decides when a tip shows and where.
void CTreeCtrlEnter::UseToolTipWindowTakingNoClicks() {
    GtkWidget* area = GetConnectWidget();
    gtk_widget_set_tooltip_window(area, GTK_WINDOW(ToolTipWindowTakingNoClicks()));
    g_signal_connect(area, "query-tooltip", G_CALLBACK(ShowTipText), nullptr);
}

bool CTreeCtrlEnter::IsLabelCutOff(const wxTreeItemId& item) const {
    wxRect label;
    if (!item.IsOk() || !GetBoundingRect(item, label, true)) {
        return false;
    }
    return label.GetLeft() < 0 || label.GetRight() >= GetClientSize().x;
}

void CTreeCtrlEnter::SetItemColor(const wxTreeItemId& item, const wxColour& colour) {
    styles_[item.GetID()].Colour = colour;
    SetItemTextColour(item, colour.IsOk() ? colour : GetForegroundColour());
}

void CTreeCtrlEnter::SetItemFont(const wxTreeItemId& item, const wxFont& font) {
    styles_[item.GetID()].Font = font;
    ApplyFont(item);
}

wxColour CTreeCtrlEnter::GetItemColor(const wxTreeItemId& item) const {
    const auto found = styles_.find(item.GetID());
    return found == styles_.end() ? wxNullColour : found->second.Colour;
}

bool CTreeCtrlEnter::GetItemFont(const wxTreeItemId& item, wxFont& font) const {
    const auto found = styles_.find(item.GetID());
    if (found == styles_.end() || !found->second.Font.IsOk()) {
        return false;
    }
    font = found->second.Font;
    return true;
}

void CTreeCtrlEnter::SetItemBold(const wxTreeItemId& item, bool bold) {
    wxTreeCtrl::SetItemBold(item, bold);
    ApplyFont(item);
}

// The item's own font, or the tree's, bold while the item is bold.
void CTreeCtrlEnter::ApplyFont(const wxTreeItemId& item) {
    wxFont font;
    if (!GetItemFont(item, font)) {
        if (styles_.find(item.GetID()) == styles_.end()) {
            return;
        }
        font = GetFont();
    }
    font.SetWeight(IsBold(item) ? wxFONTWEIGHT_BOLD : font.GetWeight());
    wxTreeCtrl::SetItemFont(item, font);
}

void CTreeCtrlEnter::OnBeginLabelEdit(wxTreeEvent& event) {
    editedItem_ = event.GetItem();
    // The edit box exists once the event has returned.
    CallAfter([this] {
        if (wxTextCtrl* edit = GetEditControl()) {
            edit->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
                if (!HandleEditKey(key.GetKeyCode())) {
                    key.Skip();
                }
            });
            edit->Bind(wxEVT_KILL_FOCUS,
                       [this, edit](wxFocusEvent& focus) { KeepEditFocus(*edit, focus); });
            edit->SetFocus();
        }
    });
    event.Skip();
}

// The toolkit moves the focus on its own while a menu closes or a window comes up (without a
// window manager the first time after each start): the edit takes the keyboard back and ends
// only by Enter, Escape or a click elsewhere.
void CTreeCtrlEnter::KeepEditFocus(wxTextCtrl& edit, wxFocusEvent& focus) {
    const wxMouseState mouse = wxGetMouseState();
    if (mouse.LeftIsDown() || mouse.RightIsDown() || mouse.MiddleIsDown()) {
        focus.Skip();
        return;
    }
    CallAfter([this, &edit] {
        if (GetEditControl() == &edit) {
            edit.SetFocus();
        }
    });
}

bool CTreeCtrlEnter::HandleEditKey(int keyCode) {
    const bool enter = keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER;
    if ((!enter && keyCode != WXK_ESCAPE) || !editedItem_.IsOk() || !GetEditControl()) {
        return false;
    }
    EndEditLabel(editedItem_, !enter);
    return true;
}
