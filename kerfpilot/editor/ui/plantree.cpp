/*
 * Runs an editor screen's plan tree: the hidden root's children are plan folders under the
 * document's data root, and their children are pattern files whose paths are kept in
 * PatternItemData. RefreshPlanTree rebuilds it from a folder scan, selecting a pattern opens it
 * after offering to save a modified one, and the right-click menu or menu key dispatches commands
 * through OnPlanTreeCommand to create, rename, delete, cut, copy, paste, clear, export or import.
 * Label edits start only through EditItemLabel and finish in EndTreeLabelEdit, whose result keeps,
 * reopens or removes the item. The clipboard, a pending creation and the tool-tip withdrawal point
 * are state these paths share.
 */
#include "kerfpilot/editor/ui/plantree.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/controls/ui/workprogressdialog.h"
#include "kerfpilot/editor/names.h"
#include "kerfpilot/editor/planscan.h"
#include "kerfpilot/editor/treelabeledit.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/cuttinglistimportdialogs.h"
#include "kerfpilot/editor/ui/editorscreen.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/text/strings.h"
#include "platform/win/fonts.h"
#include "platform/win/questionbox.h"
#include "platform/win/utf8text.h"

namespace fs = std::filesystem;
using namespace tree_command;
using win::Utf8;

// Message numbers of the screen's language file; each question's caption follows its text.
struct PlanTreeVariant {
    int ReloadQuestion;
    int SaveQuestion;
    int NewPlanSaveQuestion;
    int NewPatternSaveQuestion;
    int NoPlanSelected;
    int DeletePlanQuestion;
    int ClearPlanQuestion;
    int OverwriteQuestion;
    int CopyFailed;  // then its caption
    int CutFailed;
    int DeletePatternQuestion;
    int ClearPatternQuestion;
    // Ask and Tell read the following indices from it, so the four messages must stand in this
    // order.
    int ExportResults;  // done, caption, failed, caption; -1: the built-in texts
    int FirstNameMessage;
    int ImportReport;  // summary, replaced, failed heading
    int TooManyFiles;
    // False turns the cutting-list import into a no-op in ImportCuttingList and is passed to
    // GreyedCommands for the menu.
    bool ImportListOffered;
    // True in the F5 table only: ClearOpenPattern then refreshes the header as well.
    bool ClearButtonRefreshesHeader;
};

namespace {

// Positional in field order: ReloadQuestion 110, SaveQuestion 112, and so on to ImportListOffered
// true and ClearButtonRefreshesHeader false.
constexpr PlanTreeVariant kF2Tree{110, 112, 75, 78, 77,  83,  85,  87,   89,
                                  89,  91,  93, 95, 100, 170, 173, true, false};
// F5's own numbers 95 to 98 are taken by its status line and questions.
constexpr PlanTreeVariant kF5Tree{83, 99, 53, 56, 55, 58,  135, 60,    62,
                                  64, 66, 93, -1, 73, 137, 140, false, true};

// The cutting-list import is the nesting screen's alone, and so are its messages.
constexpr int kImportListNoPlan = 80;
// Asked through Ask, so its caption is message 82.
constexpr int kImportListSaveQuestion = 81;

// ImportPatternFiles refuses a larger choice outright and writes nothing.
constexpr std::size_t kMostImportedFiles = 400;
constexpr unsigned kTreeIndent = 10;  // pixels
constexpr unsigned kTreeSpacing = 8;
constexpr int kTreeFontHeight = -12;
constexpr char kChangePattern[] = "更改图案";
constexpr char kSaveQuestion[] = "当前图案已被修改，是否保存修改后的结果？";
constexpr char kReloadQuestion[] = "重新载入当前图案将导致更改结果丢失，是否重新载入？";
constexpr char kClearQuestion[] = "清除加工状态信息过程不可逆，是否继续？";
constexpr char kClearCaption[] = "清除加工状态信息";
constexpr char kPasteCaption[] = "粘贴图案";
constexpr char kExportCaption[] = "导出文件";
constexpr char kPlanCreateFailed[] = "计划创建失败！";
constexpr char kPlanDeleteFailed[] = "计划删除失败！";
constexpr char kPlanDeleteTitle[] = "删除计划";
constexpr char kPlanDeleteStopped[] = "计划删除已取消，已删除的文件不可恢复：";
constexpr char kPatternDeleteFailed[] = "图案删除失败！";
// Indexed by the NameMessage value; OnEndLabelEdit adds the same index to FirstNameMessage for the
// language file's text and falls back to the entry here.
constexpr std::array<const char*, 10> kNameMessages{"计划或图案名称中只能包含字母、数字和下划线！",
                                                    "该计划名称已经存在！",
                                                    "该图案名称已经存在！",
                                                    "图案创建失败！",
                                                    "计划名称不可为空",
                                                    "该计划名称已经存在！",
                                                    "该计划名称修改失败！",
                                                    "图案名称不可为空",
                                                    "该图案名称已经存在！",
                                                    "图案名称不合法，修改失败！"};

std::string FromWx(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

// Paths name one file when they are equal without case, as the tree's names are.
bool SamePath(const fs::path& a, const fs::path& b) {
    return text::UpperAscii(a.string()) == text::UpperAscii(b.string());
}

// A pattern item shows its file's name without the extension.
wxString PatternLabel(const fs::path& path) {
    const std::string name = path.filename().string();
    // Cut at the last dot: board.v2.ncp shows as board.v2; a name with no dot stays whole, since
    // rfind gives npos.
    return Utf8(name.substr(0, name.rfind('.')));
}

class PatternItemData : public wxTreeItemData {
public:
    explicit PatternItemData(fs::path path) : Path(std::move(path)) {}
    // The tree control owns each instance handed to it.
    fs::path Path;
};

}  // namespace

// Every dialog, whoever opens it, takes the tree's tool tip with it.
class CPlanTree::DialogWatch : public wxModalDialogHook {
public:
    // Registers when made and unregisters when destroyed, so the hook lives exactly as long as the
    // CPlanTree that holds it.
    explicit DialogWatch(CPlanTree& tree) : tree_(tree) { Register(); }
    ~DialogWatch() override { Unregister(); }

protected:
    int Enter(wxDialog*) override {
        // wxID_NONE lets the dialog open as usual; only the tip is taken away.
        tree_.WithdrawToolTip();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    CPlanTree& tree_;
};

CPlanTree::CPlanTree(CEditorScreen& screen, CTreeCtrlEnter& tree)
    : screen_(screen),
      tree_(tree),
      variant_(screen.Id() == station::ScreenId::F5 ? kF5Tree : kF2Tree),
      document_(screen.Document()) {
    // With the root hidden, plans show as top-level items; IsPlan relies on plans being the root's
    // direct children.
    tree_.SetWindowStyleFlag(tree_.GetWindowStyleFlag() | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT |
                             wxTR_HAS_BUTTONS);
    tree_.AddRoot(wxString());
    tree_.Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnSelChanged(); });
    // A double click only: Enter on an item is no reload.
    tree_.Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        OnDoubleClick(event.GetPosition());
        event.Skip();
    });
    tree_.Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CPlanTree::OnBeginLabelEdit, this);
    tree_.Bind(wxEVT_TREE_END_LABEL_EDIT, &CPlanTree::OnEndLabelEdit, this);
    // The tree is narrow: a tight indent leaves its room to the names; a name wider still reads
    // whole under the pointer, in a tip that only such a name has.
    tree_.SetFont(win::MakeFont(win::kFallbackFace, kTreeFontHeight));
    tree_.SetSpacing(kTreeSpacing);
    tree_.SetIndent(kTreeIndent);
    tree_.Bind(wxEVT_TREE_ITEM_GETTOOLTIP, [this](wxTreeEvent& event) {
        // A tip only for a label the tree clips, and none while it is withdrawn after a dialog,
        // menu or screen switch, until the pointer moves.
        if (toolTipWithdrawnAt_ || !tree_.IsLabelCutOff(event.GetItem())) {
            event.Veto();
        } else {
            event.SetToolTip(tree_.GetItemText(event.GetItem()));
        }
    });
    tree_.Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        RestoreToolTip(event.GetPosition());
        event.Skip();
    });
    // Made once the tree is set up; released with this object, which unregisters the hook.
    dialogWatch_ = std::make_unique<DialogWatch>(*this);
    // A screen switch, either way, leaves no name behind and pops none up under the pointer.
    screen_.Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        WithdrawToolTip();
        event.Skip();
    });
    // A right click shows a menu and nothing else: the tree's own handling would first select,
    // and so open, the pattern under the pointer.
    tree_.Bind(wxEVT_RIGHT_DOWN,
               [this](wxMouseEvent& event) { OnRightClick(event.GetPosition()); });
    // The keyboard's ways to the menu, as GTK programs have them.
    tree_.Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // The menu key or Shift+F10 opens the menu at the selection; every other key goes on to
        // the tree.
        if (key == WXK_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT)) {
            OnMenuKey();
        } else {
            event.Skip();
        }
    });
}

