// The tool buttons and the mouse tools of the editor screens.

#include "kerfpilot/editor/patterneditor.h"

#include "kerfpilot/editor/mousetools.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/numbers.h"

namespace {

constexpr char kTrimNotFirst[] = "命令错误：裁边下锯不是第一锯";

// Ids 1059..1062, the two trims and the two cuts; PreviewCut's switch sends every id in this range
// other than the length trim and the two cuts to the width trim.
bool IsPreviewTool(int tool) {
    return tool >= canvas_tool::kTrimLength && tool <= canvas_tool::kCutWidth;
}

}  // namespace

// armedToolIndex_ is a reference to state shared by the screens of one class, so its owner must
// outlive the editor; commands_ starts as the common table until SetCommands replaces it.
PatternEditor::PatternEditor(CKerfpilotDoc& document, EditorScreenPort& screen,
                             const EditorVariant& variant, int& armedToolIndex)
    : document_(document),
      screen_(screen),
      variant_(variant),
      armedToolIndex_(armedToolIndex),
      commands_(CommonCommands()) {}

bool PatternEditor::PatternOpen() const {
    return document_.PatternOpen != 0;
}

// PreviewCut indexes Boards[CurrentBoard] unchecked, so both mouse handlers test this first.
bool PatternEditor::HasCurrentBoard() const {
    const PatternModel& pattern = document_.Pattern;
    return PatternOpen() && pattern.CurrentBoard >= 0 &&
           pattern.CurrentBoard < std::ssize(pattern.Boards);
}

// Only when EditLayers returns 1 is the pattern pushed as an undo state and the undo buttons
// refreshed.
void PatternEditor::ApplyLayers() {
    if (document_.EditLayers() == 1) {
        document_.Pattern.PushUndoState();
        ShowUndoAvailability();
    }
}

// Pressing the already armed tool, or an id outside 1054..1066, only resets the status line and
// focuses the console. For example, id 1061 pressed while index 0 is armed arms index 7.
void PatternEditor::OnToolButton(int id) {
    screen_.ShowStatusLine(-1);
    if (id >= canvas_tool::kFirst && id <= canvas_tool::kLast &&
        id - canvas_tool::kFirst != armedToolIndex_) {
        commandHeld_ = false;
        if (!PatternOpen()) {
            return;
        }
        // Every pick but PickedBoard is dropped, so the previous tool's marks and preview do not
        // linger.
        document_.Pattern.ClearPreviewCut();
        marks_.PickedLine = marks_.PickedLineBoard = marks_.MergeFirst = mergeSecond_ = -1;
        marks_.ActiveTool = id;
        // The old button is released before the index is overwritten, since the index names it.
        screen_.SetToolPushed(canvas_tool::kFirst + armedToolIndex_, false);
        armedToolIndex_ = id - canvas_tool::kFirst;
        switch (id) {
            // Split, undo and redo run at once by typing and submitting their command word, while
            // their button is not pushed.
            case canvas_tool::kSplit:
                screen_.SetInput("D");
                screen_.SubmitLine();
                break;
            case canvas_tool::kUndo:
                screen_.SetInput("UNDO");
                screen_.SubmitLine();
                break;
            case canvas_tool::kRedo:
                screen_.SetInput("REDO");
                screen_.SubmitLine();
                break;
            case canvas_tool::kLayers:
                ApplyLayers();
                // Layers acts once and leaves index 0, which is kNone, armed.
                armedToolIndex_ = 0;
                break;
            default:
                // The mouse tools start with an empty console line that their moves and presses
                // then fill.
                screen_.SetInput("");
                screen_.SetToolPushed(id, true);
                break;
        }
    }
    screen_.FocusConsole();
}

// Cuts measure from the board's next offset given the kerf, and trims measure straight from the
// board's origin. For example, a length trim on a board at X 100, with the mouse at X 300, gives
// 200 and types "TL 200.0" when 200 is below the board's Length.
PatternEditor::Preview PatternEditor::PreviewCut(SheetPoint at, int tool) {
    PatternModel& pattern = document_.Pattern;
    const PatternBoard& board = pattern.Boards[pattern.CurrentBoard];
    double distance = 0.0;
    double limit = 0.0;
    int kind = LengthCut;
    const char* format = "L %.1lf";
    switch (tool) {
        case canvas_tool::kCutLength:
            distance = NextLengthOffset(board, pattern.Kerf, at.X);
            limit = board.UsableLength;
            break;
        case canvas_tool::kCutWidth:
            distance = NextWidthOffset(board, pattern.Kerf, at.Y);
            limit = board.UsableWidth;
            kind = WidthCut;
            format = "W %.1lf";
            break;
        case canvas_tool::kTrimLength:
            distance = at.X - board.X;
            limit = board.Length;
            kind = LengthTrim;
            format = "TL %.1lf";
            break;
        default:
            distance = at.Y - board.Y;
            limit = board.Width;
            kind = WidthTrim;
            format = "TW %.1lf";
            break;
    }
    // Written as a negation so that a NaN distance also counts as out of range.
    if (!(distance > 0.0 && distance < limit)) {
        return Preview::OutOfRange;
    }
    if (!pattern.SetPreviewCut(distance, kind, 1)) {
        return Preview::Refused;
    }
    screen_.SetInput(text::FormatC(format, distance));
    screen_.FocusConsole();
    return Preview::Typed;
}

