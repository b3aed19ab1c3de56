#pragma once
// The automatic cutting screen's work without its window: it takes the open pattern into the
// document's cutting job, starts and stops the download of the groups to the PLC, counts each
// load off the pattern once the saw has cut it, keeps the run's position in the program folder
// and goes on from it after a station that was cut off, follows the machine's positions into the
// scene's axis slots, prints the labels the PLC asks for, goes on with the plan's next pattern, and
// carries the machine buttons of the automatic mode. The window shows View() after every call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/cutting/cutprogress.h"
#include "kerfpilot/cutting/runledger.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/plc/cuttingdocument.h"
#include "kerfpilot/plc/plcimage.h"

// What the screen's controls show.
struct CuttingScreenView {
    std::string DownloadButton = "下载数据";  // 1078
    bool SkipEnabled = false;                 // 1080
    // LEDs: main saw 1223, fan 1154, fence selection 1333, manual 1233, automatic 1234.
    bool SawRunning = false;
    bool FanRunning = false;
    bool FenceSelected = false;
    bool ManualMode = false;
    bool AutomaticMode = false;
    // Positions and speeds: 1178, 1179, 1183, 1184, 1196 and the speed setting 1195.
    std::string GripperPosition = "0";
    std::string GripperTarget = "0";
    std::string SawPosition = "0";
    std::string FencePosition = "0";
    std::string SawSpeed = "0";
    std::string SawSpeedSetting = "0";
    // Group counters 1240 to 1243.
    std::string GroupCount = "0";
    std::string ContinuousCount = "0";
    std::string StartGroup = "0";
    std::string CurrentGroup = "0";
    // Sheet counters 1340 (total), 1341 (this load), 1342 (done), 1343 (remaining).
    std::string SheetsTotal = "0";
    std::string SheetsThisLoad = "0";
    std::string SheetsDone = "0";
    std::string SheetsRemaining = "0";
    // Check boxes 1371, 1372, 1373; 1371 and 1373 are enabled in manual mode only.
    bool RemnantFirst = false;
    bool PauseAfterFirstCut = false;
    bool FirstOutFirstCut = false;
    bool ModeBoxesEnabled = true;
};

// The next-pattern handshake: the label request for the pattern's last group counts its last
// load off and stands for the PLC's idle VW10 = 0; its next request for a group hands over.
enum NextPatternState : int {
    kNextPatternIdle = 0,
    kPlcIdleSeen = 2,
};

class AutomaticCutting {
public:
    // The F3.txt messages the controller shows.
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

    AutomaticCutting(CuttingDocument& document, CuttingScreenWindow& window);

    // The screen's start: the first-out-first-cut box from the document, the first refresh, and
    // the position of a run that an earlier start of the station left.
    void Start();
    // Labels the PLC waits for that did not come out are tried again; the window calls it every
    // few seconds, as the PLC may show no change meanwhile.
    void RetryOwedLabels();
    // The screen comes into view: the download's state (another screen may have stopped it)
    // and, in manual mode, the document's open pattern, as the simulation screen takes it at
    // every switch; while a download runs or the PLC still cuts, at the next download instead.
    void OnShown();

    // The open pattern into the document's job and the screen's copy; false when there is
    // none, the machine is in automatic mode, or no group could be built.
    bool LoadPatternForCutting();

    // Button 1078: starts a download through the prepare dialog, or stops the running one.
    void OnDownloadData();
    // The handshake's notices.
    void OnGroupSent(int group);
    void OnGroupWrap();
    void OnDownloadFinished();
    void OnNextPattern();
    // A PLC update, and the same refresh without drawing the scene.
    void OnPlcUpdate();
    void RefreshPlcMirror();

    void OnSkipGroup();
    void OnManualMode();
    void OnAutoMode();
    void OnSawStart();
    void OnFenceSelect();
    void OnFanToggle();
    // The carriage speed field's text after a keypad entry.
    void OnSawSpeed(const std::string& text);
    // The check boxes' new values.
    void OnRemnantFirst(bool checked);
    void OnPauseAfterFirstCut(bool checked);
    void OnFirstInFirstCut(bool checked);

