// The console command interpreter and the mouse tools without a window: a fake screen records
// what they print, type and press.

#include "kerfpilot/editor/patterneditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kerfpilot/editor/mousetools.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

// An answer is stored as its message index and its formatted text. The defaulted equality lets
// whole lists of answers be compared.
struct Printed {
    int Index;
    std::string Text;
    bool operator==(const Printed&) const = default;
};

// Lets gtest print Printed values when an expectation on them fails.
std::ostream& operator<<(std::ostream& out, const Printed& printed) {
    return out << printed.Index << " " << printed.Text;
}

class FakeScreen : public EditorScreenPort {
public:
    void PrintMessage(int index, std::string_view builtIn,
                      const std::vector<FormatArg>& args) override {
        // Each answer keeps its index and the built-in text formatted with its arguments, so tests
        // compare against the built-in wording.
        Answers.push_back({index, FormatMessage(builtIn, builtIn, args)});
    }
    void SetInput(std::string_view input) override { Input = input; }
    void SubmitLine() override {
        // Input is copied and cleared before the command runs, so input the command sets for
        // itself is not wiped afterwards.
        const std::string line = Input;
        Input.clear();
        Editor->OnConsoleCommand(line);
    }
    void FocusConsole() override { ++Focused; }
    void SetToolPushed(int id, bool pushed) override { Pushed[id] = pushed; }
    void EnableUndoRedo(bool undo, bool redo) override {
        UndoEnabled = undo;
        RedoEnabled = redo;
    }
    void ShowStatusLine(int index) override { StatusBoard = index; }
    void Redraw() override { ++Redraws; }
    // Marks-only redraws are counted with full redraws, so Redraws counts both kinds.
    void RedrawMarks() override { ++Redraws; }
    void RedrawCrosshair() override { ++CrosshairRedraws; }

    // Must be set before SubmitLine is used. SetUp points it at the fixture's editor, and the
    // manual layout test points it at its own editor.
    PatternEditor* Editor = nullptr;
    std::vector<Printed> Answers;
    std::string Input;
    int Focused = 0;
    std::map<int, bool> Pushed;
    bool UndoEnabled = false;
    bool RedoEnabled = false;
    // Starts at -2, a value no test expects, so a screen that never got ShowStatusLine can be told
    // from one that did.
    int StatusBoard = -2;
    int Redraws = 0;
    int CrosshairRedraws = 0;
};

class LayerListener : public DocumentListener {
public:
    void ShowLogLine(const std::string&) override {}
    bool RunLayerDialog(const PatternModel&, const LabelTemplateHolder&,
                        const std::filesystem::path&, std::vector<LayerRecord>& layers) override {
        // The dialog gives back the scripted layers and reports Ok. AskYesNo below records each
        // question and answers Yes.
        layers = Layers;
        return Ok;
    }
    bool AskYesNo(const std::string& question) override {
        Questions.push_back(question);
        return Yes;
    }
    bool Ok = false;
    bool Yes = false;
    std::vector<LayerRecord> Layers;
    std::vector<std::string> Questions;
};

class PatternEditing : public testing::Test {
protected:
    void SetUp() override {
        defaults.DefaultBoardLength = 2440;
        defaults.DefaultBoardWidth = 1220;
        // The blade is a float. NewPattern then sets the kerf to exactly 4.8 as a double, so sums
        // such as 800 + 4.8 = 804.8 compare exactly.
        defaults.BladeThickness = 4.8f;
        screen.Editor = &editor;
    }
    void NewPattern() {
        ASSERT_TRUE(document.CreatePattern(folder.Path() / "P1.ncp"));
        ASSERT_NEAR(document.Pattern.Kerf, 4.8, 1e-6);
        document.Pattern.Kerf = 4.8;
    }
    // Runs a line and gives its one answer.
    std::string Run(std::string_view line) {
        // Clears the earlier answers first, so the text returned is the last answer of this line,
        // or an empty string if there was none.
        screen.Answers.clear();
        editor.OnConsoleCommand(line);
        return screen.Answers.empty() ? "" : screen.Answers.back().Text;
    }
    PatternModel& Pattern() { return document.Pattern; }
    const PatternBoard& Board(int i) { return document.Pattern.Boards.at(i); }

