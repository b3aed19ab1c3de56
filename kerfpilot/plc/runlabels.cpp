#include "kerfpilot/plc/runlabels.h"

#include <ctime>
#include <utility>

#include "kerfpilot/cutting/labelconditions.h"
#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/numbers.h"

RunLabels::RunLabels(RunLabelStation& station, RunLedger& ledger,
                     const std::filesystem::path& pattern, const PatternModel& patternCopy,
                     SavePosition savePosition)
    : station_(station),
      ledger_(ledger),
      pattern_(pattern),
      patternCopy_(patternCopy),
      savePosition_(std::move(savePosition)),
      clock_([] { return std::chrono::steady_clock::now(); }) {}

bool RunLabels::RequestDue(bool requested, bool nested) {
    if (!requested) {
        requestServed_ = false;
        return false;
    }
    return !nested && !requestServed_ && AttemptAllowed();
}

bool RunLabels::PayCutGroup(int group) {
    if (printing_) {
        return false;  // an attempt is under way; the one nested in it waits
    }
    const bool again = ledger_.Owes(pattern_, group);
    if (!again) {
        ledger_.Owe(OwedPosition(group));
    } else {
        LearnLabelFileSize();
    }
    savePosition_(*ledger_.Owed());
    printing_ = true;
    const bool out = OwedLabelsOut(*ledger_.Owed(), again);
    printing_ = false;
    if (!out) {
        failedAt_ = clock_();
        if (!std::exchange(failureTold_, true)) {
            ShowOwed();
        }
        return false;
    }
    failedAt_.reset();
    ledger_.LabelsOut();
    ClearFault();
    return true;
}

// Owed labels for a label text file whose size was not known when they fell due (its folder was
// no folder) take the size it has before they are written now, so that the position a kill
// leaves tells whether they were.
void RunLabels::LearnLabelFileSize() {
    RunPosition owed = *ledger_.Owed();
    if (owed.LabelFileSize < 0 &&
        station_.LabelPrintSettings().PrintMode == PrintSettings::kLabelTextFiles) {
        owed.LabelFileSize = LabelFileSize(owed.LastGroupCut);
        ledger_.Owe(std::move(owed));
    }
}

void RunLabels::OweAsRun(const RunPosition& run) {
    ledger_.OweAsRun(run, OwedPosition(run.LastGroupCut));
}

// Labels that failed are tried again no sooner than the retry time, whatever the PLC's updates do.
bool RunLabels::AttemptAllowed() const {
    return !printing_ && (!failedAt_ || clock_() - *failedAt_ >= kRetry);
}

void RunLabels::ShowOwed() {
    LabelConditions(station_.Status()).ShowOwed(station_.LabelPrintSettings().PrintMode);
}

// A stopped queue that took the labels stands on the fault line until labels come out of it
// without waiting: by then it has taken up again and printed what it held.
void RunLabels::ShowHeld(bool held) {
    LabelConditions(station_.Status()).ShowHeld(held);
}

void RunLabels::ChooseRunPrinter() {
    const PrintSettings& settings = station_.LabelPrintSettings();
    const bool printer = settings.PrintMode != PrintSettings::kNoLabels &&
                         settings.PrintMode != PrintSettings::kLabelTextFiles;
    ledger_.SetRunPrinter(printer ? settings.PrinterName : std::string());
}

// Labels that come out end their failure: the next one is logged and shown again.
void RunLabels::ClearFault() {
    failureTold_ = false;
    LabelConditions(station_.Status()).ClearOwed();
}

// The owed labels out in the print mode the run has now. Owed from before (a failure, or an
// earlier start), they are not made again where their text file or the printer's queue shows
// them out already, and a mode without labels gives them up, which the log says.
bool RunLabels::OwedLabelsOut(const RunPosition& owed, bool again) {
    const bool noLabels = station_.LabelPrintSettings().PrintMode == PrintSettings::kNoLabels;
    switch (RunLedger::HowToPay(owed, again, noLabels, LabelFileSize(owed.LastGroupCut))) {
        case RunLedger::Payment::Print:
        case RunLedger::Payment::PrintAgain: {
            const int printed =
                PrintLoadLabels(owed.LastGroupCut, {owed.LabelJobTitle, again, owed.LabelPrinter});
            ShowHeld(printed == kLabelsHeld);
            return printed != kLabelsNotOut;
        }
        case RunLedger::Payment::GiveUp: {
            const PatternNames names = NamesFromPatternPath(pattern_);
            station_.WriteLog(
                text::FormatC("放弃打印标签：图案 %s_%s，第 %d 组", names.PlanName.c_str(),
                              names.PatternName.c_str(), owed.LastGroupCut + 1),
                0);
            return true;
        }
        case RunLedger::Payment::AlreadyOut:
            return true;
    }
    return true;
}

// For label text files, the size their file has before; for the label printer, the title of
// their jobs and the queue they go to.
RunPosition RunLabels::OwedPosition(int group) const {
    RunPosition position = PositionAfterCut(pattern_, station_.Job(), group);
    position.LabelsOwed = true;
    const PrintSettings& settings = station_.LabelPrintSettings();
    switch (settings.PrintMode) {
        case PrintSettings::kNoLabels:
            break;
        case PrintSettings::kLabelTextFiles:
            position.LabelFileSize = LabelFileSize(group);
            break;
        default:
            position.LabelJobTitle =
                LoadJobTitle(NamesFromPatternPath(pattern_).PatternName, group,
                             CurrentLoadSheets(station_.Job()), std::time(nullptr));
            position.LabelPrinter =
                ledger_.RunPrinter().empty() ? settings.PrinterName : ledger_.RunPrinter();
    }
    return position;
}

std::int64_t RunLabels::LabelFileSize(int group) const {
    return LabelTextFileSize(station_.ProgramFolder(), NamesFromPatternPath(pattern_).PatternName,
                             group);
}

int RunLabels::PrintLoadLabels(int group, const LabelJobs& jobs) {
    LoadLabelSource source{LabelScreen::Cutting,
                           station_.Job(),
                           group,
                           patternCopy_.Layers,
                           {},
                           {},
                           patternCopy_.PlannedCount,
                           patternCopy_.RemainingCount};
    const PatternNames names = NamesFromPatternPath(pattern_);
    source.PlanName = names.PlanName;
    source.PatternName = names.PatternName;
    // Labels still owed are tried again: why they failed is logged once a run.
    return station_.PrintLoadLabels(source, !failureTold_, jobs);
}
