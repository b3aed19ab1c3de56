// Editing a pattern on the screens F2 and F5 as the operator does: commands typed into the
// console, tool buttons and the mouse over the canvas.

#include "kerfpilot/editor/ui/screenediting.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/editorscreen.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/patterncanvas.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/controls/ui/cancelprogress.h"
#include "tests/kerfpilot/controls/ui/celledit.h"
#include "tests/kerfpilot/editor/ui/expectsettings.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

using station::ScreenId;

// Lets the display deliver what the simulated keyboard and mouse sent.
void LetEventsArrive() {
    // Waits a fixed 300 ms, yielding every 10 ms, so queued key, mouse and paint events run before
    // the test reads any state; a slower display may need longer.
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    while (wxGetLocalTimeMillis() < until) {
        wxYield();
        wxMilliSleep(10);
    }
}

// Counts the pixels whose red, green or blue differ and reports the leftmost and rightmost
// differing columns; b must be at least as large as a. With no difference the count is 0, left
// stays at a's width and right at -1.
int DifferingPixels(const wxImage& a, const wxImage& b, int& left, int& right) {
    int count = 0;
    left = a.GetWidth();
    right = -1;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y)) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return count;
}

// The fixture, parameterised by the screen id, opens the station window on either editor screen so
// that each test runs on F2 and F5 alike.
class ScreenEditing : public testing::TestWithParam<ScreenId> {
protected:
    void SetUp() override {
        // Sets the startup log text before the windows are created.
        StartupLogText() = StartupTexts().LogText();
        // Writing a placeholder file creates the log folder inside the temporary application
        // folder.
        folder.WriteFile("log/.keep", "");
        // These defaults give a new pattern a 2440 x 1220 sheet and a 4.8 blade; the worked
        // numbers in the tests below depend on them.
        defaults.DefaultBoardLength = 2440;
        defaults.DefaultBoardWidth = 1220;
        defaults.BladeThickness = 4.8f;
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        // Runs the events queued while the frame was shown before the view switches to the
        // parameter's screen.
        wxTheApp->ProcessPendingEvents();
        frame->SwitchView(static_cast<win::LParam>(GetParam()));
        // Null if the active screen is not an editor screen; every helper below dereferences it.
        screen = dynamic_cast<CEditorScreen*>(frame->ActiveScreen());
    }
    void TearDown() override {
        // Destroy only schedules the deletion; ProcessIdle carries it out before the next test
        // builds a new frame.
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Creates an empty pattern P1 under NCData/PLAN1 in the temporary folder. The kerf is set to
    // the blade thickness, and the header is refreshed so the screen shows the new pattern.
    void NewPattern() {
        document.NCDataRoot = folder.Path() / "NCData";
        std::filesystem::create_directories(document.NCDataRoot / "PLAN1");
        ASSERT_TRUE(document.CreatePattern(document.NCDataRoot / "PLAN1" / "P1.ncp"));
        document.Pattern.Kerf = 4.8;
        screen->UpdatePatternHeader();
    }
    // Types a line and Enter; the answer printed for it.
    std::string Type(const std::string& line) {
        // Focus goes to the console first, and events are drained, so the simulated keys reach its
        // input line.
        screen->Console().SetFocus();
        LetEventsArrive();
        keyboard.Text(line.c_str());
        keyboard.Char(WXK_RETURN);
        LetEventsArrive();
        return LastAnswer();
    }
    // The console ends with a fresh prompt after the last newline, so the answer is the line
    // before it. For "a\nb\nprompt", end is 3 and start is 1, and the result is "b". With a single
    // newline the answer is everything before it; with none it is "".
    std::string LastAnswer() const {
        const std::string text = screen->Console().Buffer().TextUtf8();
        const auto end = text.rfind('\n');
        if (end == std::string::npos) {
            return "";
        }
        const auto start = text.rfind('\n', end - 1);
        return text.substr(start == std::string::npos ? 0 : start + 1,
                           end - (start == std::string::npos ? 0 : start + 1));
    }
    std::string Input() const { return screen->Console().Buffer().Input(); }
    const PatternBoard& Board(int i) const { return document.Pattern.Boards.at(i); }
    // The screen pixel over a sheet point, and the sheet point that pixel maps back to.
    wxPoint ScreenPixel(SheetPoint at, SheetPoint* mapped = nullptr) const {
        // Converts through the same fit and scale the canvas uses. The pixel is truncated to int,
        // so the point it maps back to can differ slightly from the requested one; tests compare
        // typed input against that mapped point, not the requested one.
        CPatternCanvas& canvas = *screen->Canvas();
        const SheetFit fit{document.PatternLength, document.PatternWidth, document.FitScale,
                           document.RelativeScale};
        double x = 0;
        double y = 0;
        canvas.View().CanvasToPixel(fit.ToCanvas(at), x, y);
        const wxPoint pixel(static_cast<int>(x), static_cast<int>(y));
        if (mapped) {
            *mapped = *canvas.View().PixelToSheet(fit, pixel.x, pixel.y);
        }
        // The mouse simulator needs screen coordinates, so the client pixel is converted last.
        return canvas.ClientToScreen(pixel);
    }
    // Moves, waits, then clicks, so the canvas sees the hover before the press, as with a real
    // mouse.
    void Click(SheetPoint at) {
        keyboard.MouseMove(ScreenPixel(at));
        LetEventsArrive();
        keyboard.MouseClick();
        LetEventsArrive();
    }
    // Sends the button's command event straight to its handler, without moving the mouse, so the
    // pointer stays where the test put it.
    void PressTool(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        screen->ToolButton(id).GetEventHandler()->ProcessEvent(click);
    }

    // The declaration order is needed: temporary is built from folder's path, and document takes
    // defaults by reference, so each must follow what it uses.
    TempAppFolder folder;
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
    CEditorScreen* screen = nullptr;
    wxUIActionSimulator keyboard;
};

// Trim 15 leaves 1220 - 15 = 1205 usable. W600 takes 600 plus the 4.8 kerf, leaving 1205 - 604.8 =
// 600.2.
TEST_P(ScreenEditing, TypedCommandsCutSplitUndoAndName) {
    NewPattern();
    EXPECT_EQ(Type("tw 15"), "1条裁边线已添加，裁边宽度：15.0");
    EXPECT_NEAR(Board(0).UsableWidth, 1205, 1e-9);
    EXPECT_EQ(Type("W600"), "1条割线已经添加，切割宽度：600.0");
    EXPECT_NEAR(Board(0).UsableWidth, 600.2, 1e-9);
    // The sheet already has a width cut, so a length cut is refused, and the cut count stays 2,
    // the trim and the W cut.
    EXPECT_EQ(Type("L 300"), "命令错误：割线越界 或 板上已有另一方向割线！");
    EXPECT_EQ(Board(0).CutCount, 2);
    // D splits along the cuts into three boards; the current board moves to the last one, and the
    // select-board tool becomes pushed.
    EXPECT_EQ(Type("D"), "分割成功");
    ASSERT_EQ(document.Pattern.Boards.size(), 3u);
    EXPECT_EQ(Board(1).Code, "$000012");
    EXPECT_EQ(Board(2).Code, "000011");
    EXPECT_EQ(document.Pattern.CurrentBoard, 2);
    EXPECT_TRUE(screen->ToolButton(canvas_tool::kSelectBoard).IsPushed());
    // Two length cuts of 800 on the 2440 board leave 2440 - 2 * (800 + 4.8) = 830.4.
    EXPECT_EQ(Type("L 800 2"), "2条割线已经添加，切割宽度：800.0");
    EXPECT_NEAR(Board(2).UsableLength, 830.4, 1e-9);
    EXPECT_EQ(Type("D"), "分割成功");
    ASSERT_EQ(document.Pattern.Boards.size(), 6u);
    EXPECT_EQ(Board(3).Code, "$000111");
    // Piece offsets step by 800 + 4.8: one piece starts at 804.8 and one at 2 * 804.8 = 1609.6.
    EXPECT_NEAR(Board(3).X, 1609.6, 1e-9);
    EXPECT_EQ(Board(5).X, 804.8);
    // UNDO takes back the whole second split, both cuts and pieces, leaving 3 boards; it leaves
    // both undo and redo available.
    EXPECT_EQ(Type("UNDO"), "撤销上一步动作");
    EXPECT_EQ(document.Pattern.Boards.size(), 3u);
    EXPECT_TRUE(screen->ToolButton(canvas_tool::kUndo).IsEnabled());
    EXPECT_TRUE(screen->ToolButton(canvas_tool::kRedo).IsEnabled());
    EXPECT_EQ(Type("REDO"), "重复上一步动作");
    EXPECT_EQ(document.Pattern.Boards.size(), 6u);
    // After REDO there is nothing left to redo, so only the redo button turns off.
    EXPECT_FALSE(screen->ToolButton(canvas_tool::kRedo).IsEnabled());
    // The typed name is stored in upper case.
    EXPECT_EQ(Type("mencode door_l"), "已命名当前板为：DOOR_L");
    EXPECT_EQ(Board(5).Code, "DOOR_L");

    // Written, read back alike and drawn to the same pixels.
    const wxImage drawn = screen->Canvas()->ReadPicture();
    // The pattern is written, read back into a second document and compared field by field. The
    // first document then rereads its own file, and the redraw must match the earlier picture
    // pixel for pixel.
    ASSERT_EQ(document.WritePattern(), 1);
    CKerfpilotDoc other{defaults};
    ASSERT_EQ(other.ReadPattern(document.PatternPath), 1);
    EXPECT_EQ(other.Pattern.Boards, document.Pattern.Boards);
    EXPECT_EQ(other.Pattern.CurrentBoard, document.Pattern.CurrentBoard);
    EXPECT_EQ(other.Pattern.Kerf, document.Pattern.Kerf);
    ASSERT_EQ(document.ReadPattern(document.PatternPath), 1);
    int left = 0;
    int right = 0;
    EXPECT_EQ(DifferingPixels(drawn, screen->Canvas()->ReadPicture(), left, right), 0);
}

// The settings made a cut sheet of 2440 x 1420 a bare one 1220 wide; UNDO brings the wide sheet
// back, and the drawing shows it whole again, as it did before, its top edge and labels too.
TEST_P(ScreenEditing, UndoAfterTheSettingsChangedTheSheetDrawsTheSheetItBringsBack) {
    // Set before NewPattern, so the new sheet is 2440 x 1420.
    defaults.DefaultBoardWidth = 1420;
    NewPattern();
    ASSERT_EQ(Type("W600"), "1条割线已经添加，切割宽度：600.0");
    const wxImage before = screen->Canvas()->ReadPicture();
    // The settings dialog is driven by the test: the width field is set to 1220, and the
    // confirmation message box that follows is answered Yes.
    wxTEST_DIALOG(screen->OnPatternSettings(), ExpectSettings([](CSetPatternInfo& dialog) {
                      win::SetControlText(dialog, CSetPatternInfo::kWidthId, "1220");
                  }),
                  wxExpectModal<wxMessageDialog>(wxID_YES));
    ASSERT_EQ(document.Pattern.SheetWidth, 1220);
    ASSERT_EQ(Type("UNDO"), "撤销上一步动作");
    EXPECT_EQ(document.Pattern.SheetWidth, 1420);
    EXPECT_EQ(document.PatternWidth, 1420);
    int left = 0;
    int right = 0;
    // The picture taken before the settings change must come back exactly once UNDO has restored
    // 1420.
    EXPECT_EQ(DifferingPixels(before, screen->Canvas()->ReadPicture(), left, right), 0);
}

TEST_P(ScreenEditing, TheCutToolPreviewsHoldsAndAddsByTheMouse) {
    NewPattern();
    // With the length-cut tool armed, hovering pre-types an L command at the mapped x in the
    // console input.
    PressTool(canvas_tool::kCutLength);
    SheetPoint mapped;
    keyboard.MouseMove(ScreenPixel({600, 600}, &mapped));
    LetEventsArrive();
    EXPECT_EQ(Input(), text::FormatC("L %.1lf", mapped.X));
    // The stippled preview is all that goes when it is cleared.
    const wxImage shown = screen->Canvas()->ReadPicture();
    // Clearing the preview repaints the canvas. Only a 5-pixel strip around the preview column is
    // compared, and more than 20 changed rows there show that a dashed line was drawn.
    document.Pattern.ClearPreviewCut();
    const wxImage cleared = screen->Canvas()->ReadPicture();
    const int column = screen->Canvas()->ScreenToClient(ScreenPixel({600, 600})).x;
    int changed = 0;
    for (int y = 0; y < shown.GetHeight(); ++y) {
        for (int x = column - 2; x <= column + 2; ++x) {
            changed += shown.GetRed(x, y) != cleared.GetRed(x, y);
        }
    }
    EXPECT_GT(changed, 20);
    // The click holds the command, so moving the mouse to another point must leave the input
    // unchanged.
    keyboard.MouseClick();
    LetEventsArrive();
    EXPECT_TRUE(screen->Editor()->CommandHeld());
    keyboard.MouseMove(ScreenPixel({1200, 600}));
    LetEventsArrive();
    EXPECT_EQ(Input(), text::FormatC("L %.1lf", mapped.X));
    keyboard.Char(WXK_RETURN);
    LetEventsArrive();
    // The cut lands at the held x rounded to one decimal place, as the "%.1lf" input shows; for
    // example, 600.04 becomes 600.0.
    EXPECT_NEAR(Board(0).Cuts[0].Distance, std::round(mapped.X * 10) / 10, 1e-9);
    EXPECT_FALSE(screen->Editor()->CommandHeld());
    // After Enter, nothing is held and the canvas no longer counts as pressed.
    EXPECT_FALSE(screen->Canvas()->Pressed());

    // A trim on the cut sheet is refused at the click.
    PressTool(canvas_tool::kTrimLength);
    // The sheet already has the cut just added, so a trim clicked on it is refused by the click
    // alone, with no Enter.
    Click({300, 600});
    EXPECT_EQ(LastAnswer(), "命令错误：裁边下锯不是第一锯");
}

// A key typed while the tool's argument is selected replaces it, whatever GTK does first.
TEST_P(ScreenEditing, TypingOverAPreTypedArgumentReplacesIt) {
    NewPattern();
    PressTool(canvas_tool::kCutLength);
    // Clicking pre-types the argument and selects it, so the next key replaces it rather than
    // appending to it.
    Click({600, 600});
    ASSERT_TRUE(Input().starts_with("L 6")) << Input();
    keyboard.Text("2");
    keyboard.Char(WXK_RETURN);
    LetEventsArrive();
    ASSERT_EQ(Board(0).CutCount, 1);
    // The typed "2" replaced the whole selected "6..." argument, giving a cut at 2.0, not at 62 or
    // more.
    EXPECT_EQ(Board(0).Cuts[0].Distance, 2.0);

    // Hovering pre-types too; the typed number replaces the hovered one.
    ASSERT_EQ(Type("UNDO"), "撤销上一步动作");
    PressTool(canvas_tool::kCutWidth);
    keyboard.MouseMove(ScreenPixel({1200, 450}));
    LetEventsArrive();
    ASSERT_TRUE(Input().starts_with("W 4")) << Input();
    keyboard.Text("30");
    keyboard.Char(WXK_RETURN);
    LetEventsArrive();
    ASSERT_EQ(Board(0).CutCount, 1);
    EXPECT_EQ(Board(0).Cuts[0].Distance, 30.0);

    // D splits the sheet at the width cut, so the click below names one of the new boards; the
    // pre-typed name starts with "#_".
    Type("D");
    PressTool(canvas_tool::kNameBoard);
    Click({1200, 10});
    ASSERT_TRUE(Input().starts_with("MENCODE #_")) << Input();
    keyboard.Text("cb01");
    keyboard.Char(WXK_RETURN);
    LetEventsArrive();
    EXPECT_EQ(LastAnswer(), "已命名当前板为：CB01");
}

TEST_P(ScreenEditing, MergeAndNameByClicks) {
    NewPattern();
    // Lines are submitted directly instead of typed, which is faster; the pieces match the typed
    // test's six boards.
    for (const char* line : {"TW 15", "W 600", "D", "L 800 2", "D"}) {
        screen->Console().SetInput(line);
        screen->Console().SubmitLine();
    }
    ASSERT_EQ(document.Pattern.Boards.size(), 6u);
    PressTool(canvas_tool::kMergeBoards);
    // Two clicks on the same board select it as a child board; the current board becomes 4.
    Click({400, 300});
    Click({400, 300});
    EXPECT_EQ(LastAnswer(), "子板已选取");
    EXPECT_EQ(document.Pattern.CurrentBoard, 4);
    PressTool(canvas_tool::kMergeBoards);
    Click({400, 300});
    // Clicks on two adjacent 800 pieces merge them into a new, seventh board of 800 + 4.8 + 800 =
    // 1604.8.
    Click({1200, 300});
    EXPECT_EQ(LastAnswer(), "连续板已合取");
    ASSERT_EQ(document.Pattern.Boards.size(), 7u);
    EXPECT_NEAR(Board(6).Length, 1604.8, 1e-9);

    PressTool(canvas_tool::kNameBoard);
    // The name tool pre-types the board's size, length 830.4 by width 600.0, as the default name.
    Click({2000, 300});
    EXPECT_EQ(Input(), "MENCODE #_830.4*600.0");
    // The size is selected, for a typed name to replace; unchanged it names the board so.
    const auto selection = screen->Console().Buffer().GetSelection();
    const std::size_t inputStart = screen->Console().Buffer().InputStart();
    // "MENCODE " is 8 characters, so the selection starts at the '#' and runs to the end of the
    // input.
    EXPECT_EQ(selection.From - inputStart, 8u);
    EXPECT_EQ(selection.To - inputStart, Input().size());
    EXPECT_EQ(wxWindow::FindFocus(), &screen->Console());
    // Enter with the default name left as it is stores that name as the code.
    keyboard.Char(WXK_RETURN);
    LetEventsArrive();
    EXPECT_EQ(Board(3).Code, "#_830.4*600.0");

    // UNDO pressed twice undoes twice.
    PressTool(canvas_tool::kUndo);
    PressTool(canvas_tool::kUndo);
    EXPECT_EQ(document.Pattern.Boards.size(), 6u);
}

// The UNDO and REDO buttons are enabled exactly where typed UNDO and REDO would act, on both
// screens alike: at the screen's first show without a pattern (a restart), after a cut, after a
// change of the sheet's size, after UNDO, and on the other screen, whose first show and whose
// edits this screen follows when it is shown again.
TEST_P(ScreenEditing, TheUndoAndRedoButtonsDoWhatTypedUndoAndRedoWould) {
    // Each call reads the current screen, which is reassigned below when the view switches.
    const auto buttons = [this] {
        return std::pair(screen->ToolButton(canvas_tool::kUndo).IsEnabled(),
                         screen->ToolButton(canvas_tool::kRedo).IsEnabled());
    };
    using Enabled = std::pair<bool, bool>;
    EXPECT_EQ(buttons(), Enabled(false, false)) << "no pattern open";
    NewPattern();
    EXPECT_EQ(buttons(), Enabled(false, false)) << "a new pattern";
    ASSERT_EQ(Type("W600"), "1条割线已经添加，切割宽度：600.0");
    EXPECT_EQ(buttons(), Enabled(true, false)) << "a cut";
    // The sheet-size change counts as one undoable step after the cut, so redo stays off.
    wxTEST_DIALOG(screen->OnPatternSettings(), ExpectSettings([](CSetPatternInfo& dialog) {
                      win::SetControlText(dialog, CSetPatternInfo::kWidthId, "1000");
                  }),
                  wxExpectModal<wxMessageDialog>(wxID_YES));
    ASSERT_EQ(document.Pattern.SheetWidth, 1000);
    EXPECT_EQ(buttons(), Enabled(true, false)) << "the sheet's size changed";
    ASSERT_EQ(Type("UNDO"), "撤销上一步动作");
    EXPECT_EQ(buttons(), Enabled(true, true)) << "after UNDO";

    const ScreenId here = GetParam();
    CEditorScreen* const first = screen;
    // Switches to whichever editor screen the parameter did not pick; both share the document's
    // undo history.
    frame->SwitchView(static_cast<win::LParam>(here == ScreenId::F2 ? ScreenId::F5 : ScreenId::F2));
    screen = dynamic_cast<CEditorScreen*>(frame->ActiveScreen());
    ASSERT_NE(screen, first);
    EXPECT_EQ(buttons(), Enabled(true, true)) << "the other screen, shown";
    ASSERT_EQ(Type("REDO"), "重复上一步动作");
    EXPECT_EQ(buttons(), Enabled(true, false)) << "REDO on the other screen";
    frame->SwitchView(static_cast<win::LParam>(here));
    screen = dynamic_cast<CEditorScreen*>(frame->ActiveScreen());
    // Switching back must return the same screen object, which must have followed the REDO done on
    // the other screen.
    ASSERT_EQ(screen, first);
    EXPECT_EQ(buttons(), Enabled(true, false)) << "back, after REDO on the other screen";
    // The other screen's REDO used up the redo, so typed REDO finds nothing to redo.
    EXPECT_EQ(Type("REDO"), "无可重复动作");
}

TEST_P(ScreenEditing, WithoutAPatternTheButtonsChangeNothing) {
    // Focus is put on the frame first, so the later check shows that no button moved it to the
    // console.
    frame->SetFocus();
    LetEventsArrive();
    // Every tool id between kFirst and kLast is pressed in turn; with no pattern open, none may
    // arm or grab focus.
    for (int id = canvas_tool::kFirst + 1; id <= canvas_tool::kLast; ++id) {
        PressTool(id);
    }
    LetEventsArrive();
    EXPECT_TRUE(screen->ToolButton(canvas_tool::kNone).IsPushed());
    EXPECT_EQ(screen->Editor()->ArmedToolIndex(), 0);
    EXPECT_NE(wxWindow::FindFocus(), &screen->Console());
    EXPECT_EQ(Type("L 100"), "请打开或新建图案后继续！");
}

// The nesting words typed into F2's console, the pending-board list beside it and the plan tree.
class NestingWords : public ScreenEditing {
protected:
    // The pattern must exist before the plan tree is refreshed, so the tree lists PLAN1 with P1.
    void SetUp() override {
        ScreenEditing::SetUp();
        NewPattern();
        screen->RefreshPlanTree();
        list = screen->PendingList();
    }
    // Reads every cell of the pending list as UTF-8 text, row by row.
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        for (long row = 0; row < list->GetItemCount(); ++row) {
            rows.emplace_back();
            for (int column = 0; column < list->GetColumnCount(); ++column) {
                rows.back().push_back(list->GetItemText(row, column).ToUTF8().data());
            }
        }
        return rows;
    }
    // Reads the pending boards the nesting job holds, which can differ from what the list shows.
    std::vector<std::pair<std::string, int>> Pending() {
        std::vector<std::pair<std::string, int>> pending;
        for (const PendingBoard& board : static_cast<CFormViewF2*>(screen)->Nesting().Pending) {
            pending.emplace_back(board.Name, board.Quantity);
        }
        return pending;
    }
    // Takes the root's first child as the plan and lists the names of its patterns.
    std::vector<std::string> PlanPatterns() const {
        std::vector<std::string> names;
        wxTreeItemIdValue cookie;
        const wxTreeItemId plan =
            screen->PlanTree().GetFirstChild(screen->PlanTree().GetRootItem(), cookie);
        wxTreeItemIdValue patternCookie;
        for (wxTreeItemId item = screen->PlanTree().GetFirstChild(plan, patternCookie); item.IsOk();
             item = screen->PlanTree().GetNextChild(plan, patternCookie)) {
            names.push_back(screen->PlanTree().GetItemText(item).ToUTF8().data());
        }
        return names;
    }
    // Boards for three layouts: two sheets of the first (named as the nesting names a part of
    // its size, so that its layout repeats), one of each other.
    void AddThreeLayouts() {
        // Quantities 2, 1 and 1 give the four sheets that OPT reports.
        Type("ADD 2400 1100 2 L2400.0_W1100.0");
        Type("ADD 2000 1100 1 B");
        Type("ADD 1800 1100 1 C");
    }
    std::filesystem::path Plan() const { return document.NCDataRoot / "PLAN1"; }

