#pragma once
// Editing the open pattern on an editor screen: the console command interpreter and the mouse
// tools of the canvas. Both work on the document and on the screen's editing state and reach the
// screen only through EditorScreenPort, so that all of it runs without a window. The tools never
// change the pattern themselves: they pick, preview and type commands that the interpreter runs.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/editor/canvasview.h"
#include "kerfpilot/editor/patterndrawing.h"

class CKerfpilotDoc;
class NestingCommands;

// The tool buttons beside the canvas, 1054..1066.
namespace canvas_tool {
inline constexpr int kFirst = 1054;
inline constexpr int kNone = 1054;
inline constexpr int kSplit = 1057;
inline constexpr int kTrimLength = 1059;
inline constexpr int kTrimWidth = 1060;
inline constexpr int kCutLength = 1061;
inline constexpr int kCutWidth = 1062;
inline constexpr int kLayers = 1063;
inline constexpr int kUndo = 1065;
inline constexpr int kRedo = 1066;
inline constexpr int kLast = 1066;
}  // namespace canvas_tool

// What the editing needs of its screen.
class EditorScreenPort {
public:
    virtual ~EditorScreenPort() = default;
    // Message index of the screen's language texts, in the screen's own numbering.
    virtual void PrintMessage(int index, std::string_view builtIn,
                              const std::vector<FormatArg>& args) = 0;
    virtual void SetInput(std::string_view input) = 0;
    // Submits the console's input as Enter does; the command has run when this returns.
    virtual void SubmitLine() = 0;
    virtual void FocusConsole() = 0;
    virtual void SetToolPushed(int id, bool pushed) = 0;
    virtual void EnableUndoRedo(bool undo, bool redo) = 0;
    // The status line for a board; the current one for index < 0.
    virtual void ShowStatusLine(int index) = 0;
    virtual void Redraw() = 0;
    // A mouse move that changed the tools' marks or the preview cut: the pattern as last drawn
    // with them over it (a whole redraw where the pattern's own picture changed too).
    virtual void RedrawMarks() = 0;
    // A mouse move that changed nothing but the crosshair's place.
    virtual void RedrawCrosshair() = 0;
};

// How the two screens differ.
struct EditorVariant {
    // The manual-layout screen numbers the interpreter's messages 22 lower (5 as 2).
    bool ManualLayoutNumbers = false;
    int TrimRefusedMessage = 3;  // then the width trim's
};

class PatternEditor;

// A command line after its command word: the further words, the glued number first.
using CommandArgs = std::vector<std::string>;

// One word of the command table, tested in table order.
struct CommandRow {
    std::string_view Word;
    bool WholeWord = false;    // else the command word only has to begin with it
    bool GluedNumber = false;  // "L100" is "L 100"
    // False when the command ends without the buttons and the redraw that follow a command.
    bool (*Run)(PatternEditor& editor, const CommandArgs& args) = nullptr;
};

class PatternEditor {
public:
    // armedToolIndex is shared by every screen of one class.
    PatternEditor(CKerfpilotDoc& document, EditorScreenPort& screen, const EditorVariant& variant,
                  int& armedToolIndex);

    // The commands both screens know.
    static std::span<const CommandRow> CommonCommands();
    void SetCommands(std::span<const CommandRow> commands) { commands_ = commands; }
    // The nesting screen's words reach their commands through the editor.
    void SetNestingCommands(NestingCommands* nesting) { nesting_ = nesting; }
    NestingCommands* Nesting() const { return nesting_; }

    // One line of the console.
    void OnConsoleCommand(std::string_view line);

    // A tool button, or a command taking its tool.
    void OnToolButton(int id);
    // The mouse over the canvas, at a sheet point (none where the sheet has no usable size).
    void OnCanvasMouseMove(std::optional<SheetPoint> at);
    void OnCanvasLButtonDown(std::optional<SheetPoint> at);

    const ToolMarks& Marks() const { return marks_; }
    int MergeSecond() const { return mergeSecond_; }
    bool CommandHeld() const { return commandHeld_; }
    int ArmedToolIndex() const { return armedToolIndex_; }
    // The picks as the mouse would leave them; for tests and for screens restoring a state.
    void SetPickedBoard(int index) { marks_.PickedBoard = index; }
    // UNDO and REDO enabled as typed they would act now: on the open pattern, with its history.
    void ShowUndoAvailability();

private:
    bool CutCommand(const CommandArgs& args, int kind);
    bool TrimCommand(const CommandArgs& args, int kind);
    bool SplitCommand(const CommandArgs& args);
    bool SelectCommand(const CommandArgs& args);
    bool EncodeCommand(const CommandArgs& args);
    bool NameCommand(const CommandArgs& args);
    bool MergeCommand(const CommandArgs& args);
    bool DeleteLineCommand(const CommandArgs& args);
    bool UndoCommand(const CommandArgs& args);
    bool RedoCommand(const CommandArgs& args);
    void FollowHistoryStep();

    // Message index in the nesting screen's numbering.
    void Print(int index, std::string_view builtIn, const std::vector<FormatArg>& args = {});
    bool PatternOpen() const;
    bool HasCurrentBoard() const;
    void ApplyLayers();

    // The cut and trim tools' preview at the mouse.
    enum class Preview { OutOfRange, Refused, Typed };
    Preview PreviewCut(SheetPoint at, int tool);
    void PickBoardUnder(SheetPoint at);
    void PressMerge(SheetPoint at);

    CKerfpilotDoc& document_;
    EditorScreenPort& screen_;
    const EditorVariant variant_;
    int& armedToolIndex_;
    std::span<const CommandRow> commands_;
    NestingCommands* nesting_ = nullptr;
    ToolMarks marks_;
    int mergeSecond_ = -1;
    bool commandHeld_ = false;
};
