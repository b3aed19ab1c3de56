#include "kerfpilot/cutting/runledger.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

}  // namespace

RunLedger::RunLedger(std::function<std::filesystem::path()> programFolder)
    : programFolder_(std::move(programFolder)) {}

void RunLedger::ReadInterrupted() {
    interrupted_ = ReadKeptRunPosition(File());
    interruptedGroupInPlc_ = interrupted_.has_value();
    runPrinter_ = interrupted_ ? interrupted_->LabelPrinter : std::string();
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
    return Save(PositionAfterCut(pattern, job, job.currentGroup - 1));
}

std::int32_t RunLedger::SheetsLeftAfterGroup(const CuttingJob& job) const {
    return loadEndInPlc_ ? std::max(0, job.remainingSheets - job.sheetsPerLoad)
                         : job.remainingSheets;
}

bool RunLedger::GroupDone(const std::filesystem::path& pattern, CuttingJob& job, int group,
                          Saved* saved) {
    const std::int32_t sheetsLeft = SheetsLeftAfterGroup(job);
    if (!std::exchange(loadEndInPlc_, false)) {
        *saved = Save(PositionAfterCut(pattern, job, group));
        return false;
    }
    job.remainingSheets = sheetsLeft;
    return true;
}

RunLedger::Saved RunLedger::NextLoad(const std::filesystem::path& pattern, const CuttingJob& job) {
    return Save(PositionAfterCut(pattern, job, job.startGroup - 1));
}

bool RunLedger::Owes(const std::filesystem::path& pattern, int group) const {
    return owed_ && owed_->LastGroupCut == group && SamePath(owed_->Pattern, pattern);
}

bool RunLedger::OwesFor(const std::filesystem::path& pattern) const {
    return owed_ && SamePath(owed_->Pattern, pattern);
}

void RunLedger::Owe(RunPosition owed) {
    owed.LabelsOwed = true;
    owed_ = std::move(owed);
}

RunLedger::Saved RunLedger::Save(const RunPosition& position) {
    if (!kept_) {
        return Saved::NotKept;
    }
    RunPosition kept = position;
    if (kept.LabelPrinter.empty()) {
        kept.LabelPrinter = runPrinter_;
    }
    const std::filesystem::path file = File();
    if (WriteRunPosition(file, kept)) {
        return Saved::Yes;
    }
    saveError_ = std::error_code(errno, std::generic_category());
    RemoveStaleRunPosition(file);
    return std::exchange(failureTold_, true) ? Saved::Failed : Saved::FailedFirst;
}
