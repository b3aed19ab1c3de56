#pragma once
// The tree of the plan tree and the layer dialog: each item may have its own text colour and font
// (patterns coloured by their processing state, parts without label data in red), and Enter and
// Escape end an open rename without closing the dialog that holds the tree. A name's tip takes no
// clicks: shown over the items below the pointer, it lets a click through to the item under it.

#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <unordered_map>

struct ItemStyle {
    wxColour Colour;  // invalid: the tree's default text colour
    wxFont Font;      // invalid: the tree's font
};

class CTreeCtrlEnter : public wxTreeCtrl {
public:
    CTreeCtrlEnter(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                   long style = wxTR_DEFAULT_STYLE | wxTR_EDIT_LABELS);
    // The base class deletes the items only after our members are gone, and each deletion
    // erases from the style map: the items go while the map still lives.
    ~CTreeCtrlEnter() override { DeleteAllItems(); }

    void SetItemColor(const wxTreeItemId& item, const wxColour& colour);
    void SetItemFont(const wxTreeItemId& item, const wxFont& font) override;
    // Invalid when the item has no colour of its own.
    wxColour GetItemColor(const wxTreeItemId& item) const;
    // False when the item has no font of its own.
    bool GetItemFont(const wxTreeItemId& item, wxFont& font) const;
    using wxTreeCtrl::GetItemFont;
    void SetItemBold(const wxTreeItemId& item, bool bold = true) override;
    bool GetItemBold(const wxTreeItemId& item) const { return IsBold(item); }

    // True when the tree shows the item's name only in part: its end (or start) lies beyond the
    // tree's edge. Only such a name has a tip.
    bool IsLabelCutOff(const wxTreeItemId& item) const;

    // The key an open rename's edit box got, as the keyboard gives it; false when it was not
    // Enter or Escape, or no rename is open.
    bool HandleEditKey(int keyCode);

private:
    void ApplyFont(const wxTreeItemId& item);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void KeepEditFocus(wxTextCtrl& edit, wxFocusEvent& focus);
    void UseToolTipWindowTakingNoClicks();

    std::unordered_map<void*, ItemStyle> styles_;
    wxTreeItemId editedItem_;
};
