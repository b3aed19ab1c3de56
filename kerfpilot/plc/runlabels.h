#pragma once
// The labels of a cutting run: the PLC's label request served once, the labels of a cut group
// owed until they have come out (on the fault line meanwhile, tried again after a pause) and paid
// then, and the printer queue the run prints on. The run tells it which group the saw has cut;
// it says whether that group's labels are out.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/base/stationstatus.h"
#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/cutting/loadlabels.h"
#include "kerfpilot/cutting/runledger.h"
#include "kerfpilot/pattern/patternmodel.h"

// What the run's labels need of the station.
class RunLabelStation {
public:
    virtual ~RunLabelStation() = default;

    virtual CuttingJob& Job() = 0;
    // The station's program folder, which keeps the run's position and the label text files.
    virtual std::filesystem::path ProgramFolder() const = 0;
    virtual void WriteLog(const std::string& text, int code) = 0;
    // The station's status: the conditions the run raises and clears, what it is doing.
    virtual StationStatus& Status() = 0;
    // The print settings, with the label template's size.
    virtual PrintSettings& LabelPrintSettings() = 0;
    // The labels of the load the document holds, by its settings and template, in printer jobs
    // of that title; why they could not come out is logged when logFailures is set.
    virtual int PrintLoadLabels(const LoadLabelSource& source, bool logFailures,
                                const LabelJobs& jobs) = 0;
};

class RunLabels {
public:
    // Owed labels are tried again no sooner than this after an attempt that failed: a printer
    // that does not answer takes about 2 s to say so.
    static constexpr std::chrono::seconds kRetry{3};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Saves the run's position, saying a failure as the run does.
    using SavePosition = std::function<void(const RunPosition&)>;

    // The run's pattern, as its file and its copy, whose labels are printed.
    RunLabels(RunLabelStation& station, RunLedger& ledger, const std::filesystem::path& pattern,
              const PatternModel& patternCopy, SavePosition savePosition);

    // The time owed labels are retried by; the steady clock unless a test gives its own.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // The PLC's label request as the image shows it: true when it is to be served now; nested in
    // a refresh, served already, or within the pause after a failure, it waits. A request seen
    // clear may be served again once it comes back.
    bool RequestDue(bool requested, bool nested);
    // Served: latched until the PLC's request is seen clear.
    void RequestServed() { requestServed_ = true; }
    bool RequestWaiting() const { return !requestServed_; }

    // The saw has cut the group, or the operator skipped it: its labels come out once. The run's
    // position says first that the group is cut and its labels owed, so that a station killed at
    // any moment neither repeats nor loses them. False, the labels still owed and the failure on
    // the fault line, when they did not come out.
    bool PayCutGroup(int group);
    // Owed as the position of a run says (an earlier start's); what it does not say of them
    // (made in another print mode) as they stand now.
    void OweAsRun(const RunPosition& run);
    // The group cut, its labels not yet out, as the print mode now says they go out.
    RunPosition OwedPosition(int group) const;
    // Owed labels stand on the fault line (an earlier start left them).
    void ShowOwed();

    // A download starts: its failures are said anew.
    void RunStarted() { failureTold_ = false; }
    // The run an earlier start left goes on: the prepare dialog proposes its queue, once.
    void Resumed(const RunPosition& run) { proposedPrinter_ = run.LabelPrinter; }
    std::string TakeProposedPrinter() { return std::exchange(proposedPrinter_, {}); }
    // The print settings the operator confirmed: the queue the run's labels go to.
    void ChooseRunPrinter();

private:
    bool AttemptAllowed() const;
    void LearnLabelFileSize();
    bool OwedLabelsOut(const RunPosition& owed, bool again);
    std::int64_t LabelFileSize(int group) const;
    int PrintLoadLabels(int group, const LabelJobs& jobs);
    void ShowHeld(bool held);
    void ClearFault();

    RunLabelStation& station_;
    RunLedger& ledger_;
    const std::filesystem::path& pattern_;
    const PatternModel& patternCopy_;
    SavePosition savePosition_;
    Clock clock_;
    // A label request is served once: latched from its print until M14.1 is seen clear.
    bool requestServed_ = false;
    // The operator was told in this run that its labels could not come out.
    bool failureTold_ = false;
    // One label attempt at a time, and after a failure none before the retry time.
    bool printing_ = false;
    std::optional<std::chrono::steady_clock::time_point> failedAt_;
    // The queue of the run an earlier start left, proposed when that run goes on.
    std::string proposedPrinter_;
};