    const CuttingScreenView& View() const { return view_; }
    const CutProgress& Progress() const { return progress_; }
    const AxisSlots& Axes() const { return axes_; }
    const PatternModel& CutPattern() const { return cutPattern_; }
    bool CutPatternLoaded() const { return cutPatternLoaded_ != 0; }
    const std::filesystem::path& CutPatternPath() const { return cutPatternPath_; }
    int ContinueWithRemaining() const { return continueWithRemaining_; }
    int NextPattern() const { return nextPatternState_; }
    bool CutDataChanged() const { return cutDataChanged_ != 0; }
    bool SkipAllowed() const { return skipAllowed_ != 0; }

private:
    void SyncFirstInFirstCut();
    bool Linked() const;
    std::string Text(Message index, std::string_view builtIn) const;
    bool Marker(PlcMarker marker) const;
    bool Output(int byte, int bit) const;
    float Real(int address) const;
    std::uint16_t Word(int address) const;
    void CopyImage();
    bool PlcCutting();

    void ResetCutProgress();
    int BuildCuttingGroups();
    void TakeDocumentPattern();
    void StartDownload();
    bool WriteRunCounters();
    void StopDownload(Message buttonMessage);
    void DisableSkip();
    void EndRun(Message buttonMessage);
    void AllPatternsDone();
    void UpdateCounters();
    void ShowSheetCounters();
    void UpdateRemainingCount();
    bool DropForgottenRunPositions();
    bool PrintLabelsOfCutGroup(int group);
    bool OwedLabelsOut(const RunPosition& owed, bool again);
    RunPosition OwedLabelsPosition(int group) const;
    std::int64_t LabelFileSize(int group) const;
    bool OnGroupCut(int group);
    bool SendGroupInPlaceOfSkipped();
    void ShowGroupSent(int group, bool firstOfLoad);
    void SaveRunPosition(const RunPosition& position);
    void SayPositionFailure(RunLedger::Saved saved);
    bool ResumeInterruptedRun();
    bool PayOwedLabels(const RunPosition& run);
    bool PayKnownOwedLabels();
    bool PayLabelsStillOwed();
    void TakeInterruptedRunsPattern();
    void ClearLabelFault();
    void ChooseRunPrinter();
    void StopAfterPlcPowerCut();

    void Refresh(bool render);
    void RefreshAreas();
    void RefreshMarkerBits();
    void ServeLabelRequest();
    void ServeInterruptedRunsRequest();
    void ClearLabelRequest();
    void ShowFailedRunWrites();
    void OnLastGroupCut();
    void RefreshRealValues();
    void RefreshOutputLeds();
    void RefreshWordValues();
    void UpdateScenePositions();
    void ShowCutProgress(const CuttingGroup& group, int cuts);
    void MoveGripper(double clampPosition);
    void RefreshAfterDownload();
    void ShowDownloadState();
    int PrintLoadLabels(const LabelJobs& jobs);
    bool WriteMarker(int writerTag, PlcMarker marker, bool value);

    CuttingDocument& document_;
    CuttingScreenWindow& window_;
    CuttingScreenView view_;
    CutProgress progress_;
    AxisSlots axes_;
    PlcImage copy_;  // the screen's copies of the image's areas
    PatternModel cutPattern_;
    std::int32_t cutPatternLoaded_ = 0;
    std::int32_t continueWithRemaining_ = 0;
    std::int32_t nextPatternState_ = kNextPatternIdle;
    std::filesystem::path cutPatternPath_;
    // The plan's patterns that could not be read during this continuation.
    std::vector<std::filesystem::path> unreadablePatterns_;
    std::int32_t cutDataChanged_ = 0;
    std::int32_t skipAllowed_ = 0;
    // While a skip sends the group that replaces the skipped one: the send's notices wait until
    // the skipped group is labelled and counted, as they make the new group the current one.
    bool holdSendNotices_ = false;
    std::vector<std::function<void()>> heldSendNotices_;
    // The operator was told in this run that its labels could not come out.
    bool labelFailureTold_ = false;
    // What the run has done and owes.
    RunLedger ledger_;
    // The document's open pattern was not taken while a download ran or the PLC still cut a
    // group of this one: the next download started by the operator takes it.
    bool openPatternWaits_ = false;
    std::int32_t remnantFirst_ = 0;
    std::int32_t pauseAfterFirstCut_ = 0;
    std::int32_t firstOutFirstCut_ = 0;
    // A label request is served once: latched from its print until M14.1 is seen clear; the
    // client writes its clear again until the PLC takes it.
    bool labelRequestServed_ = false;
    // The run write that failed, as logged and shown on the fault line; empty when none.
    std::string failedRunWrite_;
    int refreshDepth_ = 0;
};
