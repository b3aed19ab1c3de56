// The plan tree of the editor screens over a made NCData folder: the listing and its colours,
// selection with its questions, the tree menu as a right click builds it, the commands and the
// label edit, each checked on the files.

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/formviewf5.h"
#include "kerfpilot/editor/ui/plantree.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/text/bytecodec.h"
#include "tests/kerfpilot/editor/planfolders.h"
#include "tests/kerfpilot/editor/ui/clockpaints.h"
#include "tests/kerfpilot/editor/ui/simulatedinput.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/readonlyfolder.h"

namespace {

namespace fs = std::filesystem;
using namespace tree_command;
using station::ScreenId;

// An OK box or question, answered, whose text is checked; the caption is not.
class ExpectBox : public wxExpectModal<wxMessageDialog> {
public:
    // The answer is what the dialog returns to the code that showed it, and the text is the exact
    // message expected, compared after converting it to UTF-8.
    ExpectBox(int answer, std::string text)
        : wxExpectModal<wxMessageDialog>(answer), text_(std::move(text)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        // An EXPECT rather than an ASSERT, so a wrong text is reported but the box is still
        // answered and the code under test goes on.
        EXPECT_EQ(Utf8(dialog->GetMessage()), text_);
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    std::string text_;
};

// Several tests check which question a selection asks: this one when another pattern is picked
// while the open one is modified, and the next when the open one itself is picked again.
constexpr char kSaveQuestion[] = "当前图案已被修改，是否保存修改后的结果？";
constexpr char kReloadQuestion[] = "重新载入当前图案将导致更改结果丢失，是否重新载入？";

// Reads the whole file and takes the 32-bit value at the given byte offset, cast to signed. With
// kRemainingCountOffset and kPlannedCountOffset it shows what a save, paste or progress clear
// wrote to disk.
std::int32_t CountAt(const fs::path& file, std::size_t offset) {
    return static_cast<std::int32_t>(text::Uint32At(ReadFileBytes(file), offset));
}

// The fixture builds the windows over the folders PlanFolders makes. Start must come after the
// data is written, because the tree lists the folders when the frame is created.
class PlanTreeWindow : public PlanFolders {
protected:
    void SetUp() override {
        // The startup log text is set before any window exists, since the document and frame log
        // through it from their first line.
        StartupLogText() = StartupTexts().LogText();
        // Empty .keep files are written only so that the log and ini folders exist beside the
        // plans.
        folder_.WriteFile("log/.keep", "");
        folder_.WriteFile("ini/.keep", "");
    }
    void TearDown() override {
        // Tests that fail before Start leave frame null, so there is nothing to destroy.
        if (frame) {
            frame->Destroy();
            // A destroyed top-level window is deleted only at idle time, so idle processing runs
            // here to finish that before the next test builds its own frame.
            wxTheApp->ProcessIdle();
        }
    }
    // PLAN1 with B.NCP (5 of 5 left), c.ncp (2 of 5), D.ncp (none left), E.ncp (no count), a
    // file with a bad magic and a text file; PLAN2 empty.
    void MakeData() {
        // PatternBytes takes the planned count and then the remaining count. The clear-progress
        // test bears this out: a file made with 6 and 1 ends with remaining 6.
        b = Write("PLAN1/B.NCP", PatternBytes(5, 5));
        c = Write("PLAN1/c.ncp", PatternBytes(5, 2));
        d = Write("PLAN1/D.ncp", PatternBytes(5, 0));
        e = Write("PLAN1/E.ncp", PatternBytes(0, 3));
        // Named .ncp but not a pattern, so the listing leaves it out and PLAN1 shows only B, c, D
        // and E.
        Write("PLAN1/A.ncp", "not a pattern file at all, not at all");
        // Holds valid pattern bytes but has the wrong extension, so it is not listed either.
        Write("PLAN1/d.txt", PatternBytes(5, 5));
        // Created as a folder with no files, so it shows as a plan with no children and can
        // receive pastes and new patterns.
        fs::create_directories(Root() / "PLAN2");
    }
    // When openB is true, B is read into the document before the windows exist, so the tree starts
    // with B selected and its plan expanded. The ASSERT inside only returns from Start, so a
    // failed read still lets the test run on.
    void Start(bool openB = true) {
        if (openB) {
            ASSERT_TRUE(document.ReadPattern(b));
        }
        // The frame is created over the document, and so is the F2 screen whose plan tree every
        // helper below reaches.
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        // Handlers queued while the frame was built and shown, such as the first fill of the tree,
        // run here before any check.
        wxTheApp->ProcessPendingEvents();
    }
    // Assumes the F2 screen is a CFormViewF2; a different type would make the cast null and the
    // dereference fail.
    CFormViewF2& F2() const { return *dynamic_cast<CFormViewF2*>(frame->Screen(ScreenId::F2)); }
    CTreeCtrlEnter& Tree() const { return F2().PlanTree(); }
    CPlanTree& Plans() const { return F2().Plans(); }