    CComboListCtrl* list = nullptr;
};

using ListRows = std::vector<std::vector<std::string>>;

TEST_P(NestingWords, TypedWordsKeepTheListAndOptWritesThreePatterns) {
    // Without a name the board gets the next number, 000001 and then 000002; without a quantity it
    // gets 1.
    EXPECT_EQ(Type("ADD 600 400 5"), "1种待排板已经添加！");
    EXPECT_EQ(Type("ADD600 400"), "1种待排板已经添加！");
    EXPECT_EQ(Type("ADD 600 400 2 P1"), "1种待排板已经添加！");
    // Adding a board with a name already in the list adds to its quantity: 2 + 3 = 5 for P1.
    EXPECT_EQ(Type("ADD 600 400 3 P1"), "待排板数量已修改！");
    // A zero quantity is refused, and the rows stay as listed below.
    EXPECT_EQ(Type("ADD 600 400 0"), "所添加待排板数量为0，待排板列表未改变！");
    EXPECT_EQ(Rows(), (ListRows{{"600.0", "400.0", "5", "000001"},
                                {"600.0", "400.0", "1", "000002"},
                                {"600.0", "400.0", "5", "P1"}}));
    EXPECT_EQ(Type("SETT 15"), "完成修改裁边宽度：15.0");
    // A negative trim is refused, and the trim stays 15 in both the pattern and the nesting job.
    EXPECT_EQ(Type("SETT -1"), "命令错误，缺少裁边距离数据");
    EXPECT_EQ(document.Pattern.Trim, 15.0);
    EXPECT_EQ(static_cast<CFormViewF2*>(screen)->Nesting().Trim, 15.0);
    // CLR answers nothing; its line stays in the record and the next prompt is empty.
    const std::string before = screen->Console().Buffer().TextUtf8();
    Type("CLR");
    // The record gains only the CLR line and a fresh prompt, with no answer line between them.
    EXPECT_EQ(screen->Console().Buffer().TextUtf8(), before + "CLR\n命令: ");
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(Type("ADD 500 300 2"), "1种待排板已经添加！");
    Type("CLR");

    AddThreeLayouts();
    EXPECT_EQ(list->GetItemCount(), 3);
    // Four sheets are written as three patterns, because the two identical sheets share P1 with a
    // planned count of 2.
    EXPECT_EQ(Type("OPT"), "共需要4块板，板材平均利用率:79.4%");
    EXPECT_NE(screen->Console().Buffer().TextUtf8().find(
                  "所有工件均已处理！\n共需要4块板，板材平均利用率:79.4%"),
              std::string::npos);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(PlanPatterns(), (std::vector<std::string>{"P1", "P1_001", "P1_002"}));
    EXPECT_EQ(ReadPatternCounts(Plan() / "P1.ncp")->Planned, 2);
    EXPECT_EQ(ReadPatternCounts(Plan() / "P1_001.NCP")->Planned, 1);
    EXPECT_EQ(ReadPatternCounts(Plan() / "P1_002.NCP")->Planned, 1);
    // The header shows the last pattern written, while the document stays on P1.
    EXPECT_EQ(screen->Header().PatternName, "P1_002");
    EXPECT_EQ(document.PatternName, "P1");
    // The layout is the first state of its undo history.
    EXPECT_FALSE(screen->ToolButton(canvas_tool::kUndo).IsEnabled());
    // P1 now holds the layout's cuts, so a second OPT is refused.
    EXPECT_EQ(Type("OPT"), "当前图案中已存在切割信息！清除后继续！");
}

