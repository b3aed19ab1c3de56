#include "kerfpilot/controls/ui/treectrlenter.h"

#include <wx/textctrl.h>
#include <wx/utils.h>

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
