/*
 * Connects one editor screen to a PatternEditor in both directions. The constructor routes the
 * screen's console command message, its range of tool buttons and its canvas's mouse into the
 * editor. The EditorScreenPort overrides let the editor answer through the screen's console,
 * buttons, status line and canvas. The editor is built with this object as its port, and every
 * override forwards one call to the screen.
 */
#include "kerfpilot/editor/ui/screenediting.h"

#include "kerfpilot/base/stationmessages.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/editorscreen.h"
#include "kerfpilot/editor/ui/patterncanvas.h"
#include "kerfpilot/shell/kerfpilotdoc.h"

CScreenEditing::CScreenEditing(CEditorScreen& screen, const EditorVariant& variant,
                               int& armedToolIndex)
    : screen_(screen), editor_(screen.Document(), *this, variant, armedToolIndex) {
    // The console's text goes to the editor as a command, and the message is always answered with
    // 0.
    win::BindMessage(screen, station::kConsoleCommand, [this](win::WParam, win::LParam text) {
        editor_.OnConsoleCommand(station::ParamText(text));
        return win::LResult{0};
    });
    // One handler serves the whole id range from kFirst to kLast, so the clicked button's id is
    // the tool number the editor receives.
    screen.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent& event) { editor_.OnToolButton(event.GetId()); },
        canvas_tool::kFirst, canvas_tool::kLast);
    if (CPatternCanvas* canvas = screen.Canvas()) {
        // A press goes to OnCanvasLButtonDown and every other action goes to OnCanvasMouseMove.
        // Both get the optional sheet point exactly as SheetPointAt returns it.
        canvas->SetMouseTool([this](CPatternCanvas::MouseAction action, double x, double y) {
            const auto at = SheetPointAt(x, y);
            if (action == CPatternCanvas::MouseAction::Press) {
                editor_.OnCanvasLButtonDown(at);
            } else {
                editor_.OnCanvasMouseMove(at);
            }
        });
    }
}

void CScreenEditing::PrintMessage(int index, std::string_view builtIn,
                                  const std::vector<FormatArg>& args) {
    // The screen's texts give the format for this index, with builtIn also supplied. The console
    // gets both, together with the arguments.
    const std::string format = screen_.Texts().Message(static_cast<std::size_t>(index), builtIn);
    screen_.Console().PrintMessage(format, builtIn, args);
}

void CScreenEditing::SetInput(std::string_view input) {
    screen_.Console().SetInput(input);
}

void CScreenEditing::SubmitLine() {
    screen_.Console().SubmitLine();
}

void CScreenEditing::FocusConsole() {
    screen_.Console().SetFocus();
}

void CScreenEditing::SetToolPushed(int id, bool pushed) {
    screen_.ToolButton(id).SetPushed(pushed);
}

void CScreenEditing::EnableUndoRedo(bool undo, bool redo) {
    screen_.ToolButton(canvas_tool::kUndo).Enable(undo);
    screen_.ToolButton(canvas_tool::kRedo).Enable(redo);
}

void CScreenEditing::ShowStatusLine(int index) {
    screen_.PatternStatusLine(index);
}

void CScreenEditing::Redraw() {
    screen_.DrawPattern();
}

void CScreenEditing::RedrawMarks() {
    // A screen without a canvas makes this a no-op, as in RedrawCrosshair.
    if (CPatternCanvas* canvas = screen_.Canvas()) {
        canvas->RedrawMarks();
    }
}

void CScreenEditing::RedrawCrosshair() {
    if (CPatternCanvas* canvas = screen_.Canvas()) {
        canvas->RedrawCrosshair();
    }
}

std::optional<SheetPoint> CScreenEditing::SheetPointAt(double x, double y) const {
    const CKerfpilotDoc& document = screen_.Document();
    // The fit is rebuilt from the document on each call, so pixel positions follow the pattern's
    // current size and scales.
    const SheetFit fit{document.PatternLength, document.PatternWidth, document.FitScale,
                       document.RelativeScale};
    // The canvas is used without a check. This runs only from the mouse tool, which the
    // constructor sets only when a canvas exists.
    return screen_.Canvas()->View().PixelToSheet(fit, x, y);
}