CPlanTree::~CPlanTree() {
    // These two handlers are member functions bound to this object, so they are removed when it
    // goes.
    tree_.Unbind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CPlanTree::OnBeginLabelEdit, this);
    tree_.Unbind(wxEVT_TREE_END_LABEL_EDIT, &CPlanTree::OnEndLabelEdit, this);
}

std::string CPlanTree::Message(int index, std::string_view builtIn) const {
    // A negative index skips the language file and gives the built-in text.
    if (index < 0) {
        return std::string(builtIn);
    }
    return screen_.Texts().Message(static_cast<std::size_t>(index), builtIn);
}

int CPlanTree::Ask(long buttons, int textIndex, std::string_view text,
                   std::string_view caption) const {
    // The caption comes from the next index: with SaveQuestion 112 the text is message 112 and the
    // caption 113.
    return win::AskQuestion(&screen_, Utf8(Message(textIndex, text)),
                            Utf8(Message(textIndex + 1, caption)), buttons);
}

void CPlanTree::Tell(int textIndex, std::string_view text, int captionIndex,
                     std::string_view caption) const {
    // No caption index and no caption text: the dialog takes the application's name.
    const wxString title = captionIndex < 0 && caption.empty()
                               ? wxTheApp->GetAppDisplayName()
                               : Utf8(Message(captionIndex, caption));
    wxMessageDialog(&screen_, Utf8(Message(textIndex, text)), title, wxOK).ShowModal();
}

std::vector<wxTreeItemId> CPlanTree::Children(const wxTreeItemId& parent) const {
    // A copy of the children, so callers such as DropDeletedPatterns can delete items while
    // walking it.
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_.GetFirstChild(parent, cookie); child.IsOk();
         child = tree_.GetNextChild(parent, cookie)) {
        children.push_back(child);
    }
    return children;
}

wxTreeItemId CPlanTree::ChildWithPath(const wxTreeItemId& plan, const fs::path& path) const {
    for (const wxTreeItemId& item : Children(plan)) {
        // The first child whose path matches without case is returned; an invalid id means none.
        if (SamePath(ItemPath(item), path)) {
            return item;
        }
    }
    return {};
}

bool CPlanTree::IsPlan(const wxTreeItemId& item) const {
    // A plan is exactly a child of the root; the root itself is not one.
    return item.IsOk() && tree_.GetItemParent(item) == tree_.GetRootItem();
}

std::string CPlanTree::Text(const wxTreeItemId& item) const {
    return FromWx(tree_.GetItemText(item));
}

fs::path CPlanTree::PlanFolder(const wxTreeItemId& plan) const {
    return PathInFolder(document_.NCDataRoot, Text(plan));
}

fs::path CPlanTree::ItemPath(const wxTreeItemId& item) const {
    // Plans and the root carry no path; an empty result tells OnSelChanged and the others that the
    // item is no pattern.
    if (!item.IsOk() || IsPlan(item) || item == tree_.GetRootItem()) {
        return {};
    }
    // dynamic_cast gives an empty path for an item with no data or other data.
    if (const auto* data = dynamic_cast<PatternItemData*>(tree_.GetItemData(item))) {
        return data->Path;
    }
    return {};
}