    // Returns the texts of the direct children in tree order, which the tests compare against the
    // expected sort order.
    std::vector<std::string> Children(const wxTreeItemId& parent) const {
        std::vector<std::string> names;
        wxTreeItemIdValue cookie;
        for (auto item = Tree().GetFirstChild(parent, cookie); item.IsOk();
             item = Tree().GetNextChild(parent, cookie)) {
            names.push_back(Utf8(Tree().GetItemText(item)));
        }
        return names;
    }
    // Returns the plan item itself when no pattern is given or the plan is not found, otherwise
    // the child whose text matches exactly. An empty id is returned when no child matches, so
    // IsOk() tells whether the item is listed.
    wxTreeItemId Item(const std::string& plan, const std::string& pattern = {}) const {
        const wxTreeItemId planItem = Plans().FindPlanItem(plan);
        if (pattern.empty() || !planItem.IsOk()) {
            return planItem;
        }
        wxTreeItemIdValue cookie;
        for (auto item = Tree().GetFirstChild(planItem, cookie); item.IsOk();
             item = Tree().GetNextChild(planItem, cookie)) {
            if (Utf8(Tree().GetItemText(item)) == pattern) {
                return item;
            }
        }
        return {};
    }
    // Scrolls the item into view and returns the centre of its text rectangle only. A text rect at
    // (20, 40) sized 60 by 16 gives the point (50, 48).
    wxPoint PointOf(const wxTreeItemId& item) const {
        Tree().EnsureVisible(item);
        wxRect rect;
        Tree().GetBoundingRect(item, rect, true);
        return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    }
    // The labels of the menu a right click at the item shows; "-" for a separator, a greyed
    // item marked with "~".
    std::vector<std::string> MenuLabels(const wxPoint& point) const {
        std::vector<std::string> labels;
        const auto menu = Plans().MenuAt(point);
        if (!menu) {
            return labels;
        }
        for (const wxMenuItem* entry : menu->GetMenuItems()) {
            labels.push_back(entry->IsSeparator()
                                 ? "-"
                                 : (entry->IsEnabled() ? "" : "~") + Utf8(entry->GetItemLabel()));
        }
        return labels;
    }
    // SelectItem raises the tree's selection events. Processing pending events lets the handlers,
    // with their questions and file loads, finish before the caller checks.
    void Select(const wxTreeItemId& item) {
        Tree().SelectItem(item);
        wxTheApp->ProcessPendingEvents();
    }
    // Sends the button event by id straight to the F2 screen, as a click on that button would. The
    // ids 1025 and 1024 are the save and clear buttons used in the buttons test.
    void Press(int button) {
        wxCommandEvent press(wxEVT_BUTTON, button);
        F2().ProcessWindowEvent(press);
    }
    // Runs the tree command through its handler, as the menu would, and then drains the events it
    // queued.
    void Command(int command) {
        Plans().OnPlanTreeCommand(command);
        wxTheApp->ProcessPendingEvents();
    }
    // Ends the open label edit as typing text and Enter would; Escape without text.
    void EndEdit(const std::optional<std::string>& typed) {
        // The ASSERT only returns from this helper, so a missing edit control fails the test
        // without reaching the keys.
        wxTextCtrl* edit = Tree().GetEditControl();
        ASSERT_NE(edit, nullptr);
        const wxTreeItemId item = Tree().GetFocusedItem();
        if (typed) {
            edit->SetValue(wxString::FromUTF8(*typed));
        }
        // Return commits the text set just above, while Escape leaves the editor's own text in
        // place. For a new plan that text is the default name, which the new-plan test sees kept.
        ASSERT_TRUE(Tree().HandleEditKey(typed ? WXK_RETURN : WXK_ESCAPE));
        wxTheApp->ProcessPendingEvents();
        (void)item;
    }
    // The names on disk under the root, sorted bytewise, so upper case comes before lower. For
    // PLAN1 that gives A.ncp, B.NCP, D.ncp, E.ncp, c.ncp, d.txt; "." lists the plans themselves.
    std::vector<std::string> Listing(const std::string& plan) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root() / plan)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void ModifyOpenPattern() {
        // Four differs from every count in the made files (5, 2 and 0 remaining), so reading 4
        // back from a file proves it was written from the document.
        document.Pattern.RemainingCount = 4;
        document.Pattern.Modified = 1;
    }