    // Members start in declaration order. The temporary folder needs folder, document needs
    // defaults, and editor needs document, screen and armed, so this order matters.
    TempAppFolder folder;
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    FakeScreen screen;
    // armed holds the editor's latched tool as an offset from canvas_tool::kFirst, and 0 is the
    // empty tool.
    int armed = 0;
    PatternEditor editor{document, screen, EditorVariant{}, armed};
};

TEST_F(PatternEditing, TheSheetIsCutSplitUndoneAndNamedByCommands) {
    NewPattern();
    EXPECT_EQ(Run("tw 15"), "1条裁边线已添加，裁边宽度：15.0");
    // The trim leaves 1220 − 15 = 1205 usable.
    EXPECT_NEAR(Board(0).UsableWidth, 1205, 1e-9);
    EXPECT_EQ(screen.Answers[0].Index, 47);
    EXPECT_EQ(Run("W600"), "1条割线已经添加，切割宽度：600.0");
    // The width cut leaves 1205 − 600 − 4.8 = 600.2 usable.
    EXPECT_NEAR(Board(0).UsableWidth, 600.2, 1e-9);
    EXPECT_EQ(armed, canvas_tool::kCutWidth - canvas_tool::kFirst);
    // A length cut is refused on a board that already has a width cut, and the board still has its
    // two cuts.
    EXPECT_EQ(Run("L 300"), "命令错误：割线越界 或 板上已有另一方向割线！");
    EXPECT_EQ(Board(0).CutCount, 2);

    EXPECT_EQ(Run("D"), "分割成功");
    ASSERT_EQ(Pattern().Boards.size(), 3u);
    EXPECT_EQ(Board(1).Code, "$000012");
    EXPECT_NEAR(Board(1).Width, 600.2, 1e-9);
    // The 600.2 remnant lies above the part and its kerf: 15 + 600 + 4.8 = 619.8.
    EXPECT_NEAR(Board(1).Y, 619.8, 1e-9);
    EXPECT_EQ(Board(2).Code, "000011");
    EXPECT_EQ(Board(2).Y, 15);
    EXPECT_EQ(Pattern().CurrentBoard, 2);
    EXPECT_EQ(armed, canvas_tool::kSelectBoard - canvas_tool::kFirst);
    EXPECT_TRUE(screen.Pushed[canvas_tool::kSelectBoard]);
    EXPECT_FALSE(screen.Pushed[canvas_tool::kCutWidth]);

    EXPECT_EQ(Run("L 800 2"), "2条割线已经添加，切割宽度：800.0");
    EXPECT_EQ(screen.Answers[0].Index, 29);
    // Two 800 cuts leave 2440 − 2 × 804.8 = 830.4 usable.
    EXPECT_NEAR(Board(2).UsableLength, 830.4, 1e-9);
    EXPECT_EQ(Run("D"), "分割成功");
    ASSERT_EQ(Pattern().Boards.size(), 6u);
    EXPECT_EQ(Board(3).Code, "$000111");
    EXPECT_NEAR(Board(3).Length, 830.4, 1e-9);
    // The remnant starts after both pieces and their kerfs: 2 × 804.8 = 1609.6.
    EXPECT_NEAR(Board(3).X, 1609.6, 1e-9);
    EXPECT_EQ(Board(4).Code, "000110");
    EXPECT_EQ(Board(5).X, 804.8);
    EXPECT_EQ(Pattern().CurrentBoard, 5);

    EXPECT_EQ(Run("UNDO"), "撤销上一步动作");
    EXPECT_EQ(Pattern().Boards.size(), 3u);
    // Undo takes back the second split and the two cuts at once, back to 3 boards, and enables
    // both buttons.
    EXPECT_TRUE(screen.UndoEnabled && screen.RedoEnabled);
    EXPECT_EQ(Run("REDO"), "重复上一步动作");
    EXPECT_EQ(Pattern().Boards.size(), 6u);
    EXPECT_TRUE(screen.UndoEnabled);
    EXPECT_FALSE(screen.RedoEnabled);
    EXPECT_EQ(editor.Marks().PickedBoard, 5);
    EXPECT_EQ(Run("mencode door_l"), "已命名当前板为：DOOR_L");
    EXPECT_EQ(Board(5).Code, "DOOR_L");
    // The name is uppercased and 40 A's are cut down to 31.
    EXPECT_EQ(Run("MENCODE " + std::string(40, 'A')), "已命名当前板为：" + std::string(31, 'A'));
    // Cut after 31 UTF-16 units, never inside a character.
    Run("MENCODE " + std::string(30, 'A') + "板板");
    EXPECT_EQ(Board(5).Code, std::string(30, 'A') + "板");
    EXPECT_EQ(Pattern().Modified, 1);
}

