/*
 * Keeps the cell under edit and reports the end of the edit to the list once. An ending key
 * records whether the edit was cancelled and moves the focus; Finish can then be reached from that
 * key and again from the focus loss that follows, and only the first call reports anything.
 */
#include "kerfpilot/controls/ui/inplaceeditor.h"

#include <wx/window.h>

#include "kerfpilot/controls/ui/combolistctrl.h"

InPlaceEditor::InPlaceEditor(CComboListCtrl& list, long row, int column, std::string openingText)
    : list_(list), row_(row), column_(column), openingText_(std::move(openingText)) {}

bool InPlaceEditor::IsEndKey(int keyCode) {
    if (keyCode != WXK_RETURN && keyCode != WXK_NUMPAD_ENTER && keyCode != WXK_ESCAPE) {
        return false;
    }
    cancelled_ = keyCode == WXK_ESCAPE;
    list_.SetFocus();
    return true;
}

void InPlaceEditor::Finish(wxWindow& editor, const std::string& currentText) {
    if (ended_) {
        return;
    }
    ended_ = true;
    list_.OnEndLabelEdit(
        {list_.GetId(), static_cast<int>(row_), column_, cancelled_ ? openingText_ : currentText});
    // Deferred, so the editor is destroyed once pending events are handled and not inside the call
    // that ended the edit.
    editor.CallAfter([&editor] { editor.Destroy(); });
}
