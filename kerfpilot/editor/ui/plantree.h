#pragma once
// The plan tree of the editor screens: the plan folders and their pattern files as items,
// coloured by cut progress; selecting a pattern opens it (offering to save the open one), and the
// tree menu's commands and the label edit create, rename, move and delete plans and patterns.
// One implementation serves F2 and F5; a table holds where F5 differs.

#include <wx/menu.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kerfpilot/editor/plantreemenu.h"

class CEditorScreen;
class CKerfpilotDoc;
class CTreeCtrlEnter;
struct PlanTreeVariant;

class CPlanTree {
public:
    static constexpr char kSaveFailed[] = "图案保存失败！";
    // wx menu ids end below 32767, under the commands' numbers; the items carry them shifted.
    static constexpr int MenuId(int command) { return command - 30000; }

    CPlanTree(CEditorScreen& screen, CTreeCtrlEnter& tree);
    // The tree outlives it (a child window of the screen): an edit the tree's end cancels must
    // not reach it.
    ~CPlanTree();
    CPlanTree(const CPlanTree&) = delete;
    CPlanTree& operator=(const CPlanTree&) = delete;

    // Writes a modified open pattern, then lists the plans afresh and selects the open pattern.
    void RefreshPlanTree();

    // The drop-down a right click at the point (tree coordinates) shows, with the menu file's
    // texts and greyed items; none where no menu shows.
    std::unique_ptr<wxMenu> MenuAt(const wxPoint& point);
    // The drop-down of an item (not ok: of the blank tree), as a right click on it shows it.
    std::unique_ptr<wxMenu> MenuFor(const wxTreeItemId& item);
    void OnPlanTreeCommand(int command);

    // The text pattern files into the selected plan, with the report in the console and the
    // event log; more than 400 files import nothing.
    void ImportPatternFiles(const std::vector<std::filesystem::path>& files);

    // The CSV export of the open pattern's file to the chosen path, with its result box.
    void ExportOpenPatternTo(std::filesystem::path csv);

    // Buttons 1024 and 1025.
    void OnClearPattern();
    void OnSavePattern();
    // Writes a modified open pattern; false, with a message and a log line that say why, when
    // that fails.
    bool SaveOpenPattern();

    // The real file of a pattern item; empty for a plan item.
    std::filesystem::path ItemPath(const wxTreeItemId& item) const;
    // The item of the open pattern; not ok when none shows.
    wxTreeItemId OpenPatternItem() const;
    wxTreeItemId FindPlanItem(std::string_view name) const;

    int PendingTreeEdit() const { return pendingTreeEdit_; }
    const PatternClipboard& Clipboard() const { return clipboard_; }

private:
    void OnSelChanged();
    void OnDoubleClick(const wxPoint& point);
    // A name is edited only when a command asks for it: a click on the selected item leaves
    // the keys (and a paste) to the tree.
    void OnBeginLabelEdit(wxTreeEvent& event);
    void EditItemLabel(const wxTreeItemId& item);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnRightClick(const wxPoint& point);
    // Shift+F10 or the Menu key: the menu of the selected item, beside it.
    void OnMenuKey();
    void ShowMenu(std::unique_ptr<wxMenu> menu, const wxPoint& point);
    // The item's name shown under the pointer goes when a menu or a dialog comes up, and shows
    // again once the pointer moves over the tree: it is no part of what comes up.
    void WithdrawToolTip();
    void RestoreToolTip(const wxPoint& point);

    // The open pattern as a bare sheet: the button keeps no undo state, the menu command does.
    void ClearOpenPattern(bool undoable);
    // Tells the operator, and the event log, what failed on which file or folder, and why.
    void ReportFileFailure(const std::string& what, const std::filesystem::path& path,
                           const std::error_code& error) const;
    // The save question before a creation: false when the command stops.
    bool OfferSave(int question);
    // Opens the pattern file; a failed read keeps the open pattern and reselects its item.
    void OpenPattern(const std::filesystem::path& path);
    // Selects the item without opening anything (none: nothing changes).
    void SelectQuietly(const wxTreeItemId& item);
    void ReloadOpenPattern(int question);
    void AfterOpening();
    void Redraw();

    // Each command gives false when it stopped at a question answered No or Cancel, or at a
    // paste that had nothing to do: the clipboard then stays.
    bool RunCommand(int command);
    bool NewPlan();
    bool NewPattern();
    // Opens the label edit on a new item; its end creates the folder or file.
    void StartNaming(const wxTreeItemId& item, int creation);
    wxTreeItemId InsertPlanItem(const std::string& name);
    // Where a rebuild puts the new plan or pattern item: among its siblings by name.
    wxTreeItemId InsertPatternItem(const wxTreeItemId& plan, const std::filesystem::path& path);
    std::string SortKey(const wxTreeItemId& item) const;
    std::size_t SortedPosition(const wxTreeItemId& parent, std::string_view key,
                               const wxTreeItemId& except = {}) const;
    // The item named by the operator moves there at once.
    void PlaceNamedItem(const wxTreeItemId& item);
    bool DeletePlan();
    // The plan's items whose files a deletion stopped on the way removed go too.
    void DropDeletedPatterns(const wxTreeItemId& plan);
    // Nothing writes the file of a pattern let go again.
    void LetGoOfOpenPattern();
    bool ClearPlanProgress();
    bool PastePattern();
    void CutOrCopy(ClipMode mode);
    bool DeletePattern();
    bool ClearPatternProgress();
    void ExportCsv();
    void ImportPatterns();
    // Command 32782 of the nesting screen: a cutting list into the selected plan.
    bool ImportCuttingList();

    wxTreeItemId AppendPattern(const wxTreeItemId& plan, const std::filesystem::path& path);
    void SetItemPath(const wxTreeItemId& item, const std::filesystem::path& path);
    // A renamed pattern's item, or a renamed plan's pattern items, name the new files.
    void FollowRename(const wxTreeItemId& item, const std::filesystem::path& path);
    void PaintBlack(const wxTreeItemId& item);
    std::vector<wxTreeItemId> Children(const wxTreeItemId& parent) const;
    wxTreeItemId ChildWithPath(const wxTreeItemId& plan, const std::filesystem::path& path) const;
    bool IsPlan(const wxTreeItemId& item) const;
    std::string Text(const wxTreeItemId& item) const;
    std::filesystem::path PlanFolder(const wxTreeItemId& plan) const;
    void ClearClipboardMode();

    std::string Message(int index, std::string_view builtIn) const;
    int Ask(long buttons, int textIndex, std::string_view text, std::string_view caption) const;
    void Tell(int textIndex, std::string_view text, int captionIndex = -1,
              std::string_view caption = {}) const;

    CEditorScreen& screen_;
    CTreeCtrlEnter& tree_;
    const PlanTreeVariant& variant_;
    CKerfpilotDoc& document_;
    int pendingTreeEdit_ = 0;
    PatternClipboard clipboard_;
    wxTreeItemId clipItem_;
    bool selecting_ = false;  // a selection made here, whose handler must not open anything
    bool labelEditAsked_ = false;
    class DialogWatch;
    std::unique_ptr<DialogWatch> dialogWatch_;
    std::optional<wxPoint> toolTipWithdrawnAt_;  // on the screen
};
