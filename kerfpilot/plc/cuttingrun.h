#pragma once
// The cutting run, the station's and not a screen's: it takes the open pattern into the
// document's cutting job, starts and stops the download of the groups to the PLC, counts each
// load off the pattern once the saw has cut it, serves the PLC's label requests, keeps the run's
// position in the program folder and goes on from it after a station that was cut off, pays
// labels still owed, skips a group and goes on with the plan's next pattern. The link's notices
// and the operator's commands drive it; the document owns it, so it runs whatever screen is
// shown, and the automatic cutting screen only draws it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/cutting/cutprogress.h"
#include "kerfpilot/cutting/runledger.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/plc/cuttingdocument.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/plcimagecopy.h"
#include "kerfpilot/plc/plcnotify.h"
#include "kerfpilot/plc/runlabels.h"

// The next-pattern handshake: the label request for the pattern's last group counts its last
// load off and stands for the PLC's idle VW10 = 0; its next request for a group hands over.
enum NextPatternState : int {
    kNextPatternIdle = 0,
    kPlcIdleSeen = 2,
};

class CuttingRun {
public:
    // The F3.txt messages of the run.
    enum Message : int {
        kGroupSentMessage = 0,
        kDownloadMessage = 1,
        kAllCutMessage = 2,
        kNoLinkMessage = 3,
        kNotManualMessage = 4,
        kLockedMessage = 5,
        kStopDownloadMessage = 6,
        kDownloadStartLogMessage = 7,
        kNoGroupsMessage = 8,
        kNoGroupsCaptionMessage = 9,
        kStoppedMessage = 10,
        kDataChangedMessage = 15,
        kSystemCaptionMessage = 16,
        kAutomaticRefusalMessage = 17,
        kTakePatternCaptionMessage = 18,
        kTakePatternStopMessage = 19,
        kAllPatternsDoneMessage = 47,
        kContinuationCaptionMessage = 48,
        kNextPatternQuestionMessage = 49,
        kNextPatternFailedMessage = 50,
    };

    static constexpr std::chrono::seconds kOwedLabelsRetry = RunLabels::kRetry;

    explicit CuttingRun(CuttingDocument& document, CuttingRunOperator* who = nullptr);
    ~CuttingRun();
    CuttingRun(const CuttingRun&) = delete;
    CuttingRun& operator=(const CuttingRun&) = delete;

    // Who answers the run's questions; none: messages go unseen, questions are answered No and
    // the prepare dialog cancelled.
    void SetOperator(CuttingRunOperator* who) { operator_ = who; }
    // The time owed labels are retried by; the steady clock unless a test gives its own.
    void SetClock(RunLabels::Clock clock) { labels_.SetClock(std::move(clock)); }

    // The station's start, once the link has given its first update: the position of a run that
    // an earlier start left, and its pattern. Later calls do nothing.
    void Start();
    // The document's open pattern into the run when the machine is in manual mode and neither a
    // download nor the PLC still cuts; otherwise at the next download the operator starts.
    void TakeOpenPattern();
    // The open pattern into the document's job and the run's copy; false when there is none, the
    // machine is in automatic mode, or no group could be built.
    bool LoadPatternForCutting();
    // The groups built again on the run's pattern after the remnant-first marker changed; false
    // when none could be built.
    bool RebuildGroups(bool remnantFirst);
    // The first-out-first-cut setting changed: the open pattern is taken again in its order.
    bool SetFirstOutFirstCut(bool on);

    // The operator's commands: start or stop the download through the prepare dialog, skip the
    // group under the saw, go on with the next pattern (posted by the run itself).
    void OnDownloadData();
    void OnSkipGroup();
    void OnNextPattern();
    // The machine to manual mode, unless it is in it; then hears whether the PLC took it.
    void SwitchToManualMode(std::function<void(bool)> then = {});
    // Before the automatic mode: groups changed since the last download may go to the PLC first
    // (a new download with its dialog). False when the operator cancels.
    bool ConfirmChangedData();
    // The markers written one after the other, each once the PLC took the one before; then hears
    // whether all were taken.
    void WriteInTurn(int writerTag, std::vector<MarkerWrite> writes,
                     std::function<void(bool)> then = {});

    // The link's notices. A notice of the download handshake (group sent, wrap, finished) as the
    // link sends it; false for any other message, which the run leaves alone.
    bool OnHandshakeNotice(station::MessageId message, station::LParam param);
    void OnGroupSent(int group);
    void OnGroupWrap();
    void OnDownloadFinished();
    void OnPlcUpdate();
    // Every second: labels owed to a waiting PLC are tried again, as the PLC may show no change.
    void OnClockTick();

