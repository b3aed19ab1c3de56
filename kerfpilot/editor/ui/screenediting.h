#pragma once
// The editing of an editor screen: its console commands, tool buttons and canvas mouse go to one
// PatternEditor, which answers through the screen's console, buttons, status line and canvas.

#include "kerfpilot/editor/patterneditor.h"

class CEditorScreen;

class CScreenEditing : public EditorScreenPort {
public:
    // Binds the screen's console command, its tool buttons and its canvas's mouse.
    CScreenEditing(CEditorScreen& screen, const EditorVariant& variant, int& armedToolIndex);

    PatternEditor& Editor() { return editor_; }

    void PrintMessage(int index, std::string_view builtIn,
                      const std::vector<FormatArg>& args) override;
    void SetInput(std::string_view input) override;
    void SubmitLine() override;
    void FocusConsole() override;
    void SetToolPushed(int id, bool pushed) override;
    void EnableUndoRedo(bool undo, bool redo) override;
    void ShowStatusLine(int index) override;
    void Redraw() override;
    void RedrawMarks() override;
    void RedrawCrosshair() override;

private:
    std::optional<SheetPoint> SheetPointAt(double x, double y) const;

    CEditorScreen& screen_;
    PatternEditor editor_;
};