TEST_F(PatternEditing, BadLinesAnswerAndChangeNothing) {
    NewPattern();
    struct Case {
        std::string Line;
        int Index;  // -1: no answer
    };
    const Case cases[] = {
        {"", -1},
        {"   ", -1},
        {"LL100", 32},
        {"L", 32},
        {"L 0", 32},
        {"L -100", 32},
        {"W -", 40},
        {"TL .", 45},
        {"L 100 0", 31},
        {"L 100 -2", 31},
        {"L 1e3", 32},
        {"L 1,5", 32},
        {"L 1 99999999999", 31},
        {"TL 5 6", 44},
        {"D 1", 51},
        {"DX", 74},
        {"S X", 54},
        {"MS", 64},
        {"SL", 69},
        {"UNDO", 71},
        {"REDO", 73},
        {"D", 53},
        {"ADD 600 400", 74},
        {"SETT 15", 74},
        {"L " + std::string(400, '9'), 32},
    };
    // Each line is checked against a snapshot of the pattern, its Modified flag and its undo
    // state, all of which must stay the same.
    const std::string before = EncodeSnapshot(Pattern());
    const int state = Pattern().GetUndoRedoState();
    Pattern().Modified = 0;
    for (const Case& c : cases) {
        screen.Answers.clear();
        editor.OnConsoleCommand(c.Line);
        if (c.Index < 0) {
            // Empty and blank lines print nothing at all.
            EXPECT_TRUE(screen.Answers.empty()) << c.Line;
        } else {
            ASSERT_EQ(screen.Answers.size(), 1u) << c.Line;
            EXPECT_EQ(screen.Answers[0].Index, c.Index) << c.Line;
        }
        EXPECT_EQ(EncodeSnapshot(Pattern()), before) << c.Line;
        EXPECT_EQ(Pattern().Modified, 0) << c.Line;
        EXPECT_EQ(Pattern().GetUndoRedoState(), state) << c.Line;
    }
}

TEST_F(PatternEditing, ManualLayoutNumbersItsMessagesApart) {
    int f5Armed = 0;
    // The manual layout variant has its own armed slot and its own message numbers. The first
    // command runs before any pattern exists and gets index 2.
    PatternEditor f5(document, screen, EditorVariant{true, 0}, f5Armed);
    screen.Editor = &f5;
    f5.OnConsoleCommand("L 100");
    NewPattern();
    f5.OnConsoleCommand("SETT 15");
    f5.OnConsoleCommand("L 100 2.9");
    f5.OnConsoleCommand("W 100");
    const std::vector<Printed> expected{{2, "请打开或新建图案后继续！"},
                                        {52, "命令错误"},
                                        {7, "2条割线已经添加，切割宽度：100.0"},
                                        {11, "命令错误：割线越界 或 板上已有另一方向割线！"}};
    EXPECT_EQ(screen.Answers, expected);
    // A count of 2.9 is stored as 2.
    EXPECT_EQ(Board(0).Cuts[0].Count, 2);
    // Every command that ran redraws, as on the nesting screen.
    EXPECT_EQ(screen.Redraws, 3);
    EXPECT_EQ(armed, 0);
    // Only the manual layout editor latched the cut tool, and the fixture's editor stayed empty.
    EXPECT_EQ(f5Armed, canvas_tool::kCutLength - canvas_tool::kFirst);
}

