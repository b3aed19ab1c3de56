#pragma once
// Drives the layer dialog while it is shown: picks tree items, types into the field list and
// presses its buttons, as the operator would.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/inplaceedit.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/pattern/ui/dialogsetlayer.h"
#include "platform/win/controltemplate.h"

// Runs the test's steps on the shown dialog and returns what the dialog ended with.
class ExpectLayerDialog : public wxExpectModalBase<CDialogSetLayer, ExpectLayerDialog> {
public:
    explicit ExpectLayerDialog(std::function<void(CDialogSetLayer&)> steps)
        : steps_(std::move(steps)) {}

protected:
    int OnInvoked(CDialogSetLayer* dialog) const override {
        dialog->SetReturnCode(wxID_CANCEL);
        dialog->Show();
        wxTheApp->ProcessPendingEvents();
        steps_(*dialog);
        dialog->Hide();
        return dialog->GetReturnCode();
    }

private:
    std::function<void(CDialogSetLayer&)> steps_;
};

namespace layer_dialog {

inline std::string Text(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

// The layer's item (from 0), or its part's item below it.
inline wxTreeItemId Item(const CDialogSetLayer& dialog, int layer, int part = -1) {
    const CTreeCtrlEnter& tree = dialog.Tree();
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie);
    for (int i = 0; i < layer && item.IsOk(); ++i) {
        item = tree.GetNextSibling(item);
    }
    if (part < 0 || !item.IsOk()) {
        return item;
    }
    wxTreeItemId child = tree.GetFirstChild(item, cookie);
    for (int i = 0; i < part && child.IsOk(); ++i) {
        child = tree.GetNextSibling(child);
    }
    return child;
}

inline void Select(CDialogSetLayer& dialog, int layer, int part = -1) {
    const wxTreeItemId item = Item(dialog, layer, part);
    ASSERT_TRUE(item.IsOk());
    dialog.Tree().SelectItem(item);
    wxTheApp->ProcessPendingEvents();
}

inline void Press(CDialogSetLayer& dialog, int id) {
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(win::FindControl(dialog, id));
    dialog.GetEventHandler()->ProcessEvent(press);
    wxTheApp->ProcessPendingEvents();
}

// Clicks the value cell of the row, types the text and ends the edit with Enter.
inline void TypeValue(CDialogSetLayer& dialog, long row, const std::string& text) {
    CComboListCtrl& list = dialog.FieldList();
    wxRect cell;
    ASSERT_TRUE(list.ItemAreaRect(row, 1, cell));
    list.ClickAt(cell.GetPosition() + wxPoint(5, cell.height / 2));
    CInPlaceEdit* edit = CInPlaceEdit::Current();
    ASSERT_TRUE(edit);
    edit->ChangeValue(wxString::FromUTF8(text));
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(enter);
    wxTheApp->ProcessPendingEvents();
}

inline std::vector<std::string> Column(const CDialogSetLayer& dialog, int column) {
    std::vector<std::string> cells;
    for (long row = 0; row < dialog.FieldList().GetItemCount(); ++row) {
        cells.push_back(Text(dialog.FieldList().GetItemText(row, column)));
    }
    return cells;
}

inline wxTextCtrl& BoardCountEdit(const CDialogSetLayer& dialog) {
    return *static_cast<wxTextCtrl*>(win::FindControl(dialog, CDialogSetLayer::kBoardCountId));
}

}  // namespace layer_dialog
