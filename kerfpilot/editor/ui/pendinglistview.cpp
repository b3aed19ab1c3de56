/*
 * Carries the nesting commands' output onto the screen: messages and lines go to the screen's
 * console, pending rows fill list 1090, the plan tree is refreshed through the screen, and long
 * work gets a progress dialog. The constructor records the list's laid-out column widths, which
 * FitColumns uses as floors each time rows are shown or a cell edit ends. It also gives the list's
 * item area a tool tip that follows the cell under the pointer.
 */
#include "kerfpilot/editor/ui/pendinglistview.h"

#include <algorithm>

#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/workprogressdialog.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/editorscreen.h"

namespace {

// The room a column title takes beside its text.
constexpr int kTitlePadding = 16;

}  // namespace

CPendingListView::CPendingListView(CEditorScreen& screen, NestingJob& job)
    : screen_(screen), commands_(screen.Document(), job, *this, *screen.Editor()) {
    CComboListCtrl& list = *screen_.PendingList();
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        // The widths from the layout, kept as the narrowest each column may become.
        laidOutWidths_.push_back(list.GetColumnWidth(column));
    }
    // The list is narrower than its columns: a cell beyond its edge reads whole under the
    // pointer.
    list.ItemArea()->Bind(wxEVT_MOTION, [&list](wxMouseEvent& event) {
        long row = 0;
        int column = 0;
        // Off any cell the tip becomes empty; it is set only when the text changes, so moving
        // within one cell leaves the shown tip alone.
        const wxString text = list.HitTestEx(event.GetPosition(), row, column)
                                  ? list.GetItemText(row, column)
                                  : wxString();
        if (list.ItemArea()->GetToolTipText() != text) {
            list.ItemArea()->SetToolTip(text);
        }
        event.Skip();
    });
}

void CPendingListView::FitColumns() {
    CComboListCtrl& list = *screen_.PendingList();
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        wxListItem title;
        title.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(column, title);
        // A title 60 pixels wide needs 76 with the padding.
        const int titleWidth = list.GetTextExtent(title.GetText()).x + kTitlePadding;
        list.SetColumnWidth(column, wxLIST_AUTOSIZE);
        // Autosize measures the cells; on an empty list its result is ignored and content counts
        // as 0.
        const int contentWidth = list.GetItemCount() > 0 ? list.GetColumnWidth(column) : 0;
        // The widest of layout, title and content wins: with 80, 76 and 120 the column becomes
        // 120.
        list.SetColumnWidth(column, std::max({laidOutWidths_[column], titleWidth, contentWidth}));
    }
}

std::string CPendingListView::MessageText(int index, std::string_view builtIn) const {
    return screen_.Texts().Message(static_cast<std::size_t>(index), builtIn);
}

void CPendingListView::PrintMessage(int index, std::string_view builtIn,
                                    const std::vector<FormatArg>& args) {
    screen_.Console().PrintMessage(MessageText(index, builtIn), builtIn, args);
}

void CPendingListView::PrintFormatted(std::string_view text) {
    screen_.Console().PrintMessage(text);
}

void CPendingListView::PrintLine(std::string_view text) {
    screen_.Console().PrintLine(text);
}

void CPendingListView::ShowPendingRows() {
    CComboListCtrl& list = *screen_.PendingList();
    list.DeleteAllItems();
    const PendingRows& rows = commands_.Rows();
    // The list is rebuilt from nothing on every call; cell 0 becomes the row's label.
    for (long i = 0; i < std::ssize(rows); ++i) {
        const auto& cells = rows[i].Cells;
        list.InsertItem(i, wxString::FromUTF8(cells[0]));
        // Cells beyond the list's columns are dropped; a row with fewer cells leaves its last
        // columns blank.
        for (int column = 1; column < std::min<int>(cells.size(), list.GetColumnCount());
             ++column) {
            list.SetItem(i, column, wxString::FromUTF8(cells[column]));
        }
    }
    FitColumns();
}

void CPendingListView::RefreshPlanTree() {
    screen_.RefreshPlanTree();
}

void CPendingListView::FocusConsole() {
    screen_.Console().SetFocus();
}

std::unique_ptr<WorkProgress> CPendingListView::StartWork(std::string_view title) {
    // The dialog's parent is the screen; the caller owns the returned progress.
    return std::make_unique<CWorkProgressDialog>(&screen_, title);
}
