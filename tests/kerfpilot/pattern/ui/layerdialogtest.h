#pragma once
// The layer dialog's test pattern and label template, and its driver: it picks tree items, types
// into the field list and presses buttons of the shown dialog, as the operator would.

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
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/pattern/ui/dialogsetlayer.h"
#include "kerfpilot/shell/labeltemplateholder.h"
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

inline PatternBoard Board(std::string code, int children = 0) {
    PatternBoard board;
    board.Code = std::move(code);
    board.ChildCount = children;
    return board;
}

inline LayerRecord Layer(int sheets, std::vector<std::string> entries) {
    LayerRecord layer;
    layer.SheetCount = sheets;
    layer.Entries = std::move(entries);
    return layer;
}

// A sheet cut into the parts 12 and 123; layer 1 of two sheets labels part 12, layer 2 of one
// sheet labels part 123.
inline void FillPattern(PatternModel& pattern) {
    pattern.Boards = {Board("000001", 2), Board("12"), Board("123")};
    pattern.Layers = {Layer(2, {"12,a,,c"}), Layer(1, {"123,x,y,z"})};
    pattern.LayerCount = 2;
}

// A template whose names line is "A,,B": texts and barcodes print all three fields, a static
// text names the first without printing it.
inline void FillTemplate(LabelTemplateHolder& labels) {
    labels.Fields.SetLines("A,,B", "1,2,3");
    const std::pair<ItemKind, int> items[] = {{ItemKind::DynamicText, 0},
                                              {ItemKind::StaticText, 0},
                                              {ItemKind::Barcode, 1},
                                              {ItemKind::DynamicText, 2}};
    for (const auto& [kind, field] : items) {
        CLabelItem item;
        item.Kind = kind;
        item.FieldIndex = field;
        labels.Template.AddItem(item);
    }
    labels.Loaded = 1;
}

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
