// Editing list cells in place and the coloured tree.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/inplacecombo.h"
#include "kerfpilot/controls/ui/inplaceedit.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "platform/win/usermessage.h"

namespace {

// The list's id; every change message must carry it as its WParam.
constexpr int kListId = 1090;

// Each test gets a shown list of three columns and three rows, each row with "600" in column 1 and
// the same grain text in column 2. The panel answers the list's two messages: it records each cell
// change and fills the choice list when asked.
class EditableList : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxString(), wxPoint(0, 0), wxSize(400, 300));
        panel_ = new wxPanel(frame_);
        list_ = new CComboListCtrl(panel_, kListId, wxPoint(0, 0), wxSize(300, 200));
        list_->AppendColumn(wxASCII_STR("No"), wxLIST_FORMAT_LEFT, 40);
        list_->AppendColumn(wxASCII_STR("Length"), wxLIST_FORMAT_LEFT, 120);
        list_->AppendColumn(wxASCII_STR("Grain"), wxLIST_FORMAT_LEFT, 120);
        for (int row = 0; row < 3; ++row) {
            list_->InsertItem(row, wxString::Format(wxASCII_STR("%d"), row));
            list_->SetItem(row, 1, wxASCII_STR("600"));
            list_->SetItem(row, 2, wxString::FromUTF8("横"));
        }
        win::BindMessage(*panel_, kListCellChangedMessage, [this](win::WParam id, win::LParam l) {
            // LParam points at the change record, which is copied out at once.
            changes_.push_back(*reinterpret_cast<const ListCellEdit*>(l));
            EXPECT_EQ(id, static_cast<win::WParam>(kListId));
            return win::LResult{0};
        });
        win::BindMessage(*panel_, kListFillChoicesMessage, [this](win::WParam, win::LParam l) {
            *reinterpret_cast<std::vector<std::string>*>(l) = {"横", "竖", "无"};
            return win::LResult{0};
        });
        frame_->Show();
        wxTheApp->ProcessPendingEvents();
    }
    void TearDown() override {
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
    }

    // A point inside the cell, in the item area.
    wxPoint CellPoint(long row, int column) const {
        // The point is 5 pixels in from the cell's left edge and halfway down it, in the item
        // area's coordinates.
        wxRect rect;
        list_->ItemAreaRect(row, column, rect);
        return rect.GetPosition() + wxPoint(5, rect.height / 2);
    }
    std::string Cell(long row, int column) const {
        return std::string(list_->GetItemText(row, column).ToUTF8().data());
    }
    void Key(wxWindow& window, int keyCode) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = keyCode;
        key.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(key);
        wxTheApp->ProcessPendingEvents();  // the editor closes itself
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    CComboListCtrl* list_ = nullptr;
    std::vector<ListCellEdit> changes_;
};

TEST_F(EditableList, HitTestFindsTheCellUnderAPoint) {
    long row = -1;
    int column = -1;
    ASSERT_TRUE(list_->HitTestEx(CellPoint(1, 2), row, column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);
    wxRect last;
    // With column -1 the rectangle is the last row's as a whole; a point 20 pixels below its
    // bottom hits no row, and HitTestEx returns false.
    list_->ItemAreaRect(2, -1, last);
    EXPECT_FALSE(list_->HitTestEx(wxPoint(10, last.GetBottom() + 20), row, column));
}

TEST_F(EditableList, EnterWritesTheCellAndTellsTheParent) {
    // A click on an editable cell selects its row and opens an edit holding the cell's text.
    list_->ClickAt(CellPoint(1, 1));
    CInPlaceEdit* edit = CInPlaceEdit::Current();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetValue(), wxASCII_STR("600"));
    EXPECT_EQ(list_->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    edit->ChangeValue(wxASCII_STR("720"));
    // Enter writes the new text into the cell and sends the parent one change record naming the
    // list, row, column and text; the editor is gone after the pending events.
    Key(*edit, WXK_RETURN);
    EXPECT_EQ(Cell(1, 1), "720");
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].ListId, kListId);
    EXPECT_EQ(changes_[0].Row, 1);
    EXPECT_EQ(changes_[0].Column, 1);
    EXPECT_EQ(changes_[0].Text, "720");
    EXPECT_FALSE(CInPlaceEdit::Current());
}

