/*
 * A report list whose cells are edited in place. Clicks on the rows' child window are caught and
 * mapped to a row and column. Each one opens either a choice box filled by the parent or a text
 * edit limited to the list's valid characters. Rectangles are moved into that child window's
 * coordinates, and a cell is scrolled into view before its editor is placed over it. A finished
 * edit is written back and passed on to the parent.
 */
#include "kerfpilot/controls/ui/combolistctrl.h"

#include <algorithm>

#include "kerfpilot/controls/ui/inplacecombo.h"
#include "kerfpilot/controls/ui/inplaceedit.h"

namespace {

constexpr int kMinComboColumnWidth = 10;

// wx's list draws its rows in a child window of its own, below the column header, which is the
// list's other child.
wxWindow* FindItemArea(wxListCtrl& list) {
    // Falls back to the list itself when it has no child; otherwise the tallest child wins.
    wxWindow* itemArea = &list;
    int tallest = -1;
    for (wxWindow* child : list.GetChildren()) {
        if (child->GetSize().y > tallest) {
            tallest = child->GetSize().y;
            itemArea = child;
        }
    }
    return itemArea;
}

}  // namespace

CComboListCtrl::CComboListCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                               long style)
    : wxListCtrl(parent, id, pos, size, style), itemArea_(FindItemArea(*this)) {
    ItemArea()->Bind(wxEVT_LEFT_DOWN, &CComboListCtrl::OnItemAreaLeftDown, this);
    // A double click is handled like a plain click, so it selects the row and opens an editor in
    // the same way.
    ItemArea()->Bind(wxEVT_LEFT_DCLICK, &CComboListCtrl::OnItemAreaLeftDown, this);
    for (const auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        ItemArea()->Bind(type, &CComboListCtrl::OnItemAreaScroll, this);
    }
    // The list's own label editor never opens: cells are edited by the in-place editors.
    Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [](wxListEvent& event) { event.Veto(); });
}

std::vector<int> CComboListCtrl::ColumnWidths() const {
    std::vector<int> widths;
    for (int column = 0; column < GetColumnCount(); ++column) {
        widths.push_back(GetColumnWidth(column));
    }
    return widths;
}

bool CComboListCtrl::HitTestEx(const wxPoint& point, long& row, int& column) const {
    int flags = 0;
    row = const_cast<CComboListCtrl*>(this)->HitTest(point, flags);
    column = 0;
    if (row < 0 || !InReportView()) {
        return false;
    }
    wxRect rect;
    // The whole row's rectangle gives the row's left edge, which moves with horizontal scrolling;
    // a point outside that rectangle is no cell.
    if (!ItemAreaRect(row, -1, rect) || !rect.Contains(point)) {
        return false;
    }
    column = ColumnAtX(ColumnWidths(), rect.x, point.x);
    return column >= 0;
}

std::string CComboListCtrl::CellText(long row, int column) const {
    return std::string(GetItemText(row, column).ToUTF8().data());
}

void CComboListCtrl::OnItemAreaLeftDown(wxMouseEvent& event) {
    const bool shiftOrCtrl = event.ShiftDown() || event.ControlDown();
    // With Shift or Ctrl the list's own handling extends the selection.
    if (ClickAt(event.GetPosition(), shiftOrCtrl) && shiftOrCtrl) {
        event.Skip();
    }
}