    // Built from the base fixture's defaults before any window exists; Start then reads patterns
    // into it.
    CKerfpilotDoc document{defaults_};
    CMainFrame* frame = nullptr;
    // Set by MakeData to the written files, which tests compare with the document's path and read
    // counts from.
    fs::path b, c, d, e;
};

// Item colours follow progress: remaining equal to planned is black, part done blue, nothing left
// red, and no planned count grey. Patterns sort ignoring case, so the order is B, c, D, E.
TEST_F(PlanTreeWindow, ListsPlansAndPatternFilesColouredByProgressWithTheOpenOneSelected) {
    MakeData();
    Start();
    EXPECT_EQ(Children(Tree().GetRootItem()), (std::vector<std::string>{"PLAN1", "PLAN2"}));
    EXPECT_EQ(Children(Item("PLAN1")), (std::vector<std::string>{"B", "c", "D", "E"}));
    EXPECT_TRUE(Children(Item("PLAN2")).empty());
    EXPECT_EQ(Tree().GetItemColor(Item("PLAN1", "B")), *wxBLACK);
    EXPECT_EQ(Tree().GetItemColor(Item("PLAN1", "c")), wxColour(0, 0, 255));
    EXPECT_EQ(Tree().GetItemColor(Item("PLAN1", "D")), wxColour(255, 0, 0));
    EXPECT_EQ(Tree().GetItemColor(Item("PLAN1", "E")), wxColour(128, 128, 128));
    EXPECT_EQ(Tree().GetSelection(), Item("PLAN1", "B"));
    EXPECT_TRUE(Tree().IsExpanded(Item("PLAN1")));
    EXPECT_EQ(Plans().ItemPath(Item("PLAN1", "B")), b);
}

TEST_F(PlanTreeWindow, ARebuildWritesTheModifiedPatternFirstAndEmptiesTheClipboardMode) {
    MakeData();
    Start();
    // Copying first puts the clipboard in a non-empty mode, so the rebuild can be seen to clear
    // it.
    Command(kPatternCopy);
    ModifyOpenPattern();
    F2().RefreshPlanTree();
    // The rebuild saves the modified open pattern before listing. B now reads 4 of 5 left, which
    // is why its colour turns from black to blue.
    EXPECT_EQ(CountAt(b, kRemainingCountOffset), 4);
    EXPECT_EQ(Tree().GetItemColor(Item("PLAN1", "B")), wxColour(0, 0, 255));
    EXPECT_EQ(Plans().Clipboard().Mode, ClipMode::None);
}

TEST_F(PlanTreeWindow, SelectingAnotherPatternAsksToSaveTheModifiedOne) {
    MakeData();
    Start();
    ModifyOpenPattern();
    // Cancel: the other item shows selected, the open pattern stays open and modified.
    wxTEST_DIALOG(Select(Item("PLAN1", "c")), ExpectBox(wxID_CANCEL, kSaveQuestion));
    // After Cancel the tree shows c selected while the document still holds the modified B.
    EXPECT_EQ(document.PatternPath, b);
    EXPECT_TRUE(document.Pattern.Modified);
    EXPECT_EQ(Tree().GetSelection(), Item("PLAN1", "c"));
    // No: the changes are dropped and c opens.
    wxTEST_DIALOG(Select(Item("PLAN1", "D")), ExpectBox(wxID_NO, kSaveQuestion));
    EXPECT_EQ(document.PatternPath, d);
    // B on disk still has its 5, proving No wrote nothing.
    EXPECT_EQ(CountAt(b, kRemainingCountOffset), 5);
    // Yes: written, then the other opens.
    ModifyOpenPattern();
    // The open D was modified to 4 here, so selecting B with Yes must write D before B opens.
    wxTEST_DIALOG(Select(Item("PLAN1", "B")), ExpectBox(wxID_YES, kSaveQuestion));
    EXPECT_EQ(document.PatternPath, b);
    EXPECT_EQ(CountAt(d, kRemainingCountOffset), 4);
    EXPECT_EQ(document.PatternName, "B");
}

TEST_F(PlanTreeWindow, TheOpenPatternReloadsOnlyWhenModifiedAndAsked) {
    MakeData();
    Start();
    // Selecting the plan between two selections of c makes the second one a real change, which is
    // what asks the reload question.
    Select(Item("PLAN1", "c"));
    ASSERT_EQ(document.PatternPath, c);
    ModifyOpenPattern();
    Select(Item("PLAN1"));
    wxTEST_DIALOG(Select(Item("PLAN1", "c")), ExpectBox(wxID_NO, kReloadQuestion));
    // No keeps the in-memory 4 rather than the 2 on disk.
    EXPECT_EQ(document.Pattern.RemainingCount, 4);
    Select(Item("PLAN1"));
    wxTEST_DIALOG(Select(Item("PLAN1", "c")), ExpectBox(wxID_YES, kReloadQuestion));
    EXPECT_EQ(document.Pattern.RemainingCount, 2);
    EXPECT_FALSE(document.Pattern.Modified);
}

TEST_F(PlanTreeWindow, ADoubleClickOnTheModifiedOpenPatternAsksToReload) {
    MakeData();
    Start();
    ModifyOpenPattern();
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    // A double click at the centre of B's text reaches the open pattern, as a new selection would
    // not, because B is already selected.
    click.SetPosition(PointOf(Item("PLAN1", "B")));
    wxTEST_DIALOG(Tree().ProcessWindowEvent(click), ExpectBox(wxID_YES, kReloadQuestion));
    EXPECT_EQ(document.Pattern.RemainingCount, 5);
    EXPECT_FALSE(document.Pattern.Modified);
}

TEST_F(PlanTreeWindow, AFileThatNoLongerReadsKeepsTheOpenPatternAndItsItem) {
    MakeData();
    Start();
    // The file is spoiled after the tree has listed it, so its item is still there to select.
    Write("PLAN1/c.ncp", "damaged since the listing");
    Select(Item("PLAN1", "c"));
    EXPECT_EQ(document.PatternPath, b);
    // The selection goes back to the open pattern, and the log's last line names the file that
    // failed to read.
    EXPECT_EQ(Tree().GetSelection(), Item("PLAN1", "B"));
    EXPECT_NE(document.LogLines.back().find("c.ncp"), std::string::npos);
}

TEST_F(PlanTreeWindow, ButtonsSaveAndClearTheOpenPattern) {
    MakeData();
    Start();
    ModifyOpenPattern();
    Press(1025);
    EXPECT_EQ(CountAt(b, kRemainingCountOffset), 4);
    const int undo = document.Pattern.UndoState;
    Press(1024);
    // The button clear empties the first board but pushes no undo state and leaves the pattern
    // marked modified.
    EXPECT_EQ(document.Pattern.Boards.front().CutCount, 0);
    EXPECT_TRUE(document.Pattern.Modified);
    EXPECT_EQ(document.Pattern.UndoState, undo);
    // The menu's clear pushes an undo state, so UNDO brings the contents back.
    ASSERT_TRUE(document.ReadPattern(b));
    ASSERT_EQ(document.Pattern.Boards.front().CutCount, 1);
    Command(kPatternClear);
    EXPECT_EQ(document.Pattern.Boards.front().CutCount, 0);
    ASSERT_TRUE(document.Pattern.Undo());
    EXPECT_EQ(document.Pattern.Boards.front().CutCount, 1);
}

TEST_F(PlanTreeWindow, ARightClickShowsTheMenuOfWhatItHits) {
    MakeData();
    Start();
    // A point five pixels in from the bottom-left corner, below the few items, hits no item, so
    // the menu offers only the root commands.
    const wxPoint blank(5, Tree().GetClientSize().y - 5);
    EXPECT_EQ(MenuLabels(blank), (std::vector<std::string>{"新建计划", "删除全部"}));
    EXPECT_EQ(MenuLabels(PointOf(Item("PLAN1", "B"))),
              (std::vector<std::string>{"保存图案", "清除图案内容", "-", "剪切", "拷贝", "删除",
                                        "重命名", "导出...", "-", "清除加工信息"}));
    // Only the open pattern gets a menu, and only a selected plan does, so both of these right
    // clicks give none.
    EXPECT_TRUE(MenuLabels(PointOf(Item("PLAN1", "c"))).empty());  // not the open pattern
    EXPECT_TRUE(MenuLabels(PointOf(Item("PLAN2"))).empty());       // not selected
    // With a pattern copied, the plan menu built below lists paste as enabled.
    Command(kPatternCopy);
    Select(Item("PLAN2"));
    const std::vector<std::string> plan{"新建图案",    "导入工件清单", "导入外部图案", "粘贴图案",
                                        "-",           "删除计划",     "重命名",       "-",
                                        "清除加工信息"};
    EXPECT_EQ(MenuLabels(PointOf(Item("PLAN2"))), plan);
    Command(kPatternSave);  // any other command empties the clipboard
    // Entry 3 is the paste entry; after the save emptied the clipboard it is greyed, shown with
    // "~".
    EXPECT_EQ(MenuLabels(PointOf(Item("PLAN2")))[3], "~粘贴图案");
    Command(kPatternCopy);
    Command(kDeleteAll);  // which does nothing else
    EXPECT_EQ(Plans().Clipboard().Mode, ClipMode::None);
    EXPECT_TRUE(Plans().Clipboard().Path.empty());
    // The F5 screen carries its own plan tree. There, the plan menu keeps the import-list entry
    // but greys it.
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F5));
    auto& f5 = *dynamic_cast<CFormViewF5*>(frame->ActiveScreen());
    f5.PlanTree().SelectItem(f5.Plans().FindPlanItem("PLAN2"));
    // The point is two pixels inside the top-left of PLAN2's text, so the click hits the plan.
    const auto f5Menu = f5.Plans().MenuAt([&] {
        wxRect rect;
        f5.PlanTree().GetBoundingRect(f5.Plans().FindPlanItem("PLAN2"), rect, true);
        return rect.GetPosition() + wxPoint(2, 2);
    }());
    ASSERT_TRUE(f5Menu);
    EXPECT_FALSE(f5Menu->IsEnabled(CPlanTree::MenuId(kPlanImportList)));
}

