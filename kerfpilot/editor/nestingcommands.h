#pragma once
// The nesting screen's own console words: ADD and CLR keep the pending boards, SETT sets the trim,
// OPT and EOPT nest every pending board into as many pattern files of the open plan as it takes.
// They stand at the head of the screen's command table, before the words both editor screens
// know, and keep the pending-board list's rows in step with the nesting job.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/base/workprogress.h"
#include "kerfpilot/editor/patterneditor.h"
#include "kerfpilot/editor/pendinglist.h"
#include "kerfpilot/pattern/nestingjob.h"

class CKerfpilotDoc;

// What the nesting words need of their screen.
class NestingScreenPort {
public:
    virtual ~NestingScreenPort() = default;
    // Message index of the screen's language texts, else the built-in text.
    virtual std::string MessageText(int index, std::string_view builtIn) const = 0;
    virtual void PrintMessage(int index, std::string_view builtIn,
                              const std::vector<FormatArg>& args) = 0;
    // An answer formatted already; its "%%" shows as "%".
    virtual void PrintFormatted(std::string_view text) = 0;
    // An answer printed as it stands.
    virtual void PrintLine(std::string_view text) = 0;
    // The pending-board list shows the rows anew.
    virtual void ShowPendingRows() = 0;
    virtual void RefreshPlanTree() = 0;
    virtual void FocusConsole() = 0;
    // OPT and EOPT show how far they have come and stop when asked to.
    virtual std::unique_ptr<WorkProgress> StartWork(std::string_view title) {
        static_cast<void>(title);
        return std::make_unique<UnwatchedWork>();
    }
};

class NestingCommands {
public:
    // Puts the nesting words at the head of the editor's table.
    NestingCommands(CKerfpilotDoc& document, NestingJob& job, NestingScreenPort& screen,
                    PatternEditor& editor);
    NestingCommands(const NestingCommands&) = delete;
    NestingCommands& operator=(const NestingCommands&) = delete;
    ~NestingCommands();

    // The nesting words, then those of both editor screens.
    static std::span<const CommandRow> ScreenCommands();

    bool AddCommand(const CommandArgs& args);
    // False when refused because the sheet has cuts: the command then ends without the steps
    // that follow a command.
    bool NestCommand(RunKind kind);
    bool ClearCommand();
    bool TrimCommand(const CommandArgs& args);

    // The job's layout into the open pattern as the first state of a new undo history; 0 and
    // nothing changed without an open pattern or a layout.
    int ApplyNestingResult();

    // A cell of the list was edited: the job follows the rows, and the console says how it went.
    // The rebuild's answer.
    int OnCellChanged(int row, int column, std::string_view text);

    const PendingRows& Rows() const { return rows_; }

private:
    struct NestRun;
    void Print(int index, std::string_view builtIn, const std::vector<FormatArg>& args = {});
    void UpdateMergedRow(const PendingBoard& added);
    // The next sheet's file, named from the base in the open plan.
    void TakeNextSheetName(std::string& baseName, RunKind kind);
    bool WriteSheet(const NestRun& run);
    void ReportWriteFailure(const NestRun& run, const std::error_code& error);
    void ReportAllPlaced(const NestRun& run, RunKind kind, const std::string& baseName);
    void ReportNotPlaced(const NestRun& run, RunKind kind);
    void ReportCancelled(const NestRun& run);
    // The files an unfinished run wrote, when it wrote any.
    void ReportWritten(const NestRun& run);
    void RefillRows();

    CKerfpilotDoc& document_;
    NestingJob& job_;
    NestingScreenPort& screen_;
    PatternEditor& editor_;
    PendingRows rows_;
};
