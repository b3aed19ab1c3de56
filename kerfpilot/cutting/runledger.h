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
#include <vector>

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
    // The PLC's label request kept from the earlier start, that run's pattern taken: true, the job
    // set on that run, when the request is for its cut group. Not one of the job's runs, the
    // request is the job's own.
    bool InterruptedRequestToPay(const std::filesystem::path& pattern, CuttingJob& job);
    // Its labels out: the earlier run is what the position file now says.
    void InterruptedRequestPaid();
    // The PLC's label request standing at this start is the one the earlier start served before
    // it stopped (no group went to the PLC since): its labels are out, only its clear is owed.
    bool InterruptedRequestServed() const {
        return InterruptedGroupInPlc() && interrupted_->ServedRequest >= 0;
    }
    // That request is cleared again; the positions saved name it until a group goes to the PLC.
    void ServedRequestStillStanding();
    void DropInterrupted() { interrupted_.reset(); }
    // The positions of patterns (or plan folders) whose cutting information was cleared are
    // proposed no more; true when they name the open pattern.
    bool Forget(const std::vector<std::filesystem::path>& forgotten,
                const std::filesystem::path& openPattern);
    // The earlier start's run set on the job when it is the pattern's: none when it is another
    // pattern's, dropped when it is not one of the job's runs.
    std::optional<RunPosition> ResumeInterrupted(const std::filesystem::path& pattern,
                                                 CuttingJob& job);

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
    // A PLC that lost its memory lost the group sent last with it: the job goes on with the first
    // group this start's kept position says the saw has not cut, not with the group after the one
    // sent.
    void GoOnFromKept(const std::filesystem::path& pattern, CuttingJob& job) const;
    // The same after a power cut; a run keeping no position goes on with the group under the saw.
    void GoOnAfterPlcLostRun(const std::filesystem::path& pattern, CuttingJob& job,
                             int groupUnderSaw) const;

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
    // The PLC's label request for the group is served: the positions saved from now on name it.
    void RequestServed(int group) { servedRequest_ = group; }
    // A group is handed to the PLC, which takes it only once it has taken the clear of the request
    // served: the position names that request no more.
    Saved GroupHandedOver();

    // The cut group whose labels did not come out yet, until they do.
    const std::optional<RunPosition>& Owed() const { return owed_; }
    bool Owes(const std::filesystem::path& pattern, int group) const;
    bool OwesFor(const std::filesystem::path& pattern) const;
    void Owe(RunPosition owed);
    // Owed as the run says; what it does not say of them (made in another print mode) as they
    // stand now.
    void OweAsRun(const RunPosition& run, const RunPosition& now);
    // The labels still owed at a download are out: the earlier start's run is done, and a label
    // request the PLC holds was theirs.
    void StillOwedPaid(bool plcAsksForLabels);
    // Owed labels paid: the PLC held the load's last group when they were of it.
    void OwedLabelsPaid(const RunPosition& owed);

    enum class Payment {
        Print,       // first made
        PrintAgain,  // made again, the queue's history saying which came out
        GiveUp,      // the run prints no labels now
        AlreadyOut,  // their text file grew since
    };
    // How labels owed are paid; labelFileSize is the size their text file has now, -1 when it
    // cannot be known.
    static Payment HowToPay(const RunPosition& owed, bool again, bool noLabels,
                            std::int64_t labelFileSize);
    void LabelsOut() { owed_.reset(); }

    // Written where this start keeps its run's positions, with the run's printer; a position that
    // cannot be written no longer says where the run stands, and goes.
    Saved Save(const RunPosition& position);

private:
    bool InterruptedOf(const std::filesystem::path& pattern) const;

    std::function<std::filesystem::path()> programFolder_;
    bool kept_ = false;
    bool failureTold_ = false;
    std::error_code saveError_;
    std::string runPrinter_;
    bool loadEndInPlc_ = false;
    std::optional<RunPosition> owed_;
    std::optional<RunPosition> interrupted_;
    std::optional<RunPosition> lastSaved_;
    int servedRequest_ = -1;
    bool interruptedGroupInPlc_ = false;
};