TEST_F(PlanTreeWindow, NewPlanAndPatternTakeTheirDefaultNamesOnEscapeAndTypedNamesTrimmed) {
    MakeData();
    Start();
    Command(kPlanNew);
    // Escape keeps the default name the new item was given, and the folder is created under that
    // name.
    EndEdit(std::nullopt);
    EXPECT_TRUE(fs::is_directory(Root() / "NEWPROJECT"));
    // Zero means no tree edit is still waiting once the edit has ended.
    EXPECT_EQ(Plans().PendingTreeEdit(), 0);
    Select(Item("NEWPROJECT"));
    Command(kPatternNew);
    EndEdit(std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(Root() / "NEWPROJECT" / "NEWPATTERN.ncp"));
    EXPECT_EQ(document.PatternPath, Root() / "NEWPROJECT" / "NEWPATTERN.ncp");
    EXPECT_EQ(Tree().GetSelection(), Item("NEWPROJECT", "NEWPATTERN"));
    Command(kPlanNew);
    // Spaces around the typed name are trimmed before the folder is made.
    EndEdit("  计划A  ");
    EXPECT_TRUE(fs::is_directory(Root() / "计划A"));
    Select(Item("PLAN2"));
    Command(kPatternNew);
    EndEdit(" 图案1 ");
    EXPECT_TRUE(fs::is_regular_file(Root() / "PLAN2" / "图案1.ncp"));
    EXPECT_EQ(document.PatternName, "图案1");
}

// A new plan stands at its place among the plans at once, under its default name and under the
// name typed for it, as the next rebuild puts it: nothing moves under the next click.
TEST_F(PlanTreeWindow, ANewPlanStandsAtItsPlaceInTheTreeAtOnce) {
    MakeData();
    fs::create_directories(Root() / "ZONE");
    Start();
    const auto plans = [&] { return Children(Tree().GetRootItem()); };
    // ZONE sorts last, so the new plan has somewhere to stand both before and after others.
    ASSERT_EQ(plans(), (std::vector<std::string>{"PLAN1", "PLAN2", "ZONE"}));
    Command(kPlanNew);
    // The new plan appears at once under its default name and in its sorted place, before the edit
    // ends.
    EXPECT_EQ(plans(), (std::vector<std::string>{"NEWPROJECT", "PLAN1", "PLAN2", "ZONE"}));
    Settle();
    // Takes a screenshot of the whole display with ImageMagick's import; a non-zero exit status
    // fails the test and prints the command.
    const std::string command = "import -window root '" + ShotPath("f2_new_plan_in_place") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EndEdit("plan15");
    // Sorting ignores case, so plan15 follows PLAN1, whose name is a prefix of it, and precedes
    // PLAN2 because '1' comes before '2'.
    EXPECT_EQ(plans(), (std::vector<std::string>{"PLAN1", "plan15", "PLAN2", "ZONE"}));
    Command(kPlanNew);
    EndEdit(std::nullopt);
    const std::vector<std::string> shown = plans();
    EXPECT_EQ(shown, (std::vector<std::string>{"NEWPROJECT", "PLAN1", "plan15", "PLAN2", "ZONE"}));
    // A full rebuild must give the same order the edit already showed.
    Plans().RefreshPlanTree();
    EXPECT_EQ(plans(), shown);
}