wxTreeItemId CPlanTree::FindPlanItem(std::string_view name) const {
    for (const wxTreeItemId& plan : Children(tree_.GetRootItem())) {
        std::string text = Text(plan);
        std::string wanted(name);
        // Linear search over all plans; the first whose name SameName accepts is returned.
        if (SameName(text, wanted)) {
            return plan;
        }
    }
    return {};
}

wxTreeItemId CPlanTree::OpenPatternItem() const {
    if (!document_.PatternOpen) {
        return {};
    }
    // The plan is found by the name of the pattern file's folder, then the pattern in it by path;
    // a miss at either step gives an invalid id.
    const wxTreeItemId plan = FindPlanItem(document_.PatternPath.parent_path().filename().string());
    return plan.IsOk() ? ChildWithPath(plan, document_.PatternPath) : wxTreeItemId();
}

wxTreeItemId CPlanTree::AppendPattern(const wxTreeItemId& plan, const fs::path& path) {
    // Image 1 marks a pattern; plans use image 0.
    return tree_.AppendItem(plan, PatternLabel(path), 1, -1, new PatternItemData(path));
}

void CPlanTree::SetItemPath(const wxTreeItemId& item, const fs::path& path) {
    tree_.SetItemData(item, new PatternItemData(path));
}

void CPlanTree::FollowRename(const wxTreeItemId& item, const fs::path& path) {
    // A pattern takes the new path itself; for a renamed plan each child moves into the new folder
    // and keeps its file name, so A/x.ncp becomes B/x.ncp.
    if (!IsPlan(item)) {
        SetItemPath(item, path);
        return;
    }
    for (const wxTreeItemId& child : Children(item)) {
        SetItemPath(child, path / ItemPath(child).filename());
    }
}

void CPlanTree::RefreshPlanTree() {
    // Writes the open pattern first, so the scan below reads the file as it stands now.
    if (document_.PatternOpen) {
        SaveOpenPattern();
    }
    tree_.DeleteChildren(tree_.GetRootItem());
    wxTreeItemId open;
    for (const PlanEntry& plan : ScanPlans(document_.NCDataRoot)) {
        const wxTreeItemId planItem = tree_.AppendItem(tree_.GetRootItem(), Utf8(plan.Name), 0, 0);
        tree_.SetItemColor(planItem, *wxBLACK);
        for (const PatternFileEntry& pattern : plan.Patterns) {
            const wxTreeItemId item = AppendPattern(planItem, pattern.Path);
            tree_.SetItemColor(item, ColourFromRef(PatternItemColour(pattern.Counts)));
            // The open pattern's item is remembered and selected once the whole tree stands.
            if (document_.PatternOpen && SamePath(pattern.Path, document_.PatternPath)) {
                open = item;
            }
        }
    }
    if (open.IsOk()) {
        // The pattern is open already: its selection only empties the clipboard's mode, and
        // after a failed save asks no reload question.
        SelectQuietly(open);
        tree_.EnsureVisible(open);
        ClearClipboardMode();
    }
    // The header is refreshed whether or not a pattern is open.
    screen_.UpdatePatternHeader();
}

bool CPlanTree::SaveOpenPattern() {
    std::error_code error;
    // Only a failed write with a pattern open is reported and returns false; otherwise the result
    // is true.
    if (document_.WritePattern(&error) || !document_.PatternOpen) {
        return true;
    }
    ReportFileFailure(kSaveFailed, document_.PatternPath, error);
    return false;
}

void CPlanTree::ReportFileFailure(const std::string& what, const fs::path& path,
                                  const std::error_code& error) const {
    const std::string text = FileFailureText(what, path, error);
    // Logged as well as shown, so the text remains once the box is closed.
    document_.WriteLog(text, 1);
    wxMessageDialog(&screen_, Utf8(text), wxTheApp->GetAppDisplayName(), wxOK).ShowModal();
}

void CPlanTree::Redraw() {
    screen_.DrawPattern();
}

void CPlanTree::AfterOpening() {
    screen_.UpdatePatternHeader();
    Redraw();
}

void CPlanTree::OpenPattern(const fs::path& path) {
    // On success the header and canvas follow the new pattern; on failure the console gets the
    // message.
    if (document_.ReadPattern(path)) {
        AfterOpening();
        return;
    }
    screen_.Console().PrintLine(PatternOpenFailureText(path));
    // The selection goes back to the pattern still open; SelectQuietly ignores an invalid id, so
    // with none open it stays on the failed item.
    SelectQuietly(OpenPatternItem());
}

void CPlanTree::SelectQuietly(const wxTreeItemId& item) {
    if (!item.IsOk()) {
        return;
    }
    // selecting_ makes OnSelChanged return at once, so a selection made by code opens nothing and
    // asks nothing.
    selecting_ = true;
    tree_.SelectItem(item);
    selecting_ = false;
}

void CPlanTree::ReloadOpenPattern(int question) {
    // Any answer but yes keeps the modified pattern as it is.
    if (Ask(wxYES_NO, question, kReloadQuestion, kChangePattern) != wxID_YES) {
        return;
    }
    // A failed reread leaves header and canvas untouched and only prints to the console.
    if (!document_.ReadPattern(document_.PatternPath)) {
        screen_.Console().PrintLine(PatternOpenFailureText(document_.PatternPath));
        return;
    }
    screen_.UpdatePatternHeader();
    Redraw();
}

void CPlanTree::ClearClipboardMode() {
    clipboard_.Mode = ClipMode::None;
    clipItem_ = wxTreeItemId();
}

void CPlanTree::OnSelChanged() {
    const wxTreeItemId item = tree_.GetSelection();
    // GTK selects the hidden root while the tree is rebuilt: no pattern to open.
    const fs::path path = ItemPath(item);
    // Quiet selections and items without a path, plans among them, open nothing.
    if (selecting_ || path.empty()) {
        return;
    }
    ClearClipboardMode();
    const bool isOpen = document_.PatternOpen && SamePath(path, document_.PatternPath);
    // With a modified pattern, selecting it again offers a reload; selecting another asks yes, no
    // or cancel to save it.
    if (document_.PatternOpen && document_.Pattern.Modified) {
        if (isOpen) {
            ReloadOpenPattern(variant_.ReloadQuestion);
            return;
        }
        const int answer =
            Ask(wxYES_NO | wxCANCEL, variant_.SaveQuestion, kSaveQuestion, kChangePattern);
        // Cancel returns without opening the new item or reselecting the open one.
        if (answer == wxID_CANCEL) {
            return;
        }
        // Yes with a failed save keeps the old pattern; no goes on to open the new one without
        // saving.
        if (answer == wxID_YES && !SaveOpenPattern()) {
            // The modified pattern stays open, and the tree says so.
            SelectQuietly(OpenPatternItem());
            return;
        }
    }
    // An unmodified open pattern selected again is not reread.
    if (!isOpen) {
        OpenPattern(path);
    }
}

