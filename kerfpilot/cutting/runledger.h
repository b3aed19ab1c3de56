#pragma once
// What a cutting run has done and owes, kept in the program folder as the saw goes: where the run
// stands, the labels of a cut group still owed with their print mode's trace and their printer,
// whether the PLC holds the load's last group, and the run an earlier start of the station left.
// The screen tells it what the PLC showed; it says what that leaves of the job and the labels.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/cutting/runposition.h"

class RunLedger {
public:
    enum class Saved {
        Yes,
        NotKept,      // this start keeps no position of its run yet
        Failed,       // not written, the stale file gone; said before in this run
        FailedFirst,  // the same, the first time in this run: the operator must learn it
    };

    // The program folder as it is when the ledger writes: set once the station has found it.
    explicit RunLedger(std::function<std::filesystem::path()> programFolder);

    std::filesystem::path File() const { return RunPositionPath(programFolder_()); }
    // Why the last save failed.
    std::error_code SaveError() const { return saveError_; }

    // The station's start: the run an earlier start left, whose group the PLC may still hold.
    void ReadInterrupted();
    const std::optional<RunPosition>& Interrupted() const { return interrupted_; }
    bool InterruptedGroupInPlc() const { return interrupted_ && interruptedGroupInPlc_; }
    void SetInterrupted(std::optional<RunPosition> run) { interrupted_ = std::move(run); }
    void InterruptedGroupServed() { interruptedGroupInPlc_ = false; }
    void DropInterrupted() { interrupted_.reset(); }

    // The queue the run's labels go to; empty where the run named none.
    const std::string& RunPrinter() const { return runPrinter_; }
    void SetRunPrinter(std::string printer) { runPrinter_ = std::move(printer); }

    // Another pattern taken: its run keeps no position until it starts.
    void PatternTaken();
    // A download starts at the job's current group: positions are kept from here on, and the
    // failures of the run said anew.
    Saved StartRun(const std::filesystem::path& pattern, const CuttingJob& job);
    // Positions kept from here on, the run going on (labels an earlier start owed).
    void KeepPositions() { kept_ = true; }
    bool KeepsPositions() const { return kept_; }

    // The load's last group went to the PLC; set again as a position says after a restart.
    void SetLoadEndInPlc(bool inPlc) { loadEndInPlc_ = inPlc; }
    // The pattern's sheets once the PLC's current group is cut: fewer by a load after its last.
    std::int32_t SheetsLeftAfterGroup(const CuttingJob& job) const;
    // The group's labels are out. Inside a load the position moves on past it (saved says how);
    // after the load's last group the load is counted off the job and true returned: the pattern
    // keeps its new count first, then NextLoad.
    bool GroupDone(const std::filesystem::path& pattern, CuttingJob& job, int group, Saved* saved);
    // The position at the next load, none of it cut.
    Saved NextLoad(const std::filesystem::path& pattern, const CuttingJob& job);

    // The cut group whose labels did not come out yet, until they do.
    const std::optional<RunPosition>& Owed() const { return owed_; }
    bool Owes(const std::filesystem::path& pattern, int group) const;
    bool OwesFor(const std::filesystem::path& pattern) const;
    void Owe(RunPosition owed);
    void LabelsOut() { owed_.reset(); }

    // Written where this start keeps its run's positions, with the run's printer; a position that
    // cannot be written no longer says where the run stands, and goes.
    Saved Save(const RunPosition& position);

private:
    std::function<std::filesystem::path()> programFolder_;
    bool kept_ = false;
    bool failureTold_ = false;
    std::error_code saveError_;
    std::string runPrinter_;
    bool loadEndInPlc_ = false;
    std::optional<RunPosition> owed_;
    std::optional<RunPosition> interrupted_;
    bool interruptedGroupInPlc_ = false;
};