// So does a new pattern among the patterns of its plan, opened at once.
TEST_F(PlanTreeWindow, ANewPatternStandsAtItsPlaceInThePlanAtOnce) {
    MakeData();
    // Z sorts after every name added below, so the new pattern has an item after it as well as
    // before.
    Write("PLAN1/Z.ncp", PatternBytes(5, 5));
    Start();
    const auto patterns = [&] { return Children(Item("PLAN1")); };
    ASSERT_EQ(patterns(), (std::vector<std::string>{"B", "c", "D", "E", "Z"}));
    Select(Item("PLAN1"));
    Command(kPatternNew);
    EXPECT_EQ(patterns(), (std::vector<std::string>{"B", "c", "D", "E", "NEWPATTERN", "Z"}));
    EndEdit("C2");
    // Ignoring case, C2 follows c, which is its prefix, and comes before D.
    EXPECT_EQ(patterns(), (std::vector<std::string>{"B", "c", "C2", "D", "E", "Z"}));
    EXPECT_EQ(Tree().GetSelection(), Item("PLAN1", "C2"));
    EXPECT_EQ(document.PatternPath, Root() / "PLAN1" / "C2.ncp");
    Select(Item("PLAN1"));
    Command(kPatternNew);
    EndEdit(std::nullopt);
    const std::vector<std::string> shown = patterns();
    EXPECT_EQ(shown, (std::vector<std::string>{"B", "c", "C2", "D", "E", "NEWPATTERN", "Z"}));
    Plans().RefreshPlanTree();
    EXPECT_EQ(patterns(), shown);
    // After the rebuild, the new pattern is still open and selected.
    EXPECT_EQ(Tree().GetSelection(), Item("PLAN1", "NEWPATTERN"));
}

// A click on the selected item, however slow, opens no name editor, so the keys typed and
// pasted next go to the tree; the rename command opens it.
TEST_F(PlanTreeWindow, AClickOnTheSelectedItemStartsNoRename) {
    MakeData();
    Start();
    const wxTreeItemId open = Item("PLAN1", "B");
    ASSERT_EQ(Tree().GetSelection(), open);
    // Real mouse input is needed, since the tree's delayed rename starts only from genuine clicks.
    wxUIActionSimulator mouse;
    for (int click = 0; click < 2; ++click) {
        mouse.MouseMove(Tree().ClientToScreen(PointOf(open)));
        // The pause before clicking keeps the two clicks apart, so they are not taken as a double
        // click.
        Settle(200);
        mouse.MouseClick();
        Settle(1200);  // past the tree's own delay before a rename
        EXPECT_EQ(Tree().GetEditControl(), nullptr) << click;
    }
    EXPECT_EQ(Tree().GetSelection(), open);
    // Unlike a click, the command opens the editor, and Escape then closes it unchanged.
    Command(kPatternRename);
    ASSERT_NE(Tree().GetEditControl(), nullptr);
    EndEdit(std::nullopt);
}

TEST_F(PlanTreeWindow, BadNamesAreRefusedAndLeaveTheFoldersAsTheyWere) {
    MakeData();
    Start();
    const char* refused = "计划或图案名称中只能包含字母、数字和下划线！";
    // Each of these is refused: a slash, "con.txt", and a name of spaces only, which is blank once
    // trimmed.
    for (const char* name : {"a/b", "con.txt", "   "}) {
        SCOPED_TRACE(name);
        Command(kPlanNew);
        wxTEST_DIALOG(EndEdit(name), ExpectBox(wxID_OK, refused));
        // Listing(".") lists the plans under the root; after a refusal no folder was made and no
        // edit is left pending.
        EXPECT_EQ(Listing("."), (std::vector<std::string>{"PLAN1", "PLAN2"}));
        EXPECT_EQ(Plans().PendingTreeEdit(), 0);
    }
    // A taken name in another case: the edit opens again and completes with a free name.
    Command(kPlanNew);
    // "plan2" differs from the existing PLAN2 only in case and is still taken, so the edit reopens
    // instead of ending.
    wxTEST_DIALOG(EndEdit("plan2"), ExpectBox(wxID_OK, "该计划名称已经存在！"));
    ASSERT_NE(Tree().GetEditControl(), nullptr);
    EndEdit("P3");
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"P3", "PLAN1", "PLAN2"}));
    // Renames: to a blank name, to a taken name.
    Command(kPatternRename);
    wxTEST_DIALOG(EndEdit(""), ExpectBox(wxID_OK, "图案名称不可为空"));
    Command(kPatternRename);
    // "C" matches the file c.ncp ignoring case, so the rename is refused; the Escape that follows
    // closes the editor that reopened.
    wxTEST_DIALOG(EndEdit("C"), ExpectBox(wxID_OK, "该图案名称已经存在！"));
    EndEdit(std::nullopt);
    // Neither refused rename changed a file in PLAN1.
    EXPECT_EQ(Listing("PLAN1"),
              (std::vector<std::string>{"A.ncp", "B.NCP", "D.ncp", "E.ncp", "c.ncp", "d.txt"}));
}

TEST_F(PlanTreeWindow, RenamingTheOpenPatternAndItsPlanMovesTheFilesAndTheDocumentFollows) {
    MakeData();
    // A .lab file of the same stem is expected to follow the pattern through renames.
    Write("PLAN1/B.lab", "label");
    Start();
    Command(kPatternRename);
    EndEdit("B2");
    EXPECT_EQ(Listing("PLAN1"), (std::vector<std::string>{"A.ncp", "B2.lab", "B2.ncp", "D.ncp",
                                                          "E.ncp", "c.ncp", "d.txt"}));
    EXPECT_EQ(document.PatternName, "B2");
    EXPECT_EQ(document.PatternPath, Root() / "PLAN1" / "B2.ncp");
    EXPECT_EQ(Utf8(Tree().GetItemText(Tree().GetSelection())), "B2");
    Select(Item("PLAN1"));
    Command(kPlanRename);
    EndEdit("计划X");
    EXPECT_TRUE(fs::is_regular_file(Root() / "计划X" / "B2.ncp"));
    EXPECT_EQ(document.PlanName, "计划X");
    EXPECT_EQ(document.PatternPath, Root() / "计划X" / "B2.ncp");
    // Items of other patterns in the renamed plan also resolve to paths under its new folder.
    EXPECT_EQ(Plans().ItemPath(Item("计划X", "c")), Root() / "计划X" / "c.ncp");
}