void CPlanTree::OnDoubleClick(const wxPoint& point) {
    int flags = 0;
    const wxTreeItemId item = tree_.HitTest(point, flags);
    // A double click on a plan or on blank space does nothing.
    if (!item.IsOk() || IsPlan(item)) {
        return;
    }
    // Only a modified open pattern is offered a reload; any other pattern only empties the
    // clipboard's mode.
    if (document_.PatternOpen && document_.Pattern.Modified &&
        SamePath(ItemPath(item), document_.PatternPath)) {
        ReloadOpenPattern(variant_.ReloadQuestion);
        return;
    }
    ClearClipboardMode();
}

void CPlanTree::OnSavePattern() {
    if (document_.PatternOpen) {
        // With no pattern open the save button does nothing.
        SaveOpenPattern();
    }
}

void CPlanTree::OnClearPattern() {
    // The button's clear is not undoable; the menu command passes true.
    ClearOpenPattern(false);
}

void CPlanTree::ClearOpenPattern(bool undoable) {
    if (!document_.PatternOpen) {
        return;
    }
    document_.Pattern.ResetToSheet();
    if (undoable) {
        // Only the undoable clear pushes a state, after the reset, so undo comes back to the
        // pattern as it was before.
        document_.Pattern.PushUndoState();
    }
    // The nesting screen starts its job afresh; the base does nothing.
    screen_.ResetNesting();
    if (variant_.ClearButtonRefreshesHeader) {
        screen_.UpdatePatternHeader();
    }
    Redraw();
    screen_.PatternStatusLine(-1);  // the bare sheet, not the board shown before
}

// The right click.

std::unique_ptr<wxMenu> CPlanTree::MenuAt(const wxPoint& point) {
    int flags = 0;
    const wxTreeItemId item = tree_.HitTest(point, flags);
    // Only the label or icon counts as a hit; a click on the row's empty part gives the blank
    // menu.
    const bool onItem =
        item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)) != 0;
    return MenuFor(onItem ? item : wxTreeItemId());
}

std::unique_ptr<wxMenu> CPlanTree::MenuFor(const wxTreeItemId& item) {
    // The root or an invalid id counts as a click on nothing.
    const bool onItem = item.IsOk() && item != tree_.GetRootItem();
    const TreeHit hit = !onItem        ? TreeHit::Nothing
                        : IsPlan(item) ? TreeHit::Plan
                                       : TreeHit::Pattern;
    const bool isOpen = hit == TreeHit::Pattern && document_.PatternOpen &&
                        SamePath(ItemPath(item), document_.PatternPath);
    // ChooseTreeMenu also weighs whether the item hit is the selected one; TreeMenu::None means no
    // menu at all.
    const TreeMenu shown = ChooseTreeMenu(hit, onItem && item == tree_.GetSelection(), isOpen);
    if (shown == TreeMenu::None) {
        return nullptr;
    }
    // Menu 153: three drop-downs, named by their place, that Menu.txt gives their texts.
    wxMenu menu;
    // All three drop-downs are built so the frame can apply its texts by position; only the chosen
    // one is copied to the popup.
    for (const TreeMenu dropDown : {TreeMenu::Blank, TreeMenu::Plan, TreeMenu::OpenPattern}) {
        auto* items = new wxMenu;
        for (const TreeMenuEntry& entry : TreeMenuEntries(dropDown)) {
            if (entry.Command == 0) {
                items->AppendSeparator();
            } else {
                items->Append(MenuId(entry.Command), Utf8(entry.Text));
            }
        }
        // Each sub-menu is titled with its TreeMenu value.
        menu.AppendSubMenu(items, wxString::Format(wxASCII_STR("%d"), static_cast<int>(dropDown)));
    }
    // Without a CMainFrame as top-level parent the texts of TreeMenuEntries stay.
    if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(&tree_))) {
        frame->ApplyPopupMenuTexts(menu);
    }
    // The chosen drop-down is found with its TreeMenu value as its position among the sub-menus
    // appended above.
    const wxMenu& dropDown = *menu.FindItemByPosition(static_cast<int>(shown))->GetSubMenu();
    auto popup = std::make_unique<wxMenu>();
    // Ids and labels are copied, so the popup outlives the local menu, which goes at the end of
    // this function.
    for (const wxMenuItem* entry : dropDown.GetMenuItems()) {
        if (entry->IsSeparator()) {
            popup->AppendSeparator();
        } else {
            popup->Append(entry->GetId(), entry->GetItemLabel());
        }
    }
    const bool clipboardFull = clipboard_.Mode != ClipMode::None;
    // Greyed by GreyedCommands from the menu shown, whether the clipboard holds a pattern and
    // whether the import is offered.
    for (const int command : GreyedCommands(shown, clipboardFull, variant_.ImportListOffered)) {
        popup->Enable(MenuId(command), false);
    }
    return popup;
}

void CPlanTree::OnRightClick(const wxPoint& point) {
    ShowMenu(MenuAt(point), point);
}

void CPlanTree::OnMenuKey() {
    wxTreeItemId item = tree_.GetSelection();
    wxPoint point(0, 0);
    wxRect rect;
    // The menu opens at the left edge, halfway down the selected label; with no visible selection
    // it opens at the corner with the blank menu.
    if (item.IsOk() && item != tree_.GetRootItem() && tree_.GetBoundingRect(item, rect, true)) {
        point = wxPoint(rect.x, rect.y + rect.height / 2);
    } else {
        item = wxTreeItemId();
    }
    ShowMenu(MenuFor(item), point);
}