TEST_F(EditableList, EscapeStillWritesAndNotifiesWithTheOpeningText) {
    list_->ClickAt(CellPoint(0, 1));
    CInPlaceEdit* edit = CInPlaceEdit::Current();
    ASSERT_TRUE(edit);
    edit->ChangeValue(wxASCII_STR("999"));
    // Escape does not skip the write: the cell is written back with the text it had when the edit
    // opened, and the parent is still told, with that text.
    Key(*edit, WXK_ESCAPE);
    EXPECT_EQ(Cell(0, 1), "600");
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].Text, "600");
}

TEST_F(EditableList, ReadOnlyCellsAndClicksBelowTheRowsOpenNothing) {
    // Once column 1 is read-only, a click on it selects the row but opens no edit.
    list_->SetReadOnlyColumn(1, true);
    list_->ClickAt(CellPoint(2, 1));
    EXPECT_FALSE(CInPlaceEdit::Current());
    EXPECT_EQ(list_->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    // (10, 190) lies below the three rows of the 200-high list; a click there opens nothing and
    // leaves row 2 selected.
    list_->ClickAt(wxPoint(10, 190));
    EXPECT_FALSE(CInPlaceEdit::Current());
    EXPECT_EQ(list_->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    // With Ctrl held too: the list's own handling must not see it and clear the selection.
    wxMouseEvent ctrlClick(wxEVT_LEFT_DOWN);
    ctrlClick.SetPosition(wxPoint(10, 190));
    ctrlClick.SetControlDown(true);
    // The Ctrl click goes to the item area's handler itself, not through ClickAt.
    ctrlClick.SetEventObject(list_->ItemArea());
    list_->ItemArea()->GetEventHandler()->ProcessEvent(ctrlClick);
    EXPECT_EQ(list_->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
}

TEST_F(EditableList, AChoiceColumnOpensTheParentsChoicesAtTheCellsText) {
    // A choice column takes its entries from the parent's fill message, three here, and selects
    // the one equal to the cell's text.
    list_->SetComboColumn(2, true);
    list_->ClickAt(CellPoint(0, 2));
    CInPlaceCombo* combo = CInPlaceCombo::Current();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->GetCount(), 3u);
    EXPECT_EQ(combo->GetSelection(), 0);
    combo->SetSelection(1);
    // Enter on the combo writes the selected entry, the second choice, into the cell and reports
    // column 2.
    Key(*combo, WXK_RETURN);
    EXPECT_EQ(Cell(0, 2), "竖");
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].Column, 2);
}

TEST_F(EditableList, APartlyHiddenCellIsScrolledIntoViewFirst) {
    // At 400 pixels column 2 starts at 40 + 120 = 160 and runs past the 300-pixel list. The click
    // must therefore scroll before the edit is placed, and the edit then starts inside the item
    // area's visible width.
    list_->SetColumnWidth(2, 400);
    list_->ClickAt(CellPoint(0, 2));
    CInPlaceEdit* edit = CInPlaceEdit::Current();
    ASSERT_TRUE(edit);
    const wxRect rect = edit->GetRect();
    EXPECT_GE(rect.x, 0);
    EXPECT_LE(rect.x, list_->ItemArea()->GetClientSize().x);
    Key(*edit, WXK_ESCAPE);
}