// A mistyped quantity is refused. The largest one nests under a progress dialog whose 取消 stops
// after the sheet in hand: the files written stay whole and are reported, the rest stays pending.
TEST_P(NestingWords, ALongOptShowsItsProgressAndStopsAtCancel) {
    // 100001 is one more than the limit and is refused with no row added; 100000 is accepted.
    EXPECT_EQ(Type("ADD 600 400 100001"), "待排板数量不能超过100000！");
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(Type("ADD 600 400 100000"), "1种待排板已经添加！");
    // Set up before OPT, so it can press the progress dialog's cancel button while nesting runs.
    CancelProgress cancel("progress_opt.png");
    const std::string answer = Type("OPT");
    ASSERT_TRUE(cancel.Clicked());
    EXPECT_EQ(cancel.CancelLabel(), "取消");
    // The dialog must fit inside a 1024 x 768 screen and be at least its best size.
    EXPECT_TRUE(wxRect(0, 0, 1024, 768).Contains(cancel.DialogRect()));
    EXPECT_GE(cancel.DialogRect().width, cancel.DialogBestSize().x);
    EXPECT_GE(cancel.DialogRect().height, cancel.DialogBestSize().y);
    EXPECT_NE(screen->Console().Buffer().TextUtf8().find("排料已取消，未排的板仍在待排板列表中"),
              std::string::npos);

    // Every file reads back whole; its parts and the pending boards make up the quantity.
    const auto files = ListPatternFiles(Plan());
    ASSERT_GE(files.size(), 1u);
    int sheets = 0;
    long long parts = 0;
    // Counts as parts the boards with no children, no cuts and a code not starting with '$', times
    // the sheet's planned count.
    for (const PatternFileEntry& file : files) {
        PatternModel read(defaults);
        ASSERT_EQ(ReadPatternFile(file.Path, read), 1) << file.Path;
        sheets += read.PlannedCount;
        for (const PatternBoard& board : read.Boards) {
            parts += (board.ChildCount == 0 && board.CutCount == 0 && board.Code.rfind('$', 0) != 0)
                         ? read.PlannedCount
                         : 0;
        }
    }
    EXPECT_EQ(answer, text::FormatC("已写入%d个图案文件，共%d块板", static_cast<int>(files.size()),
                                    sheets));
    ASSERT_EQ(Pending().size(), 1u);
    // The parts written plus the quantity left pending must add up to the 100000 added.
    EXPECT_EQ(parts + Pending()[0].second, 100000);
    EXPECT_EQ(Rows(),
              (ListRows{{"600.0", "400.0", std::to_string(Pending()[0].second), "000001"}}));
    // The station takes keys again.
    EXPECT_EQ(Type("SETT 15"), "完成修改裁边宽度：15.0");
}

