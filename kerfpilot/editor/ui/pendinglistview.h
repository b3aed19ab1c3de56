#pragma once
// The nesting screen's side of its console words: answers in the console, the rows in the
// pending-board list 1090, the plan tree refreshed after a run.

#include <vector>

#include "kerfpilot/editor/nestingcommands.h"

class CEditorScreen;

class CPendingListView : public NestingScreenPort {
public:
    // The words go to the head of the screen's command table; the screen's editing must exist.
    CPendingListView(CEditorScreen& screen, NestingJob& job);

    NestingCommands& Commands() { return commands_; }
    // Every column as wide as its widest text, never narrower than laid out: a long name or a
    // large quantity reads whole (the list scrolls sideways).
    void FitColumns();

    std::string MessageText(int index, std::string_view builtIn) const override;
    void PrintMessage(int index, std::string_view builtIn,
                      const std::vector<FormatArg>& args) override;
    void PrintFormatted(std::string_view text) override;
    void PrintLine(std::string_view text) override;
    void ShowPendingRows() override;
    void RefreshPlanTree() override;
    void FocusConsole() override;
    std::unique_ptr<WorkProgress> StartWork(std::string_view title) override;

private:
    CEditorScreen& screen_;
    NestingCommands commands_;
    std::vector<int> laidOutWidths_;
};