void CPlanTree::WithdrawToolTip() {
    tree_.UnsetToolTip();
    // Remembers the pointer's screen position; the tip stays away until the pointer leaves it.
    toolTipWithdrawnAt_ = wxGetMousePosition();
}

void CPlanTree::RestoreToolTip(const wxPoint& point) {
    // A move that ends on the very same screen point keeps the tip withdrawn.
    if (!toolTipWithdrawnAt_ || tree_.ClientToScreen(point) == *toolTipWithdrawnAt_) {
        return;
    }
    toolTipWithdrawnAt_.reset();
    int flags = 0;
    // A clipped label under the pointer gets its tip back at once.
    if (const wxTreeItemId item = tree_.HitTest(point, flags); tree_.IsLabelCutOff(item)) {
        tree_.SetToolTip(tree_.GetItemText(item));
    }
}

void CPlanTree::ShowMenu(std::unique_ptr<wxMenu> menu, const wxPoint& point) {
    // The command runs once the menu has closed and let go of the keyboard and the pointer:
    // a dialog or a label edit opened from a menu still shown loses its input.
    if (menu) {
        WithdrawToolTip();
        // Blocks until the menu closes; the command number is the chosen id minus MenuId(0).
        const int chosen = tree_.GetPopupMenuSelectionFromUser(*menu, point);
        if (chosen != wxID_NONE) {
            OnPlanTreeCommand(chosen - MenuId(0));
        }
    }
}

// The commands.

void CPlanTree::OnPlanTreeCommand(int command) {
    // The clipboard empties only when the command ran and EmptiesClipboard lists it.
    if (RunCommand(command) && EmptiesClipboard(command)) {
        clipboard_.Clear();
        clipItem_ = wxTreeItemId();
    }
}

bool CPlanTree::RunCommand(int command) {
    // False means the user declined or nothing was done, which leaves the clipboard as it is.
    switch (command) {
        case kPlanNew:
            return NewPlan();
        case kPatternNew:
            return NewPattern();
        case kPlanDelete:
            return DeletePlan();
        case kPlanClearProgress:
            return ClearPlanProgress();
        case kPatternPaste:
            return PastePattern();
        case kPatternSave:
            // A failed save is reported inside; the command still counts as run.
            SaveOpenPattern();
            return true;
        case kPatternClear:
            ClearOpenPattern(true);
            return true;
        case kPatternCut:
            CutOrCopy(ClipMode::Cut);
            return true;
        case kPatternCopy:
            CutOrCopy(ClipMode::Copied);
            return true;
        case kPatternDelete:
            return DeletePattern();
        case kPatternRename:
            if (const wxTreeItemId open = OpenPatternItem(); open.IsOk()) {
                // Renames the open pattern's item, whatever is selected.
                EditItemLabel(open);
            }
            return true;
        case kPlanRename:
            if (const wxTreeItemId selected = tree_.GetSelection(); IsPlan(selected)) {
                EditItemLabel(selected);
            }
            return true;
        case kPatternExportCsv:
            ExportCsv();
            return true;
        case kPatternClearProgress:
            return ClearPatternProgress();
        case kPlanImportPatterns:
            ImportPatterns();
            return true;
        case kPlanImportList:
            return ImportCuttingList();
        // Any other number, delete all among them, counts as run and does nothing.
        default:  // delete all
            return true;
    }
}

bool CPlanTree::OfferSave(int question) {
    // True when nothing needs saving, on no, or on yes with a good save; cancel or a failed save
    // stop the caller.
    if (!document_.PatternOpen || !document_.Pattern.Modified) {
        return true;
    }
    const int answer = Ask(wxYES_NO | wxCANCEL, question, kSaveQuestion, kChangePattern);
    return answer == wxID_NO || (answer == wxID_YES && SaveOpenPattern());
}

bool CPlanTree::NewPlan() {
    if (!OfferSave(variant_.NewPlanSaveQuestion)) {
        return false;
    }
    // The plan item stands at its sorted place with a made-up name and goes straight into label
    // editing.
    StartNaming(InsertPlanItem(MakeNewPlanName(document_.NCDataRoot)), kPlanNew);
    return true;
}

// A new plan stands where a rebuild of the tree puts it, so that nothing moves under the next
// click.
// The key a rebuild sorts an item by: a plan's name, a pattern's file name.
std::string CPlanTree::SortKey(const wxTreeItemId& item) const {
    // Patterns sort by file name with its extension, not by the label shown.
    return IsPlan(item) ? Text(item) : ItemPath(item).filename().string();
}

std::size_t CPlanTree::SortedPosition(const wxTreeItemId& parent, std::string_view key,
                                      const wxTreeItemId& except) const {
    std::size_t position = 0;
    for (const wxTreeItemId& sibling : Children(parent)) {
        // Counts siblings that sort before the key without case, skipping except: with siblings A,
        // C, D and key B the position is 1.
        position += sibling != except && text::LessWithoutCase(SortKey(sibling), key) ? 1 : 0;
    }
    return position;
}

wxTreeItemId CPlanTree::InsertPlanItem(const std::string& name) {
    const wxTreeItemId root = tree_.GetRootItem();
    // The name is trimmed for sorting only; the label keeps it as given.
    const wxTreeItemId item =
        tree_.InsertItem(root, SortedPosition(root, text::Trim(name)), Utf8(name), 0, 0);
    tree_.SetItemColor(item, *wxBLACK);
    return item;
}

wxTreeItemId CPlanTree::InsertPatternItem(const wxTreeItemId& plan, const fs::path& path) {
    return tree_.InsertItem(plan, SortedPosition(plan, path.filename().string()),
                            PatternLabel(path), 1, -1, new PatternItemData(path));
}