TEST_F(PatternEditing, SelectNameMergeAndDeleteFollowThePicks) {
    NewPattern();
    Run("TL 10");
    EXPECT_EQ(screen.Answers[0].Index, 42);
    Run("L 800");
    Run("D");
    ASSERT_EQ(Pattern().Boards.size(), 3u);  // the remnant, then the part at X 10
    // Picks outside the board list, such as 7 or -1, make S fail. MENCODE then leaves the name
    // unchanged.
    editor.SetPickedBoard(7);
    EXPECT_EQ(Run("S"), "板选取失败");
    EXPECT_EQ(Run("MENCODE X"), "当前板名称未改变");
    editor.SetPickedBoard(-1);
    EXPECT_EQ(Run("S"), "板选取失败");
    editor.SetPickedBoard(1);
    EXPECT_EQ(Run("S"), "子板已选取");
    EXPECT_EQ(Pattern().CurrentBoard, 1);
    // Selecting the board that is already current answers that nothing changed.
    EXPECT_EQ(Run("S"), "当前板未改变");
}

TEST_F(PatternEditing, EncodeTakesTheDialogsLayersAndAsksAboutTheCount) {
    NewPattern();
    LayerListener listener;
    document.SetListener(&listener);
    document.LabelTemplate.Loaded = 1;
    const std::string before = EncodeSnapshot(Pattern());
    Pattern().Modified = 0;
    // With the dialog cancelled (Ok false), ENCODE changes nothing and prints nothing.
    Run("ENCODE");
    EXPECT_EQ(EncodeSnapshot(Pattern()), before);
    EXPECT_EQ(Pattern().Modified, 0);
    EXPECT_TRUE(screen.Answers.empty());

    listener.Ok = true;
    listener.Layers = {LayerRecord{3, {"A,1"}}, LayerRecord{2, {"A,2"}}};
    listener.Yes = true;
    Run("ENCODE");
    EXPECT_EQ(Pattern().LayerCount, 2);
    // The planned count is the sum of the layer counts: 3 + 2 = 5. Yes is answered to the one
    // question about the count.
    EXPECT_EQ(Pattern().PlannedCount, 5);
    EXPECT_EQ(Pattern().RemainingCount, 5);
    EXPECT_EQ(listener.Questions.size(), 1u);
    EXPECT_EQ(Pattern().GetUndoRedoState(), 1);
    EXPECT_TRUE(screen.UndoEnabled);
    // Without a label template the dialog never opens.
    document.LabelTemplate.Loaded = 0;
    EXPECT_EQ(document.EditLayers(), 0);
    // The listener is a local, so it is detached before it goes out of scope while the document
    // lives on.
    document.SetListener(nullptr);
}

TEST_F(PatternEditing, ToolButtonsLatchAndRunTheirCommands) {
    editor.OnToolButton(canvas_tool::kSelectBoard);
    // Without a pattern the button changes nothing and the console is not focused.
    EXPECT_EQ(armed, 0);  // no pattern: nothing changes, the console keeps away
    EXPECT_EQ(screen.Focused, 0);
    NewPattern();
    editor.OnToolButton(canvas_tool::kSelectBoard);
    EXPECT_EQ(armed, 1);
    EXPECT_TRUE(screen.Pushed[canvas_tool::kSelectBoard]);
    EXPECT_FALSE(screen.Pushed[canvas_tool::kNone]);
    screen.Input = "S";
    editor.OnToolButton(canvas_tool::kSelectBoard);
    EXPECT_EQ(screen.Input, "S");  // the latched tool only gives the console the focus
    EXPECT_EQ(screen.Focused, 2);

    screen.Answers.clear();
    editor.OnToolButton(canvas_tool::kSplit);
    // With no cuts on the board, Split answers failure but still latches the tool. A second press
    // prints nothing more.
    EXPECT_EQ(screen.Answers.at(0).Text, "分割失败，当前板中无锯切线");
    EXPECT_EQ(armed, canvas_tool::kSplit - canvas_tool::kFirst);
    editor.OnToolButton(canvas_tool::kSplit);
    EXPECT_EQ(screen.Answers.size(), 1u);

    editor.OnToolButton(canvas_tool::kLayers);
    // Layers leaves the empty tool armed.
    EXPECT_EQ(armed, 0);
    // UNDO pressed twice undoes twice: each undo takes the empty tool again.
    Run("L 100");
    Run("L 100");
    editor.OnToolButton(canvas_tool::kUndo);
    editor.OnToolButton(canvas_tool::kUndo);
    EXPECT_EQ(Board(0).CutCount, 0);
    EXPECT_EQ(armed, 0);
}