TEST_F(PlanTreeWindow, CutAndPasteMovesThePatternWithItsLabelFileAndTheOpenPatternFollows) {
    MakeData();
    Write("PLAN1/B.lab", "label");
    Start();
    Command(kPatternCut);
    Select(Item("PLAN2"));
    Command(kPatternPaste);
    // The pattern keeps its name and its .NCP extension in the new plan, and its .lab goes with
    // it.
    EXPECT_EQ(Listing("PLAN2"), (std::vector<std::string>{"B.NCP", "B.lab"}));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(Root() / "PLAN1" / "B.lab"));
    EXPECT_FALSE(Item("PLAN1", "B").IsOk());
    EXPECT_EQ(Tree().GetSelection(), Item("PLAN2", "B"));
    EXPECT_EQ(document.PatternPath, Root() / "PLAN2" / "B.NCP");
    EXPECT_EQ(Plans().Clipboard().Mode, ClipMode::None);
    // Saving now writes the pasted file, never the old place.
    ModifyOpenPattern();
    Command(kPatternSave);
    // The save after the paste must write the file at its new place, so the old path still does
    // not exist.
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(PlanTreeWindow, CopyAndPasteOverAnExistingNameAsksAndActsOnTheExistingFile) {
    MakeData();
    // PLAN2 holds a b.ncp with planned count 7, which matches B.NCP only when case is ignored.
    const fs::path existing = Write("PLAN2/b.ncp", PatternBytes(7, 7));
    Start();
    Command(kPatternCopy);
    Select(Item("PLAN2"));
    const char* overwrite = "该图案名称已经存在，是否覆盖？";
    wxTEST_DIALOG(Command(kPatternPaste), ExpectBox(wxID_NO, overwrite));
    // After No the existing file keeps its planned 7, and the clipboard stays copied for another
    // try.
    EXPECT_EQ(CountAt(existing, kPlannedCountOffset), 7);
    EXPECT_EQ(Plans().Clipboard().Mode, ClipMode::Copied);
    // Into the source plan: nothing, the clipboard stays.
    Select(Item("PLAN1"));
    // Pasting into the plan the pattern came from neither asks nor changes the clipboard.
    Command(kPatternPaste);
    EXPECT_EQ(Plans().Clipboard().Mode, ClipMode::Copied);
    Select(Item("PLAN2"));
    wxTEST_DIALOG(Command(kPatternPaste), ExpectBox(wxID_YES, overwrite));
    // With Yes the existing b.ncp is overwritten under its own name, now with B's planned 5. The
    // copy leaves the source in PLAN1.
    EXPECT_EQ(Listing("PLAN2"), (std::vector<std::string>{"b.ncp"}));
    EXPECT_EQ(CountAt(existing, kPlannedCountOffset), 5);
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(Children(Item("PLAN2")), (std::vector<std::string>{"b"}));
}

TEST_F(PlanTreeWindow, AFailedCopyStopsThePasteAndChangesNothing) {
    MakeData();
    Write("PLAN1/B.lab", "label");
    Start();
    // A folder in the pattern's place cannot be replaced by a file.
    fs::create_directories(Root() / "PLAN2" / "B.NCP");
    // The refresh lets the tree see the folder before the cut and paste.
    F2().RefreshPlanTree();
    Command(kPatternCut);
    Select(Item("PLAN2"));
    // Yes to the overwrite question, then an OK on the error box, which gives the target path and
    // the reason.
    wxTEST_DIALOG(Command(kPatternPaste), ExpectBox(wxID_YES, "该图案名称已经存在，是否覆盖？"),
                  ExpectBox(wxID_OK, "图案复制失败！\n" + (Root() / "PLAN2" / "B.NCP").string() +
                                         "\n原因：目标是一个文件夹"));
    // The failed copy stops the move, so both source files stay, the item stays, and the clipboard
    // keeps the cut.
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(Root() / "PLAN1" / "B.lab"));
    EXPECT_TRUE(Item("PLAN1", "B").IsOk());
    EXPECT_EQ(Plans().Clipboard().Mode, ClipMode::Cut);
}

TEST_F(PlanTreeWindow, DeletingThePatternOpensItsNextSiblingAndNeverWritesTheDeletedFile) {
    MakeData();
    Write("PLAN1/B.lab", "label");
    Start();
    ModifyOpenPattern();
    const char* question = "删除图案过程不可逆，是否继续？";
    wxTEST_DIALOG(Command(kPatternDelete), ExpectBox(wxID_NO, question));
    EXPECT_TRUE(fs::exists(b));
    wxTEST_DIALOG(Command(kPatternDelete), ExpectBox(wxID_YES, question));
    // The modified B was not saved before the delete: both of its files are gone.
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(Root() / "PLAN1" / "B.lab"));
    // Deleting the open pattern opens its next sibling c.
    EXPECT_EQ(document.PatternPath, c);
    EXPECT_EQ(Children(Item("PLAN1")), (std::vector<std::string>{"c", "D", "E"}));
    // The last of its plan: nothing stays open.
    Select(Item("PLAN1", "E"));
    // E has no sibling after it, so after this delete no pattern is open.
    wxTEST_DIALOG(Command(kPatternDelete), ExpectBox(wxID_YES, question));
    EXPECT_EQ(document.PatternOpen, 0);
    EXPECT_FALSE(fs::exists(e));
}

TEST_F(PlanTreeWindow, DeletingAPlanRemovesItsFolderAndLetsItsOpenPatternGo) {
    MakeData();
    Start();
    Select(Item("PLAN1"));
    wxTEST_DIALOG(Command(kPlanDelete), ExpectBox(wxID_YES, "删除计划过程不可逆，是否继续？"));
    EXPECT_FALSE(fs::exists(Root() / "PLAN1"));
    EXPECT_FALSE(Item("PLAN1").IsOk());
    // The open pattern lived in the deleted plan, so it is closed.
    EXPECT_EQ(document.PatternOpen, 0);
}