// The name typed for a new plan or pattern may belong elsewhere among its siblings: the item
// moves there now.
void CPlanTree::PlaceNamedItem(const wxTreeItemId& item) {
    const wxTreeItemId parent = tree_.GetItemParent(item);
    const auto siblings = Children(parent);
    const auto at = std::find(siblings.begin(), siblings.end(), item);
    if (at == siblings.end()) {
        return;  // the tree was rebuilt meanwhile
    }
    const std::size_t position = SortedPosition(parent, text::Trim(SortKey(item)), item);
    // Already in its place: nothing moves.
    if (position == static_cast<std::size_t>(at - siblings.begin())) {
        return;
    }
    const bool plan = IsPlan(item);
    const std::string name = Text(item);
    const fs::path path = ItemPath(item);
    const wxColour colour = tree_.GetItemColor(item);
    const bool selected = tree_.GetSelection() == item;
    // Moved by deleting and inserting again; text, colour, path and selection are carried across,
    // and a plan gets image 0 and no data.
    tree_.Delete(item);
    const wxTreeItemId placed =
        tree_.InsertItem(parent, position, Utf8(name), plan ? 0 : 1, plan ? 0 : -1,
                         plan ? nullptr : new PatternItemData(path));
    tree_.SetItemColor(placed, colour);
    tree_.EnsureVisible(placed);
    if (selected) {
        SelectQuietly(placed);
    }
}

bool CPlanTree::NewPattern() {
    const wxTreeItemId plan = tree_.GetSelection();
    // With nothing selected the user is told; a selected pattern rather than a plan does nothing.
    if (!plan.IsOk()) {
        Tell(variant_.NoPlanSelected, "请选定计划后插入图案");
        return true;
    }
    if (!IsPlan(plan)) {
        return true;
    }
    if (!OfferSave(variant_.NewPatternSaveQuestion)) {
        return false;
    }
    const fs::path folder = PlanFolder(plan);
    const std::string name = MakeNewPatternName(folder);
    // The file name is the made-up name with .ncp, and the item is placed by that name.
    StartNaming(InsertPatternItem(plan, folder / (name + ".ncp")), kPatternNew);
    return true;
}

void CPlanTree::StartNaming(const wxTreeItemId& item, int creation) {
    tree_.EnsureVisible(item);
    // Remembers the creating command, so the end of the edit knows a new item is being named.
    pendingTreeEdit_ = creation;
    // Once the menu that asked for it has closed and given the keyboard back.
    tree_.CallAfter([this, item] { EditItemLabel(item); });
}

bool CPlanTree::DeletePlan() {
    const wxTreeItemId plan = tree_.GetSelection();
    if (Ask(wxYES_NO, variant_.DeletePlanQuestion, "删除计划过程不可逆，是否继续？",
            kPlanDeleteTitle) != wxID_YES) {
        return false;
    }
    if (!IsPlan(plan)) {
        return true;
    }
    std::error_code error;
    bool deleted = false;
    {
        // A plan of a long list holds thousands of files: the station goes on drawing meanwhile.
        CWorkProgressDialog progress(&screen_, kPlanDeleteTitle);
        // The progress dialog is destroyed at the end of this block, before any message below.
        deleted = DeleteFolder(PlanFolder(plan), &error, &progress) != 0;
    }
    if (!deleted) {
        // Part of the folder may be gone: items whose files have vanished leave the tree, letting
        // go of the open pattern if it was one of them.
        DropDeletedPatterns(plan);
        if (error == std::errc::operation_canceled) {
            const std::string text = kPlanDeleteStopped + PlanFolder(plan).string();
            document_.WriteLog(text, 1);
            screen_.Console().PrintLine(text);
        } else {
            ReportFileFailure(kPlanDeleteFailed, PlanFolder(plan), error);
        }
        return true;
    }
    std::string text = Text(plan);
    std::string openPlan = document_.PlanName;
    // The open pattern is let go before its plan disappears, so nothing writes it into the deleted
    // folder.
    if (document_.PatternOpen && SameName(text, openPlan)) {
        LetGoOfOpenPattern();
    }
    tree_.Delete(plan);
    return true;
}

void CPlanTree::DropDeletedPatterns(const wxTreeItemId& plan) {
    for (const wxTreeItemId& item : Children(plan)) {
        std::error_code error;
        const fs::path path = ItemPath(item);
        // symlink_status with an error code: a path that cannot be checked counts as gone, a
        // dangling link as present.
        if (fs::exists(fs::symlink_status(path, error))) {
            continue;
        }
        if (document_.PatternOpen && SamePath(path, document_.PatternPath)) {
            LetGoOfOpenPattern();
        }
        tree_.Delete(item);
    }
}

void CPlanTree::LetGoOfOpenPattern() {
    document_.PatternOpen = 0;
    // Header and canvas then show the screen without a pattern.
    screen_.ClearPatternHeader();
    Redraw();
}

void CPlanTree::PaintBlack(const wxTreeItemId& item) {
    tree_.SetItemColor(item, *wxBLACK);
}

bool CPlanTree::ClearPlanProgress() {
    const wxTreeItemId plan = tree_.GetSelection();
    if (Ask(wxYES_NO, variant_.ClearPlanQuestion, kClearQuestion, kClearCaption) != wxID_YES) {
        return false;
    }
    if (!IsPlan(plan)) {
        return true;
    }
    std::string text = Text(plan);
    std::string openPlan = document_.PlanName;
    if (document_.PatternOpen && SameName(text, openPlan)) {
        // The open pattern in memory follows the files reset below, so screen and disk agree.
        document_.Pattern.RemainingCount = document_.Pattern.PlannedCount;
    }
    ResetPlanRemainingCounts(PlanFolder(plan));
    document_.ForgetRunPosition(PlanFolder(plan));
    // The tree does not repaint until the locker goes at the end of the function.
    wxWindowUpdateLocker noRedraw(&tree_);
    for (const wxTreeItemId& item : Children(plan)) {
        PaintBlack(item);
    }
    return true;
}