// 2440 x 1220, a width trim of 15 and a width cut of 600 split off; the part 600 high at Y 15
// then cut at 800 twice and split: parts at X 0 and 804.8, the remnant at 1609.6.
class MouseTools : public PatternEditing {
protected:
    void SetUp() override {
        PatternEditing::SetUp();
        NewPattern();
        for (const char* line : {"TW 15", "W 600", "D", "L 800 2"}) {
            Run(line);
        }
    }
};

TEST_F(MouseTools, OffsetsAndHitsInWholeMillimetres) {
    const PatternBoard& part = Board(2);
    // Two pieces of 804.8 put 1700 at 1700 − 1609.6 = 90.4 from the third piece.
    EXPECT_NEAR(NextLengthOffset(part, 4.8, 1700), 1700 - 2 * 804.8, 1e-9);
    // Across the width, the 15 trim and the 604.8 piece are taken off: 700 − 619.8 = 80.2.
    EXPECT_NEAR(NextWidthOffset(Board(0), 4.8, 700), 700 - 15 - 604.8, 1e-9);
    Run("D");
    // The lower edges belong to a board, the upper ones to the next.
    EXPECT_EQ(LeafBoardAt(Pattern(), {799.9, 20}), 4);
    // 800 is the first kerf edge, so it belongs to no board.
    EXPECT_EQ(LeafBoardAt(Pattern(), {800, 20}), -1);   // in the kerf
    EXPECT_EQ(LeafBoardAt(Pattern(), {804.0, 20}), 5);  // 804.8 truncated
    // The part spans Y 15 to 615, so 614.9 is inside it and 615 is already in the kerf.
    EXPECT_EQ(LeafBoardAt(Pattern(), {10, 614.9}), 4);
    EXPECT_EQ(LeafBoardAt(Pattern(), {10, 615}), -1);
    // The remnant starts at 619.8, which truncates to 619.
    EXPECT_EQ(LeafBoardAt(Pattern(), {10, 619}), 1);
    // Y 5 lies in the width trim.
    EXPECT_EQ(LeafBoardAt(Pattern(), {10, 5}), -1);
    // A board at a position beyond int is never hit.
    Pattern().Boards[4].X = std::nan("");
    Pattern().Boards[5].X = -1e300;
    EXPECT_EQ(LeafBoardAt(Pattern(), {10, 20}), -1);
}

TEST_F(MouseTools, TheLineBandReachesTenMillimetres) {
    // The first length cut's band is centred at 804 (804.8 truncated).
    EXPECT_EQ(FindCutLine(Pattern(), {813, 300}).Line, 0);
    EXPECT_EQ(FindCutLine(Pattern(), {794, 300}).Board, 2);
    EXPECT_EQ(FindCutLine(Pattern(), {815, 300}).Line, -1);
    EXPECT_EQ(FindCutLine(Pattern(), {1613, 300}).Line, 0);  // its second piece
    // The sheet's width cut at 15 + 604.8.
    EXPECT_EQ(FindCutLine(Pattern(), {2000, 628}).Board, 0);
    EXPECT_EQ(FindCutLine(Pattern(), {2000, 628}).Line, 1);

    editor.OnToolButton(1058);
    editor.OnCanvasMouseMove(SheetPoint{815, 300});
    EXPECT_EQ(editor.Marks().PickedLine, -1);
    editor.OnCanvasLButtonDown(SheetPoint{813, 300});
    // A click in the select-line tool types SL and holds the command for the next Enter.
    EXPECT_EQ(screen.Input, "SL");
    EXPECT_TRUE(editor.CommandHeld());
    Run("D");  // the split board's line takes its parts with it
    ASSERT_EQ(Pattern().Boards.size(), 6u);
    // After the split, the delete-line pick on board 2's cut, once submitted, removes the split
    // parts with it, leaving 3 boards.
    editor.OnToolButton(canvas_tool::kDeleteLine);
    editor.OnCanvasLButtonDown(SheetPoint{813, 300});
    EXPECT_EQ(editor.Marks().PickedLineBoard, 2);
    screen.SubmitLine();
    EXPECT_EQ(screen.Answers.back().Text, "所选线及关联线已经删除");
    EXPECT_EQ(Pattern().Boards.size(), 3u);
    EXPECT_EQ(Board(2).CutCount, 0);
    EXPECT_FALSE(editor.CommandHeld());
    EXPECT_EQ(editor.Marks().PickedLine, -1);
}

