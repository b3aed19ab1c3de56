#pragma once
// A report list whose cells are edited in place: a click on a cell opens an edit box (or, in a
// choice column, a drop-down list) exactly over it; when the editor loses the focus the text goes
// into the cell and the parent gets WM_LIST_CELL_CHANGED.

#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "kerfpilot/controls/listcellrules.h"
#include "platform/win/usermessage.h"

class CInPlaceEdit;
class CInPlaceCombo;

// To the parent after every in-place edit: wParam the list's id, lParam a const ListCellEdit*.
inline constexpr win::MessageId kListCellChangedMessage = 0x83FD;
// To the parent before a drop-down opens: wParam the column, lParam a std::vector<std::string>*
// that the parent fills with the choices.
inline constexpr win::MessageId kListFillChoicesMessage = 0x83FC;

class CComboListCtrl : public wxListCtrl {
public:
    // Report view; editing in place needs wxLC_EDIT_LABELS in the style.
    CComboListCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                   long style = wxLC_REPORT | wxLC_EDIT_LABELS);

    void SetReadOnlyColumn(int column, bool flag) { readOnlyColumns_.Set(column, flag); }
    void SetComboColumn(int column, bool flag) { comboColumns_.Set(column, flag); }
    bool IsReadOnlyColumn(int column) const { return readOnlyColumns_.Contains(column); }
    bool IsComboColumn(int column) const { return comboColumns_.Contains(column); }
    // Empty: every character may be typed.
    void SetValidEditChars(const std::u32string& validChars) { validChars_ = validChars; }

    // The cell under a point of the list's item area; false off the cells.
    bool HitTestEx(const wxPoint& point, long& row, int& column) const;

    // A click at a point of the item area, as the mouse gives it; false when it missed the cells
    // and is swallowed.
    bool ClickAt(const wxPoint& point, bool shiftOrCtrl = false);

    // Open an editor over the cell; none while an earlier editor is still closing.
    CInPlaceEdit* ShowInPlaceEdit(long row, int column, const std::string& text);
    CInPlaceCombo* ShowInPlaceCombo(long row, int column, const std::vector<std::string>& choices,
                                    const std::string& text, int selection);

    // What an editor reports when it ends: the cell takes the text and the parent is told.
    void OnEndLabelEdit(const ListCellEdit& edit);

    // The child window where rows are drawn and clicked, and the row's (column -1) or the
    // cell's rectangle in it.
    wxWindow* ItemArea() const { return itemArea_; }
    bool ItemAreaRect(long row, int column, wxRect& rect) const;

private:
    void OnItemAreaLeftDown(wxMouseEvent& event);
    void OnItemAreaScroll(wxScrollWinEvent& event);
    std::vector<int> ColumnWidths() const;
    // The cell's rectangle in the item area, scrolled into view first.
    bool CellRect(long row, int column, wxRect& rect);
    std::string CellText(long row, int column) const;

    wxWindow* itemArea_;
    ListColumnSet comboColumns_;
    ListColumnSet readOnlyColumns_;
    std::u32string validChars_;
};
