/*
 * Tracks a run's position and owed labels. Once StartRun or KeepPositions turns keeping on,
 * positions are written to the file under the program folder. interrupted_ holds the run an
 * earlier start left, resumed onto a job by pattern, and owed_ holds a cut group whose labels are
 * not out. loadEndInPlc_ makes GroupDone count a load off. servedRequest_ is carried into saved
 * positions until GroupHandedOver clears it.
 */
#include "kerfpilot/cutting/runledger.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Paths compare by filesystem identity. An empty path, a missing file or any error from equivalent
// counts as different.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

}  // namespace

RunLedger::RunLedger(std::function<std::filesystem::path()> programFolder)
    : programFolder_(std::move(programFolder)) {}

void RunLedger::ReadInterrupted() {
    interrupted_ = ReadKeptRunPosition(File());
    // Whenever a run was read, its group is taken to be possibly held by the PLC; later calls
    // clear that.
    interruptedGroupInPlc_ = interrupted_.has_value();
    runPrinter_ = interrupted_ ? interrupted_->LabelPrinter : std::string();
}

bool RunLedger::Forget(const std::vector<std::filesystem::path>& forgotten,
                       const std::filesystem::path& openPattern) {
    bool openPatternForgotten = false;
    for (const std::filesystem::path& cleared : forgotten) {
        const auto names = [&](const std::filesystem::path& pattern) {
            // A cleared path names a pattern when it is the pattern itself or the pattern's
            // folder.
            return SamePath(pattern, cleared) || SamePath(pattern.parent_path(), cleared);
        };
        // If any cleared path names the open pattern it is reported, and likewise any match drops
        // the interrupted run.
        openPatternForgotten = openPatternForgotten || names(openPattern);
        if (interrupted_ && names(interrupted_->Pattern)) {
            interrupted_.reset();
        }
    }
    return openPatternForgotten;
}

std::optional<RunPosition> RunLedger::ResumeInterrupted(const std::filesystem::path& pattern,
                                                        CuttingJob& job) {
    if (!InterruptedOf(pattern)) {
        return std::nullopt;
    }
    // A run that ResumeRun rejects for this job is dropped, so nullopt is returned.
    if (!ResumeRun(*interrupted_, job)) {
        interrupted_.reset();
    }
    return interrupted_;
}

bool RunLedger::InterruptedRequestToPay(const std::filesystem::path& pattern, CuttingJob& job) {
    if (!InterruptedOf(pattern)) {
        return false;
    }
    if (!ResumeRun(*interrupted_, job)) {
        // Unlike ResumeInterrupted, a rejected run is kept; only the PLC's hold on its group is
        // forgotten.
        interruptedGroupInPlc_ = false;
        return false;
    }
    return true;
}

bool RunLedger::InterruptedOf(const std::filesystem::path& pattern) const {
    return interrupted_ && SamePath(interrupted_->Pattern, pattern);
}

void RunLedger::InterruptedRequestPaid() {
    interruptedGroupInPlc_ = false;
    interrupted_ = ReadRunPosition(File());
}

void RunLedger::ServedRequestStillStanding() {
    // Needs interrupted_ set, because it is read without a check, as InterruptedRequestServed
    // ensures.
    servedRequest_ = interrupted_->ServedRequest;
    interruptedGroupInPlc_ = false;
}

void RunLedger::GoOnFromKept(const std::filesystem::path& pattern, CuttingJob& job) const {
    if (!kept_) {
        return;
    }
    // Reads the file afresh and resumes only for the same pattern; a missing or foreign position
    // leaves the job as it was.
    const std::optional<RunPosition> position = ReadRunPosition(File());
    if (position && SamePath(position->Pattern, pattern)) {
        ResumeRun(*position, job);
    }
}

void RunLedger::GoOnAfterPlcLostRun(const std::filesystem::path& pattern, CuttingJob& job,
                                    int groupUnderSaw) const {
    if (kept_) {
        GoOnFromKept(pattern, job);
    } else {
        job.currentGroup = groupUnderSaw;
    }
}

void RunLedger::PatternTaken() {
    loadEndInPlc_ = false;
    kept_ = false;
}

RunLedger::Saved RunLedger::StartRun(const std::filesystem::path& pattern, const CuttingJob& job) {
    loadEndInPlc_ = false;
    kept_ = true;
    interruptedGroupInPlc_ = false;
    failureTold_ = false;
    // The group before the current one is saved as the last cut; for example, current group 4
    // saves 3.
    return Save(PositionAfterCut(pattern, job, job.currentGroup - 1));
}