// The pick is stored even when it is -1, so leaving all boards clears the mark. The default branch
// serves the name tool and types the board's size, for example "MENCODE #_600.0*400.0".
void PatternEditor::PickBoardUnder(SheetPoint at) {
    const int board = LeafBoardAt(document_.Pattern, at);
    marks_.PickedBoard = board;
    if (board < 0) {
        return;
    }
    switch (marks_.ActiveTool) {
        case canvas_tool::kSelectBoard:
            screen_.ShowStatusLine(board);
            screen_.SetInput("S");
            break;
        case canvas_tool::kMergeBoards:
            screen_.SetInput("MS");
            break;
        default: {
            screen_.ShowStatusLine(board);
            const PatternBoard& picked = document_.Pattern.Boards[board];
            screen_.SetInput(text::FormatC("MENCODE #_%.1lf*%.1lf", picked.Length, picked.Width));
            break;
        }
    }
}

// The marks and the current board's preview are snapshotted so that a move that changed neither
// only redraws the crosshair. While a command is held, the mouse changes no pick.
void PatternEditor::OnCanvasMouseMove(std::optional<SheetPoint> at) {
    const ToolMarks marksBefore = marks_;
    // This yields an empty CutItem without a current board, so the before and after values still
    // compare.
    const auto preview = [this] {
        return HasCurrentBoard()
                   ? document_.Pattern.Boards[document_.Pattern.CurrentBoard].PreviewCut
                   : CutItem{};
    };
    const CutItem previewBefore = preview();
    if (at && HasCurrentBoard() && !commandHeld_) {
        const int tool = marks_.ActiveTool;
        if (IsPreviewTool(tool)) {
            PreviewCut(*at, tool);
        } else if (tool == canvas_tool::kSelectBoard || tool == canvas_tool::kMergeBoards ||
                   tool == canvas_tool::kNameBoard) {
            PickBoardUnder(*at);
        } else if (tool == canvas_tool::kDeleteLine) {
            const LinePick line = FindCutLine(document_.Pattern, *at);
            marks_.PickedLine = line.Line;
            marks_.PickedLineBoard = line.Board;
        }
    }
    if (marks_ == marksBefore && preview() == previewBefore) {
        screen_.RedrawCrosshair();
    } else {
        screen_.RedrawMarks();
    }
}

void PatternEditor::PressMerge(SheetPoint at) {
    const int board = LeafBoardAt(document_.Pattern, at, true);
    if (board < 0) {
        return;
    }
    // The first press stores the first board. Pressing it again selects it with S. A different
    // board is kept in mergeSecond_ before MS is submitted.
    if (marks_.MergeFirst == -1) {
        marks_.MergeFirst = board;
    } else if (marks_.MergeFirst == board) {
        marks_.PickedBoard = board;
        screen_.SetInput("S");
        screen_.SubmitLine();
    } else {
        mergeSecond_ = board;
        screen_.SetInput("MS");
        screen_.SubmitLine();
    }
}

void PatternEditor::OnCanvasLButtonDown(std::optional<SheetPoint> at) {
    if (at && HasCurrentBoard()) {
        const int tool = marks_.ActiveTool;
        if (IsPreviewTool(tool)) {
            const Preview preview = PreviewCut(*at, tool);
            if (preview == Preview::Typed) {
                // Holding stops later moves from overwriting the distance just typed.
                commandHeld_ = true;
            } else if (preview == Preview::Refused && tool <= canvas_tool::kTrimWidth) {
                // A refused cut simply does not follow the mouse; a refused trim says why.
                const int index = variant_.TrimRefusedMessage + tool - canvas_tool::kTrimLength;
                screen_.PrintMessage(index, kTrimNotFirst, {});
            }
        } else if (tool == canvas_tool::kSelectBoard || tool == canvas_tool::kNameBoard) {
            PickBoardUnder(*at);
            // Select runs its S line at once, while the name tool leaves the MENCODE line in the
            // console for the user to complete.
            if (marks_.PickedBoard >= 0 && tool == canvas_tool::kSelectBoard) {
                screen_.SubmitLine();
            } else if (marks_.PickedBoard >= 0) {
                screen_.FocusConsole();
            }
        } else if (tool == canvas_tool::kMergeBoards) {
            PressMerge(*at);
        } else if (tool == canvas_tool::kDeleteLine) {
            const LinePick line = FindCutLine(document_.Pattern, *at);
            // A miss keeps the previous line pick and holds nothing.
            if (line.Board >= 0) {
                marks_.PickedLine = line.Line;
                marks_.PickedLineBoard = line.Board;
                screen_.SetInput("SL");
                screen_.FocusConsole();
                commandHeld_ = true;
            }
        }
    }
    // Every press redraws fully, even with no sheet point or no current board.
    screen_.Redraw();
}