// Deleting a plan of many files shows its progress while the station goes on drawing its clock;
// 取消 stops it, the plan and its files not yet deleted stay, and the console and the log say so.
// The plan is large enough to be still at work after two ticks on a fast, idle machine.
TEST_F(PlanTreeWindow, ALongPlanDeletionShowsItsProgressAndTheStationKeepsDrawing) {
    // 300000 names are made as hard links to six small files, each linked 50000 times; for example
    // i = 123456 links P123456.lab to L2.lab.
    constexpr int kManyFiles = 300000;
    MakeData();
    constexpr int kLinksPerFile = 50000;  // a file system takes some 65000 names for a file
    for (int i = 0; i < kManyFiles; ++i) {
        const std::string name = "PLAN2/L" + std::to_string(i / kLinksPerFile) + ".lab";
        if (i % kLinksPerFile == 0) {
            Write(name, "x");
        }
        fs::create_hard_link(Root() / name, Root() / "PLAN2" / ("P" + std::to_string(i) + ".lab"));
    }
    Start();
    Select(Item("PLAN2"));
    // The helper watches the clock paints while the progress window runs and saves a screenshot to
    // the given path.
    ClockPaintsBehindProgress clock(*frame, ShotPath("progress_plan_delete"));
    wxTEST_DIALOG(Command(kPlanDelete), ExpectBox(wxID_YES, "删除计划过程不可逆，是否继续？"));
    // The deletion must have been cancelled through its progress window, with at least two clock
    // paints seen during the run.
    ASSERT_TRUE(clock.Clicked());
    EXPECT_GE(clock.ClockPaints(), 2);
    EXPECT_TRUE(Item("PLAN2").IsOk());
    // The plan folder and the files not yet removed remain after the cancel.
    EXPECT_FALSE(fs::is_empty(Root() / "PLAN2"));
    const std::string stopped =
        "计划删除已取消，已删除的文件不可恢复：" + (Root() / "PLAN2").string();
    EXPECT_NE(Utf8(F2().Console().GetValue()).find(stopped), std::string::npos);
    // B is in PLAN1, which the cancelled deletion never touched, so it stays open.
    EXPECT_EQ(document.PatternPath, b);  // another plan's pattern stays open
}