bool CPlanTree::PastePattern() {
    const wxTreeItemId plan = tree_.GetSelection();
    // The clipboard path is trimmed before use.
    const fs::path source = fs::path(std::string(text::Trim(clipboard_.Path.string())));
    if (clipboard_.Mode == ClipMode::None || source.empty() || !IsPlan(plan)) {
        return false;
    }
    std::string planText = Text(plan);
    std::string sourcePlan = source.parent_path().filename().string();
    // Pasting into the plan the pattern came from is refused.
    if (SameName(planText, sourcePlan)) {
        return false;
    }
    const fs::path folder = PlanFolder(plan);
    std::string file = source.filename().string();
    // Declining to overwrite cancels the paste.
    if (PatternNameExists(folder, file) &&
        Ask(wxYES_NO, variant_.OverwriteQuestion, "该图案名称已经存在，是否覆盖？",
            kPasteCaption) != wxID_YES) {
        return false;
    }
    const fs::path target = PathInFolder(folder, file);
    const bool cut = clipboard_.Mode == ClipMode::Cut;
    // Decided before the file moves: a cut of the open pattern carries the document's path and
    // plan name along.
    const bool movesOpenPattern =
        cut && document_.PatternOpen && SamePath(source, document_.PatternPath);
    std::error_code error;
    if (!PastePatternFile(source, target, clipboard_.Mode, &error)) {
        const int failed = cut ? variant_.CutFailed : variant_.CopyFailed;
        // Cut and copy have their own message index and share one built-in text.
        ReportFileFailure(Message(failed, "图案复制失败！"), target, error);
        return false;
    }
    if (movesOpenPattern) {
        document_.PatternPath = target;
        document_.PlanName = target.parent_path().filename().string();
    }
    // An overwritten file's old item goes, so the plan shows the file once.
    if (const wxTreeItemId old = ChildWithPath(plan, target); old.IsOk()) {
        tree_.Delete(old);
    }
    const wxTreeItemId pasted = InsertPatternItem(plan, target);
    if (const auto counts = ReadPatternCounts(target)) {
        tree_.SetItemColor(pasted, ColourFromRef(PatternItemColour(*counts)));
    }
    // A cut pattern's old item leaves its former plan.
    if (cut && clipItem_.IsOk()) {
        tree_.Delete(clipItem_);
    }
    // Not quiet: the selection reaches OnSelChanged, which opens the pasted pattern unless it is
    // already the open one.
    tree_.SelectItem(pasted);
    tree_.EnsureVisible(pasted);
    screen_.UpdatePatternHeader();
    return true;
}

void CPlanTree::CutOrCopy(ClipMode mode) {
    // Works on the open pattern; the selection only has to exist.
    const wxTreeItemId open = OpenPatternItem();
    if (!tree_.GetSelection().IsOk() || !document_.PatternOpen) {
        return;
    }
    // A modified pattern is saved first, so the file on the clipboard holds what is shown; a
    // failed save stops here.
    if (document_.Pattern.Modified && !SaveOpenPattern()) {
        return;
    }
    clipboard_.Path = document_.PatternPath;
    clipboard_.Mode = mode;
    // Only a cut remembers the item, for PastePattern to delete.
    clipItem_ = mode == ClipMode::Cut ? open : wxTreeItemId();
}

bool CPlanTree::DeletePattern() {
    if (Ask(wxYES_NO, variant_.DeletePatternQuestion, "删除图案过程不可逆，是否继续？",
            "删除图案") != wxID_YES) {
        return false;
    }
    // Deletes the open pattern, whatever is selected; with none open the command only counts as
    // run.
    const wxTreeItemId open = OpenPatternItem();
    if (!open.IsOk()) {
        return true;
    }
    std::error_code error;
    if (!DeletePatternFile(document_.PatternPath, &error)) {
        ReportFileFailure(kPatternDeleteFailed, document_.PatternPath, error);
        return true;
    }
    // The deleted pattern is let go, so that nothing writes its file again.
    document_.PatternOpen = 0;
    screen_.ClearPatternHeader();
    // The next sibling is taken before the delete; selecting it opens that pattern through
    // OnSelChanged, since none is open now.
    const wxTreeItemId next = tree_.GetNextSibling(open);
    tree_.Delete(open);
    if (next.IsOk()) {
        tree_.SelectItem(next);
    }
    Redraw();
    return true;
}

bool CPlanTree::ClearPatternProgress() {
    if (Ask(wxYES_NO, variant_.ClearPatternQuestion, kClearQuestion, kClearCaption) != wxID_YES) {
        return false;
    }
    if (!document_.PatternOpen) {
        return true;
    }
    // Only after the file's count was reset do memory, run position and colour follow.
    if (ResetRemainingCount(document_.PatternPath)) {
        document_.Pattern.RemainingCount = document_.Pattern.PlannedCount;
        document_.ForgetRunPosition(document_.PatternPath);
        if (const wxTreeItemId open = OpenPatternItem(); open.IsOk()) {
            wxWindowUpdateLocker noRedraw(&tree_);
            PaintBlack(open);
        }
    }
    return true;
}