bool CComboListCtrl::ClickAt(const wxPoint& point, bool shiftOrCtrl) {
    long row = -1;
    int column = 0;
    // A click off the cells is swallowed whole.
    if (!HitTestEx(point, row, column)) {
        return false;
    }
    if (shiftOrCtrl) {
        return true;
    }
    // Every other selected row is cleared, so the clicked row becomes the only selection.
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (item != row) {
            SetItemState(item, 0, wxLIST_STATE_SELECTED);
        }
    }
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SetFocus();
    if (!HasFlag(wxLC_EDIT_LABELS)) {
        return true;
    }
    const std::string text = CellText(row, column);
    if (IsComboColumn(column)) {
        std::vector<std::string> choices;
        // The parent fills the choices for this column. The current text's place among them
        // becomes the selection, or -1 when the text is not one of them.
        win::SendMessage(GetParent(), kListFillChoicesMessage, static_cast<win::WParam>(column),
                         reinterpret_cast<win::LParam>(&choices));
        const auto found = std::find(choices.begin(), choices.end(), text);
        const int selection =
            found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
        ShowInPlaceCombo(row, column, choices, text, selection);
    } else if (!IsReadOnlyColumn(column)) {
        ShowInPlaceEdit(row, column, text);
    }
    return true;
}

bool CComboListCtrl::ItemAreaRect(long row, int column, wxRect& rect) const {
    // wx gives item rectangles in the list's coordinates, below its column header.
    const bool found = column < 0 ? GetItemRect(row, rect, wxLIST_RECT_BOUNDS)
                                  : GetSubItemRect(row, column, rect, wxLIST_RECT_BOUNDS);
    if (found && itemArea_ != this) {
        // When the rows have their own window, its position is subtracted, so rectangles line up
        // with the mouse points that arrive in that window.
        rect.Offset(-itemArea_->GetPosition());
    }
    return found;
}

bool CComboListCtrl::CellRect(long row, int column, wxRect& rect) {
    if (column < 0 || column >= GetColumnCount() || !ItemAreaRect(row, -1, rect)) {
        return false;
    }
    const wxSize client = ItemArea()->GetClientSize();
    const auto widths = ColumnWidths();
    const int left = ColumnLeft(widths, rect.x, column);
    // Scrolls horizontally only when the cell is not wholly shown: client width 300, column left
    // 280 and width 50 scroll by 30.
    const int scroll = ScrollToShowCell(left, widths[column], 0, client.x);
    if (scroll != 0) {
        ScrollList(scroll, 0);
    }
    // Measured again, since the scroll moved the cell.
    return ItemAreaRect(row, column, rect);
}

CInPlaceEdit* CComboListCtrl::ShowInPlaceEdit(long row, int column, const std::string& text) {
    wxRect rect;
    // Only one edit at a time: while one is open, no other is shown.
    if (CInPlaceEdit::Current() || !CellRect(row, column, rect)) {
        return nullptr;
    }
    return CInPlaceEdit::ShowEditCtrl(*this, rect, row, column, validChars_, text);
}

CInPlaceCombo* CComboListCtrl::ShowInPlaceCombo(long row, int column,
                                                const std::vector<std::string>& choices,
                                                const std::string& text, int selection) {
    // The row is first brought into view vertically; columns under the minimum width get no choice
    // box.
    EnsureVisible(row);
    wxRect rect;
    if (CInPlaceCombo::Current() || column >= GetColumnCount() ||
        GetColumnWidth(column) < kMinComboColumnWidth || !CellRect(row, column, rect)) {
        return nullptr;
    }
    return CInPlaceCombo::ShowComboCtrl(*this, rect, row, column, choices, text, selection);
}

void CComboListCtrl::OnEndLabelEdit(const ListCellEdit& edit) {
    // The list shows the new text before the parent hears of it, along with the list's id and the
    // edit's address.
    SetItem(edit.Row, edit.Column, wxString::FromUTF8(edit.Text));
    win::SendMessage(GetParent(), kListCellChangedMessage, static_cast<win::WParam>(GetId()),
                     reinterpret_cast<win::LParam>(&edit));
}

void CComboListCtrl::OnItemAreaScroll(wxScrollWinEvent& event) {
    // Scrolling ends an open edit first, as the list takes the focus.
    if (CInPlaceEdit* edit = CInPlaceEdit::Current()) {
        edit->EndEdit();
    }
    if (CInPlaceCombo* combo = CInPlaceCombo::Current()) {
        combo->EndEdit();
    }
    SetFocus();
    // Skipped so that the list still scrolls after the editors close.
    event.Skip();
}