TEST(InPlaceEditChars, TypingAndPastingFollowTheValidSet) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString());
    auto* list = new CComboListCtrl(frame, kListId, wxPoint(0, 0), wxSize(300, 200));
    list->AppendColumn(wxASCII_STR("Length"), wxLIST_FORMAT_LEFT, 120);
    list->InsertItem(0, wxASCII_STR("1"));
    list->SetValidEditChars(U"0123456789.");
    // The edit is opened directly here, not by a click, on a one-column list of its own.
    CInPlaceEdit* edit = list->ShowInPlaceEdit(0, 0, "1");
    ASSERT_TRUE(edit);
    EXPECT_FALSE(list->ShowInPlaceEdit(0, 0, "1"));  // one editor at a time
    EXPECT_TRUE(edit->AcceptsChar(U'7'));
    EXPECT_FALSE(edit->AcceptsChar(U'x'));
    // Backspace (0x08) is accepted though it is not in the valid set.
    EXPECT_TRUE(edit->AcceptsChar(0x08));
    EXPECT_TRUE(edit->AcceptsPaste(U"12.5"));
    // A paste is judged as a whole: one comma outside the set refuses all of "12,5".
    EXPECT_FALSE(edit->AcceptsPaste(U"12,5"));
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}

TEST(TreeCtrlEnter, KeepsEachItemsColourFontAndBoldState) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString());
    auto* tree = new CTreeCtrlEnter(frame, 1089, wxPoint(0, 0), wxSize(200, 200));
    const wxTreeItemId root = tree->AddRoot(wxASCII_STR("plans"));
    const wxTreeItemId plain = tree->AppendItem(root, wxASCII_STR("a"));
    const wxTreeItemId red = tree->AppendItem(root, wxASCII_STR("b"));
    tree->SetItemColor(red, *wxRED);
    // An item never given a colour reports an invalid colour.
    EXPECT_FALSE(tree->GetItemColor(plain).IsOk());
    EXPECT_EQ(tree->GetItemColor(red), *wxRED);
    EXPECT_EQ(tree->GetItemTextColour(red), *wxRED);
    wxFont font;
    EXPECT_FALSE(tree->GetItemFont(red, font));  // a colour alone gives no font
    const wxFont italic = tree->GetFont().Italic();
    tree->SetItemFont(red, italic);
    ASSERT_TRUE(tree->GetItemFont(red, font));
    EXPECT_TRUE(tree->GetItemColor(red).IsOk());  // the colour stays
    tree->SetItemBold(red, true);
    EXPECT_TRUE(tree->GetItemBold(red));
    // The qualified call reaches wxTreeCtrl's own item font, which shows the bold and the italic,
    // set separately, ending up in one font.
    EXPECT_EQ(tree->wxTreeCtrl::GetItemFont(red).GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(tree->wxTreeCtrl::GetItemFont(red).GetStyle(), wxFONTSTYLE_ITALIC);
    frame->Destroy();
}

TEST(TreeCtrlEnter, EnterEndsARenameInsideADialogAndLeavesTheDialogOpen) {
    auto* dialog = new wxDialog(nullptr, wxID_ANY, wxString());
    auto* tree = new CTreeCtrlEnter(dialog, 1357, wxPoint(0, 0), wxSize(200, 200));
    const wxTreeItemId root = tree->AddRoot(wxASCII_STR("plans"));
    const wxTreeItemId item = tree->AppendItem(root, wxASCII_STR("old"));
    dialog->Show();
    // The edit control is only there once the pending events after EditLabel have run.
    tree->EditLabel(item);
    wxTheApp->ProcessPendingEvents();
    wxTextCtrl* edit = tree->GetEditControl();
    ASSERT_TRUE(edit);
    edit->ChangeValue(wxASCII_STR("new"));
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(edit);
    // Enter is sent as a char-hook event to the rename's edit; the rename ends with the new text
    // and the dialog stays shown.
    edit->GetEventHandler()->ProcessEvent(enter);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(tree->GetItemText(item), wxASCII_STR("new"));
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(tree->HandleEditKey(WXK_RETURN));  // no rename open now
    dialog->Destroy();
    wxTheApp->ProcessPendingEvents();
}

}  // namespace