TEST_F(MouseTools, TheCutToolPreviewsHoldsAndAdds) {
    Run("D");
    ASSERT_EQ(Pattern().CurrentBoard, 5);
    editor.OnToolButton(canvas_tool::kCutLength);
    editor.OnCanvasMouseMove(SheetPoint{1104.8, 300});
    // Board 5 starts at 804.8, so the mouse at 1104.8 gives an offset of 300. That offset is typed
    // and shown as a preview.
    EXPECT_EQ(screen.Input, "L 300.0");
    EXPECT_EQ(Board(5).PreviewCut, (CutItem{LengthCut, 1, 300}));
    editor.OnCanvasLButtonDown(SheetPoint{1204.8, 300});
    EXPECT_EQ(screen.Input, "L 400.0");
    editor.OnCanvasMouseMove(SheetPoint{1004.8, 300});
    // After the click the input is held at 400, and mouse moves no longer change it.
    EXPECT_EQ(screen.Input, "L 400.0");
    screen.SubmitLine();
    EXPECT_EQ(Board(5).Cuts[0], (CutItem{LengthCut, 1, 400}));
    // Submitting the held line adds the cut and clears the preview.
    EXPECT_EQ(Board(5).PreviewCut.Kind, NoCut);
    // A trim on a board with a cut is refused at a click and said so.
    editor.OnToolButton(canvas_tool::kTrimLength);
    screen.Answers.clear();
    editor.OnCanvasMouseMove(SheetPoint{900, 300});
    EXPECT_TRUE(screen.Answers.empty());
    // The refusal comes at the click and not on hover, with manual message 3, and nothing is held.
    editor.OnCanvasLButtonDown(SheetPoint{900, 300});
    EXPECT_EQ(screen.Answers.at(0), (Printed{3, "命令错误：裁边下锯不是第一锯"}));
    EXPECT_FALSE(editor.CommandHeld());
}

TEST_F(MouseTools, MergeAndNameByClicks) {
    Run("D");
    editor.OnToolButton(canvas_tool::kMergeBoards);
    editor.OnCanvasLButtonDown(SheetPoint{100, 100});
    // Two clicks on the same board only select it, which makes board 4 current.
    editor.OnCanvasLButtonDown(SheetPoint{100, 100});
    EXPECT_EQ(screen.Answers.back().Text, "子板已选取");
    EXPECT_EQ(Pattern().CurrentBoard, 4);

    editor.OnToolButton(canvas_tool::kMergeBoards);
    editor.OnCanvasLButtonDown(SheetPoint{100, 100});
    editor.OnCanvasLButtonDown(SheetPoint{900, 100});
    EXPECT_EQ(screen.Answers.back().Text, "连续板已合取");
    ASSERT_EQ(Pattern().Boards.size(), 7u);
    // Merging the parts at X 0 and 804.8 makes a new board of 800 + 4.8 + 800 = 1604.8.
    EXPECT_NEAR(Board(6).Length, 1604.8, 1e-9);

    editor.OnToolButton(canvas_tool::kNameBoard);
    editor.OnCanvasMouseMove(SheetPoint{2000, 100});
    // Hovering over the remnant types a naming command built from its size, and shows its status
    // line.
    EXPECT_EQ(screen.Input, "MENCODE #_830.4*600.0");
    EXPECT_EQ(screen.StatusBoard, 3);
    editor.OnCanvasMouseMove(SheetPoint{2000, 5});
    EXPECT_EQ(editor.Marks().PickedBoard, -1);
    // Hovering over the trim picks nothing and keeps the earlier text typed.
    EXPECT_EQ(screen.Input, "MENCODE #_830.4*600.0");
}

}  // namespace