void CPlanTree::ExportCsv() {
    if (!document_.PatternOpen) {
        return;
    }
    // Proposes a .csv named after CompanionPath of the pattern, in its folder.
    const fs::path csv = CompanionPath(document_.PatternPath).replace_extension(".csv");
    wxFileDialog dialog(&screen_, Utf8("导出文件"), Utf8(csv.parent_path().string()),
                        Utf8(csv.filename().string()), Utf8(kCsvFileFilter),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    ExportOpenPatternTo(ChosenFilePath(dialog));
}

void CPlanTree::ExportOpenPatternTo(fs::path csv) {
    if (!document_.PatternOpen || csv.empty()) {
        return;
    }
    // A name with no extension gets .csv: cut1 becomes cut1.csv, while cut1.txt stays.
    if (!csv.has_extension()) {
        csv += ".csv";
    }
    // The export reads the file: it holds what the screen shows once the pattern is saved.
    if (!SaveOpenPattern()) {
        return;
    }
    const int results = variant_.ExportResults;
    // With ExportResults 95: done 95, caption 96, failed 97, caption 98; with -1 every index is
    // -1.
    const auto message = [results](int offset) { return results < 0 ? -1 : results + offset; };
    if (document_.ExportCuttingCsv(document_.PatternPath, csv)) {
        Tell(message(0), "导出文件成功！", message(1), kExportCaption);
    } else {
        Tell(message(2), "导出文件失败！", message(3), kExportCaption);
    }
}

bool CPlanTree::ImportCuttingList() {
    // Where the import is not offered the command does nothing and counts as run.
    if (!variant_.ImportListOffered) {
        return true;
    }
    // GTK reports the hidden root as selected when no item is.
    const wxTreeItemId plan = tree_.GetSelection();
    if (!plan.IsOk() || plan == tree_.GetRootItem()) {
        Tell(kImportListNoPlan, "请选定计划后插入导入材料清单");
        return true;
    }
    if (!IsPlan(plan)) {
        return true;
    }
    if (!OfferSave(kImportListSaveQuestion)) {
        return false;
    }
    const std::string planName = Text(plan);
    if (RunCuttingListImport(screen_, PlanFolder(plan))) {
        // The import writes files the tree does not track, so it is rebuilt, and the plan is found
        // again by name since its item was replaced.
        RefreshPlanTree();
        if (const wxTreeItemId imported = FindPlanItem(planName); imported.IsOk()) {
            tree_.Expand(imported);  // the new patterns in view
        }
    }
    return true;
}

void CPlanTree::ImportPatterns() {
    if (!IsPlan(tree_.GetSelection())) {
        return;
    }
    wxFileDialog dialog(&screen_, Utf8("导入外部图案"), wxString(), wxASCII_STR("*.csv"),
                        Utf8(kCsvFileFilter), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<fs::path> files;
    for (const wxString& file : chosen) {
        files.emplace_back(FromWx(file));
    }
    ImportPatternFiles(files);
}

void CPlanTree::ImportPatternFiles(const std::vector<fs::path>& files) {
    const wxTreeItemId plan = tree_.GetSelection();
    if (!IsPlan(plan)) {
        return;
    }
    // Checked before anything is written: 401 files import none.
    if (files.size() > kMostImportedFiles) {
        screen_.Console().PrintMessage(
            Message(variant_.TooManyFiles, "错误：导入文件数超过最大允许数量（400）！\n"));
        return;
    }
    const fs::path folder = PlanFolder(plan);
    int replaced = 0;
    std::vector<std::string> failed;
    for (const fs::path& file : files) {
        // A good import onto an existing item counts as replaced; a new file gets a sorted item.
        const fs::path target = ImportTargetPath(folder, file);
        std::string reason;
        if (!document_.ImportTextPattern(file, target, &reason)) {
            failed.push_back(ImportFailure(file, reason));
        } else if (ChildWithPath(plan, target).IsOk()) {
            ++replaced;
        } else {
            InsertPatternItem(plan, target);
        }
    }
    // Quiet, so selecting the plan opens nothing.
    SelectQuietly(plan);
    tree_.EnsureVisible(plan);
    ImportReportTexts texts;
    texts.Summary = Message(variant_.ImportReport, kImportSummary);
    texts.Replaced = Message(variant_.ImportReport + 1, kImportReplaced);
    texts.FailedHeading = Message(variant_.ImportReport + 2, kImportFailedHeading);
    const ImportReport report =
        MakeImportReport(texts, static_cast<int>(files.size()), replaced, failed);
    for (const std::string& line : report.LogLines) {
        document_.WriteLog(line, 1);
    }
    screen_.Console().PrintMessage(report.Text);
}

void CPlanTree::EditItemLabel(const wxTreeItemId& item) {
    // The flag lets OnBeginLabelEdit allow this edit; any edit the tree starts by itself is
    // vetoed.
    labelEditAsked_ = true;
    tree_.EditLabel(item);
    labelEditAsked_ = false;
}

void CPlanTree::OnBeginLabelEdit(wxTreeEvent& event) {
    if (labelEditAsked_) {
        event.Skip();
    } else {
        event.Veto();
    }
}

// The end of a label edit.

void CPlanTree::OnEndLabelEdit(wxTreeEvent& event) {
    ClearClipboardMode();
    const wxTreeItemId item = event.GetItem();
    TreeLabelEdit edit;
    edit.Pending = pendingTreeEdit_;
    edit.PlanItem = IsPlan(item);
    // For a pattern, the plan text is its parent's.
    edit.PlanText = Text(edit.PlanItem ? item : tree_.GetItemParent(item));
    edit.ItemText = Text(item);
    if (!event.IsEditCancelled()) {
        // A cancelled edit leaves Typed empty.
        edit.Typed = FromWx(event.GetLabel());
    }
    const TreeLabelEditResult result = EndTreeLabelEdit(document_, edit);
    pendingTreeEdit_ = result.PendingAfter;
    if (result.Reply != EditReply::ShowTyped) {
        // A veto keeps the old label; only ShowTyped lets the typed text stand.
        event.Veto();
    }
    if (result.FileError) {
        // With F2's FirstNameMessage 100, NameMessage index 2 reads message 102 and falls back to
        // kNameMessages[2].
        const int index = static_cast<int>(result.Message);
        ReportFileFailure(result.Message == NameMessage::None
                              ? std::string(kPlanCreateFailed)
                              : Message(variant_.FirstNameMessage + index, kNameMessages[index]),
                          result.FailedPath, result.FileError);
    } else if (result.Message != NameMessage::None) {
        const int index = static_cast<int>(result.Message);
        Tell(variant_.FirstNameMessage + index, kNameMessages[index]);
    }
    if (!result.NewPath.empty()) {
        // The item takes the renamed path, and a plan's children move into its new folder.
        FollowRename(item, result.NewPath);
    }
    if ((edit.Pending == kPlanNew || edit.Pending == kPatternNew) &&
        result.Reply == EditReply::ShowTyped) {
        // Deferred, so the item moves after the edit control has finished with it.
        tree_.CallAfter([this, item] { PlaceNamedItem(item); });
    }
    if (result.Reply == EditReply::Reopen) {
        // Opened again later for another try at the name.
        tree_.CallAfter([this, item] { EditItemLabel(item); });
    } else if (result.Reply == EditReply::RemoveItem) {
        // Removed later, since the event still refers to the item.
        tree_.CallAfter([this, item] { tree_.Delete(item); });
    }
    if (result.OpenNamesChanged) {
        screen_.UpdatePatternHeader();
    }
    if (result.PatternCreated) {
        // Header and canvas follow the new pattern; it is selected quietly, so OnSelChanged
        // neither asks nor opens it again.
        AfterOpening();
        SelectQuietly(item);
        tree_.EnsureVisible(item);
    }
}
