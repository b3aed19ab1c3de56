#pragma once
// Types into a cell of an editable list as the operator does: a click opens the cell's editor,
// the text replaces its value and Enter ends the edit.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

#include <string>

#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/inplaceedit.h"

inline void TypeIntoCell(CComboListCtrl& list, long row, int column, const std::string& text) {
    wxRect cell;
    ASSERT_TRUE(list.ItemAreaRect(row, column, cell));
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