// A deletion that fails on the way (a folder in the plan that takes no change) keeps the plan,
// and the items of the pattern files it removed before go with them, the open one let go.
TEST_F(PlanTreeWindow, APlanDeletionFailingOnTheWayDropsTheItemsOfTheFilesItRemoved) {
    MakeData();
    // A pattern in a subfolder, which is made read-only below so that deleting it fails part way
    // through.
    Write("PLAN1/zz/locked.ncp", PatternBytes(5, 5));
    Start();
    for (const fs::path& open : {folder_.Path(), Root(), Root() / "PLAN1"}) {
        fs::permissions(open, fs::perms::all);  // for the user the read-only folder runs as
    }
    Select(Item("PLAN1"));
    {
        // The lock covers only this block; the plan folder is checked after it ends.
        ReadOnlyFolder locked(Root() / "PLAN1" / "zz");
        // Yes to the delete question, then OK on whatever failure box follows, whose text is not
        // checked.
        wxTEST_DIALOG(Command(kPlanDelete), ExpectBox(wxID_YES, "删除计划过程不可逆，是否继续？"),
                      wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    ASSERT_TRUE(Item("PLAN1").IsOk());
    EXPECT_TRUE(fs::exists(Root() / "PLAN1" / "zz" / "locked.ncp"));
    // Whichever of these files the deletion removed before it failed has lost its item; every file
    // still present keeps its item.
    for (const auto& [pattern, file] : {std::pair{"B", b}, {"c", c}, {"D", d}, {"E", e}}) {
        EXPECT_EQ(Item("PLAN1", pattern).IsOk(), fs::exists(file)) << pattern;
    }
    // The open pattern stays open exactly when B still exists.
    EXPECT_EQ(document.PatternOpen != 0, fs::exists(b));
}

TEST_F(PlanTreeWindow, ClearingProgressSetsRemainingToPlannedAndPaintsItemsBlack) {
    MakeData();
    Start();
    Select(Item("PLAN1"));
    const char* question = "清除加工状态信息过程不可逆，是否继续？";
    // Answering Yes sets each PLAN1 file's remaining count to its planned count, including E's 0,
    // and turns every item black.
    wxTEST_DIALOG(Command(kPlanClearProgress), ExpectBox(wxID_YES, question));
    for (const fs::path& file : {b, c, d, e}) {
        EXPECT_EQ(CountAt(file, kRemainingCountOffset), CountAt(file, kPlannedCountOffset));
    }
    for (const char* name : {"B", "c", "D", "E"}) {
        EXPECT_EQ(Tree().GetItemColor(Item("PLAN1", name)), *wxBLACK) << name;
    }
    // F has 1 of 6 left; the refresh lists it so it can be selected and opened.
    const fs::path f = Write("PLAN2/F.ncp", PatternBytes(6, 1));
    F2().RefreshPlanTree();
    Select(Item("PLAN2", "F"));
    wxTEST_DIALOG(Command(kPatternClearProgress), ExpectBox(wxID_YES, question));
    // Both the file and the open document now read the planned 6.
    EXPECT_EQ(CountAt(f, kRemainingCountOffset), 6);
    EXPECT_EQ(document.Pattern.RemainingCount, 6);
    EXPECT_EQ(Tree().GetItemColor(Item("PLAN2", "F")), *wxBLACK);
}

TEST_F(PlanTreeWindow, ImportingTextPatternsReportsTriedFailedAndReplaced) {
    MakeData();
    Start();
    const fs::path text = folder_.Path() / "in" / "new1.csv";
    fs::create_directories(text.parent_path());
    // Writes c as text to new1.csv, a name that matches no pattern in PLAN1.
    ASSERT_TRUE(document.WriteTextPattern(c, text));
    const fs::path same = folder_.Path() / "in" / "b.csv";
    // b.csv holds the same data, and its stem matches B.NCP ignoring case, so its import replaces
    // B.
    fs::copy_file(text, same);
    const fs::path bad = folder_.WriteFile("in/bad.csv", "not a pattern\n");
    Select(Item("PLAN1"));
    const std::size_t logged = document.LogLines.size();
    // Three files: new1 imports, bad fails, and b replaces B, giving 2 successes, 1 failure and 1
    // replaced.
    Plans().ImportPatternFiles({text, bad, same});
    const std::string report =
        "导入第三方图案文件完成！\n共选择导入3个第三方图案，2成功，1失败，1个原有图案被替换"
        "！\n导入失败第三方图案文件如下：";
    EXPECT_NE(Utf8(F2().Console().GetValue()).find(report + "\n" + bad.string()),
              std::string::npos);
    // One log line holds the report and one the failed file.
    ASSERT_EQ(document.LogLines.size(), logged + 2);
    std::string reportLine = report;  // one event, one line
    // The log keeps the report on a single line, with each newline of the console text made a
    // space.
    std::replace(reportLine.begin(), reportLine.end(), '\n', ' ');
    EXPECT_NE(document.LogLines[logged].find(reportLine), std::string::npos)
        << document.LogLines[logged];
    EXPECT_NE(document.LogLines[logged + 1].find(bad.string()), std::string::npos);
    EXPECT_EQ(Children(Item("PLAN1")), (std::vector<std::string>{"B", "c", "D", "E", "new1"}));
    // Seven files: the six made ones, with B.NCP rewritten in place, and new1.ncp.
    EXPECT_EQ(Listing("PLAN1").size(), 7u);  // B.NCP replaced in place, new1.ncp added
    // B now holds c's data, whose remaining count is 2.
    EXPECT_EQ(CountAt(b, kRemainingCountOffset), 2);
    // Too many files: nothing is imported.
    Plans().ImportPatternFiles(std::vector<fs::path>(401, text));
    EXPECT_NE(Utf8(F2().Console().GetValue()).find("错误：导入文件数超过最大允许数量（400）！"),
              std::string::npos);
}

TEST_F(PlanTreeWindow, ExportWritesTheCsvOfTheOpenPatternsFile) {
    MakeData();
    Start();
    // The export command shows a file dialog; Cancel exports nothing.
    wxTEST_DIALOG(Command(kPatternExportCsv), wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    const fs::path csv = folder_.Path() / "out";
    // The target has no extension, so the file is written as out.csv.
    wxTEST_DIALOG(Plans().ExportOpenPatternTo(csv), ExpectBox(wxID_OK, "导出文件成功！"));
    EXPECT_FALSE(ReadFileBytes(folder_.Path() / "out.csv").empty());
    wxTEST_DIALOG(Plans().ExportOpenPatternTo(folder_.Path() / "missing" / "x.csv"),
                  ExpectBox(wxID_OK, "导出文件失败！"));
}

TEST_F(PlanTreeWindow, AFailedSaveSaysSoAndTheOtherPatternIsNotOpened) {
    MakeData();
    Start();
    ModifyOpenPattern();
    // A folder in the file's place cannot be replaced by the saved file.
    fs::remove(b);
    fs::create_directory(b);
    const std::string failed =
        std::string(CPlanTree::kSaveFailed) + "\n" + b.string() + "\n原因：目标是一个文件夹";
    wxTEST_DIALOG(Select(Item("PLAN1", "c")), ExpectBox(wxID_YES, kSaveQuestion),
                  ExpectBox(wxID_OK, failed));
    // After a failed save the switch stops, so B stays open and modified.
    EXPECT_EQ(document.PatternPath, b);
    EXPECT_TRUE(document.Pattern.Modified);
    // The log keeps it on one line.
    EXPECT_NE(document.LogLines.back().find(std::string(CPlanTree::kSaveFailed) + " " + b.string()),
              std::string::npos);
}

TEST_F(PlanTreeWindow, F2WithChinesePlanNamesFitsTheScreen) {
    Write("木工计划一/衣柜侧板.ncp", PatternBytes(5, 2));
    Write("木工计划一/书柜背板.ncp", PatternBytes(5, 5));
    // b is pointed at a pattern of another plan, which Start then opens.
    b = Write("厨房橱柜/门板.ncp", PatternBytes(3, 0));
    Start();
    const wxRect frameRect = frame->GetScreenRect();
    // Yield lets the frame paint before its area is copied from the screen.
    wxYield();
    wxScreenDC screen;
    wxBitmap shot(frameRect.width, frameRect.height, 24);
    {
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, frameRect.width, frameRect.height, &screen, frameRect.x, frameRect.y);
    }
    // The screenshot goes next to the program folder when KP_PROGRAM_DIR is set, otherwise into
    // the working folder.
    const char* programDir = getenv("KP_PROGRAM_DIR");
    const std::string path =
        programDir ? std::string(programDir) + "/../f2_plan_tree.png" : "f2_plan_tree.png";
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    // The tree must end inside a 1024 by 768 screen, whatever the plan names.
    EXPECT_LE(Tree().GetScreenRect().GetRight(), 1024);
    EXPECT_LE(Tree().GetScreenRect().GetBottom(), 768);
    EXPECT_EQ(Children(Item("木工计划一")), (std::vector<std::string>{"书柜背板", "衣柜侧板"}));
}

}  // namespace