// Cell edits go through the list control, so the pending job is rebuilt from the rows.
TEST_P(NestingWords, ACellEditRebuildsTheJobFromTheRows) {
    Type("ADD 600 400 3 P1");
    Type("ADD 500 300");
    const auto edit = [&](long row, int column, const char* text) {
        TypeIntoCell(*list, row, column, text);
        LetEventsArrive();
    };
    // Column 2 is the quantity; the edit changes P1 to 5.
    edit(0, 2, "5");
    EXPECT_EQ(LastAnswer(), "数据已经更新");
    EXPECT_EQ(Pending(), (std::vector<std::pair<std::string, int>>{{"P1", 5}, {"000001", 1}}));
    // A non-numeric length stays in the row, but that row is dropped from the pending job.
    edit(1, 0, "abc");
    EXPECT_EQ(LastAnswer(), "数据格式非法");
    EXPECT_EQ(Pending(), (std::vector<std::pair<std::string, int>>{{"P1", 5}}));
    EXPECT_EQ(Rows(), (ListRows{{"600.0", "400.0", "5", "P1"}, {"abc", "300.0", "1", "000001"}}));
    // Focus returns to the console after the cell edit.
    EXPECT_TRUE(screen->Console().HasFocus());
}

TEST_P(NestingWords, AFolderInTheWayOfASheetStopsOptWithThePendingBoardsBeforeIt) {
    // A folder with the second pattern's file name makes that write fail.
    std::filesystem::create_directory(Plan() / "P1_001.NCP");
    AddThreeLayouts();
    // Only P1, holding the two identical sheets, was written, and nesting stops at the failure.
    EXPECT_EQ(Type("OPT"), "已写入1个图案文件，共2块板");
    const std::string failed =
        "图案文件无法写入：" + (Plan() / "P1_001.NCP").string() + "，原因：目标是一个文件夹";
    EXPECT_NE(screen->Console().Buffer().TextUtf8().find(failed), std::string::npos);
    // The failure appears in the console and in one of the last two log lines.
    EXPECT_TRUE(document.LogLines.back().ends_with(failed) ||
                document.LogLines.end()[-2].ends_with(failed));
    EXPECT_EQ(screen->Console().Buffer().TextUtf8().find("所有工件均已处理"), std::string::npos);
    // The boards for the unwritten sheets, B and C, stay pending.
    EXPECT_EQ(Rows(), (ListRows{{"2000.0", "1100.0", "1", "B"}, {"1800.0", "1100.0", "1", "C"}}));
    EXPECT_EQ(PlanPatterns(), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(screen->Header().PatternName, "P1");
    EXPECT_EQ(document.Pattern.PlannedCount, 2);
}

TEST_P(NestingWords, ScreenshotAfterOpt) {
    AddThreeLayouts();
    Type("OPT");
    LetEventsArrive();
    // Copies the frame's area of the screen, then draws the canvas's own picture over its place.
    wxScreenDC display;
    const wxRect frameRect = frame->GetScreenRect();
    wxBitmap shot(frameRect.width, frameRect.height, 24);
    {
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, frameRect.width, frameRect.height, &display, frameRect.x, frameRect.y);
        if (CPatternCanvas* canvas = screen->Canvas()) {
            memory.DrawBitmap(wxBitmap(canvas->ReadPicture()),
                              canvas->GetScreenPosition() - frameRect.GetPosition());
        }
    }
    // The image is written next to the program folder when KP_PROGRAM_DIR is set, otherwise to the
    // working folder.
    const char* programDir = getenv("KP_PROGRAM_DIR");
    const std::string path =
        programDir ? std::string(programDir) + "/../f2_after_opt.png" : "f2_after_opt.png";
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    // The list and the screen must fit within 1024 x 768.
    EXPECT_LE(list->GetScreenRect().GetRight(), 1024);
    EXPECT_LE(screen->GetRect().GetBottom(), 768);
}