    // What the screen draws.
    CutProgress& Progress() { return progress_; }
    const CutProgress& Progress() const { return progress_; }
    const PatternModel& CutPattern() const { return cutPattern_; }
    bool CutPatternLoaded() const { return cutPatternLoaded_ != 0; }
    // A download was asked for whose counters the PLC has not yet taken.
    bool DownloadStarting() const { return countersPending_; }
    const std::filesystem::path& CutPatternPath() const { return cutPatternPath_; }
    // Another screen (F9) can stop the download.
    std::string DownloadButton() const;
    int ContinueWithRemaining() const { return continueWithRemaining_; }
    int NextPattern() const { return nextPatternState_; }
    bool CutDataChanged() const { return cutDataChanged_ != 0; }
    bool SkipAllowed() const { return skipAllowed_ != 0; }
    bool DownloadActive() const { return document_.DownloadActive() != 0; }
    // Counted up at every download start: the scene goes back to the machine's positions.
    int DownloadsStarted() const { return downloadsStarted_; }
    // The PLC lost its memory and the run stopped: the group it goes on with, which the PLC's
    // emptied counters do not show; none otherwise.
    std::optional<int> GroupToGoOn() const { return groupToGoOn_; }
    // The block of the group sent last is in the PLC image: until then the image's strokes left
    // are the previous block's.
    bool SentBlockInImage() const { return sentBlock_.empty(); }
    CuttingDocument& Document() { return document_; }

private:
    bool Linked() const;
    std::string Text(Message index, std::string_view builtIn) const;
    void Say(const std::string& text, const std::string& caption, MessageIcon icon);
    void ShowWorkState(const std::string& text);
    void PostNextPattern();
    bool Marker(PlcMarker marker);
    bool PlcCutting();

    void TakeInterruptedRunsPattern();
    bool DropForgottenRunPositions();
    void TakeDocumentPattern();
    void ResetCutProgress();
    bool DownloadRefused();
    void PrepareRun(CuttingJob& job);
    void StartDownload();
    void WriteRunCounters(std::function<void(bool)> then);
    void StopDownload(Message buttonMessage);
    void DisableSkip();
    void EndRun(Message buttonMessage);
    void AllPatternsDone();
    void UpdateCounters();
    void UpdateRemainingCount();
    void ShowGroupSent(int group, bool firstOfLoad);
    bool CountSkippedGroup();
    bool RequestOfSkippedGroup();
    void KeepSentCounts(int group);
    void NoteSentBlockInImage();

    bool OnGroupCut(int group);
    void SaveRunPosition(const RunPosition& position);
    void SayPositionFailure(RunLedger::Saved saved);
    bool ResumeInterruptedRun();
    bool PayOwedLabels(const RunPosition& run);
    bool PayKnownOwedLabels();
    bool PayLabelsStillOwed();
    void StopAfterPlcPowerCut();

    void ServeLabelRequest();
    void ServeInterruptedRunsRequest();
    void ClearServedInterruptedRequest();
    void ClearLabelRequest();
    void ShowFailedRunWrites();
    void ShowFailedWrite(const std::string& item, const std::string& failed);
    void OnLastGroupCut();
    void FollowNextPatternHandshake();
    // The write handed to the link, whose answer comes to then once, whether the link answers
    // inside the call or later, and never after the run has gone.
    void HandOver(const std::function<int(PlcWriteDone)>& write, std::function<void(bool)> then);

    CuttingDocument& document_;
    CuttingRunOperator* operator_ = nullptr;
    PlcImageCopy copy_;
    CutProgress progress_;
    PatternModel cutPattern_;
    std::int32_t cutPatternLoaded_ = 0;
    std::int32_t continueWithRemaining_ = 0;
    std::int32_t nextPatternState_ = kNextPatternIdle;
    std::filesystem::path cutPatternPath_;
    // The plan's patterns that could not be read during this continuation.
    std::vector<std::filesystem::path> unreadablePatterns_;
    std::int32_t cutDataChanged_ = 0;
    std::int32_t skipAllowed_ = 0;
    std::string downloadButton_ = "下载数据";  // while no download runs
    int downloadsStarted_ = 0;
    std::optional<int> groupToGoOn_;
    // The block of the group sent last until the image shows it.
    std::vector<PlcRealValue> sentBlock_;
    // The run's counters are on their way to the PLC: the download starts once they are taken.
    bool countersPending_ = false;
    // A skipped group waits to be counted as cut until the PLC has taken the group that
    // replaces it; until then the PLC still cuts it and may ask for its labels itself.
    std::optional<int> skippedGroup_;
    // The group under the saw replaced a skipped group, which was counted as cut when it was
    // sent: a label request that stands while the PLC still holds that group is the skipped one's.
    bool replacesSkippedGroup_ = false;
    // What the run has done and owes.
    RunLedger ledger_;
    RunLabels labels_;
    // The document's open pattern was not taken while a download ran or the PLC still cut a
    // group of this one: the next download started by the operator takes it.
    bool openPatternWaits_ = false;
    // The run writes that failed, by the item written, as logged and shown on the fault line.
    std::string failedLabelClear_;
    std::string failedGroupSend_;
    int updateDepth_ = 0;
    bool started_ = false;
    // Cut by the run's end: an answer of the link that comes later finds nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