std::int32_t RunLedger::SheetsLeftAfterGroup(const CuttingJob& job) const {
    // With 12 remaining and 5 per load, 7 are left once the load's end is in the PLC; the result
    // never falls below 0.
    return loadEndInPlc_ ? std::max(0, job.remainingSheets - job.sheetsPerLoad)
                         : job.remainingSheets;
}

bool RunLedger::GroupDone(const std::filesystem::path& pattern, CuttingJob& job, int group,
                          Saved* saved) {
    const std::int32_t sheetsLeft = SheetsLeftAfterGroup(job);
    // Reading and clearing the flag in one step means each load end is counted once.
    if (!std::exchange(loadEndInPlc_, false)) {
        *saved = Save(PositionAfterCut(pattern, job, group));
        return false;
    }
    // Nothing is saved at a load's end; the caller stores the count, then calls NextLoad.
    job.remainingSheets = sheetsLeft;
    return true;
}

RunLedger::Saved RunLedger::NextLoad(const std::filesystem::path& pattern, const CuttingJob& job) {
    // Saving the group before the start as the last cut makes the next load begin at the start
    // group.
    return Save(PositionAfterCut(pattern, job, job.startGroup - 1));
}

RunLedger::Saved RunLedger::GroupHandedOver() {
    // servedRequest_ is always reset to -1. A rewrite happens only when a request was named and a
    // position was saved before.
    if (std::exchange(servedRequest_, -1) < 0 || !lastSaved_) {
        return Saved::Yes;
    }
    return Save(*lastSaved_);
}

bool RunLedger::Owes(const std::filesystem::path& pattern, int group) const {
    return owed_ && owed_->LastGroupCut == group && SamePath(owed_->Pattern, pattern);
}

bool RunLedger::OwesFor(const std::filesystem::path& pattern) const {
    return owed_ && SamePath(owed_->Pattern, pattern);
}

void RunLedger::Owe(RunPosition owed) {
    // Marking the position as owed makes Save write ServedRequest -1 for it.
    owed.LabelsOwed = true;
    owed_ = std::move(owed);
}

void RunLedger::OweAsRun(const RunPosition& run, const RunPosition& now) {
    RunPosition owed = run;
    // A negative size means unknown. Whatever the run knows wins over now's values.
    if (owed.LabelFileSize < 0) {
        owed.LabelFileSize = now.LabelFileSize;
    }
    if (owed.LabelJobTitle.empty()) {
        owed.LabelJobTitle = now.LabelJobTitle;
    }
    if (owed.LabelPrinter.empty()) {
        owed.LabelPrinter = now.LabelPrinter;
    }
    Owe(std::move(owed));
}

void RunLedger::StillOwedPaid(bool plcAsksForLabels) {
    interrupted_.reset();
    if (plcAsksForLabels) {
        interruptedGroupInPlc_ = false;
    }
}

void RunLedger::OwedLabelsPaid(const RunPosition& owed) {
    // True only for the load's last group; for example, start 2 with count 3 means group 5.
    loadEndInPlc_ = owed.LastGroupCut == owed.StartGroup + owed.ContinuousCount;
}

RunLedger::Payment RunLedger::HowToPay(const RunPosition& owed, bool again, bool noLabels,
                                       std::int64_t labelFileSize) {
    if (!again) {
        return Payment::Print;
    }
    if (noLabels) {
        return Payment::GiveUp;
    }
    // A file that grew past the recorded size means the labels are already out. An unknown size on
    // either side never counts as growth.
    if (owed.LabelFileSize >= 0 && labelFileSize > owed.LabelFileSize) {
        return Payment::AlreadyOut;
    }
    return Payment::PrintAgain;
}

RunLedger::Saved RunLedger::Save(const RunPosition& position) {
    // Before StartRun or KeepPositions nothing is written, and lastSaved_ is not set either.
    if (!kept_) {
        return Saved::NotKept;
    }
    lastSaved_ = position;
    // The copy takes the run printer and the served request; lastSaved_ keeps the position as
    // given.
    RunPosition kept = position;
    if (kept.LabelPrinter.empty()) {
        kept.LabelPrinter = runPrinter_;
    }
    // Labels still owed are no request served.
    kept.ServedRequest = kept.LabelsOwed ? -1 : servedRequest_;
    const std::filesystem::path file = File();
    if (WriteRunPosition(file, kept)) {
        return Saved::Yes;
    }
    // errno is read right after the failed write, before the removal call runs.
    saveError_ = std::error_code(errno, std::generic_category());
    RemoveStaleRunPosition(file);
    // Only the first failure since StartRun returns FailedFirst.
    return std::exchange(failureTold_, true) ? Saved::Failed : Saved::FailedFirst;
}