INSTANTIATE_TEST_SUITE_P(F2, NestingWords, testing::Values(ScreenId::F2));

// The manual-layout screen's own file numbers the console's messages 22 lower, 5 as 2.
class ManualLayoutTexts : public ScreenEditing {
protected:
    void SetUp() override {
        std::string file;
        for (int i = 0; i <= 60; ++i) {
            file +=
                std::to_string(7000 + i) + (i == 7 ? " %d/%.1lf" : " M" + std::to_string(i)) + "\n";
        }
        folder.WriteFile("UI_Language/F5.txt", file);
        // The file is written before the base SetUp, so the screens read it when they are created.
        ScreenEditing::SetUp();
    }
};

TEST_P(ManualLayoutTexts, AnswerByTheirOwnNumbers) {
    // With no pattern open, L gets a different message from the one it gets once a pattern exists.
    EXPECT_EQ(Type("L"), "M2");
    NewPattern();
    EXPECT_EQ(Type("L"), "M10");
    EXPECT_EQ(Type("ADD 600 400"), "M52");
    EXPECT_EQ(Type("L 100 2"), "2/100.0");
}

INSTANTIATE_TEST_SUITE_P(F5, ManualLayoutTexts, testing::Values(ScreenId::F5));

// Names the instances F2 and F5, so a failure shows which screen it came from.
INSTANTIATE_TEST_SUITE_P(BothScreens, ScreenEditing, testing::Values(ScreenId::F5, ScreenId::F2),
                         [](const auto& info) {
                             return info.param == ScreenId::F2 ? std::string("F2")
                                                               : std::string("F5");
                         });

}  // namespace
