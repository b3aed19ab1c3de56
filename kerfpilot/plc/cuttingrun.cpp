#include "kerfpilot/plc/cuttingrun.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/simulationpattern.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "platform/text/numbers.h"

namespace {

namespace address = plc_address;

constexpr const char* kUnreadablePatternText = "图案无法读取：";
constexpr const char* kPlcCuttingText = "锯机仍在加工当前组，请等待加工完毕后再下载数据！";
constexpr const char* kPositionNotKeptNotice = "加工位置无法保存，中断后不能续接";
constexpr const char* kPlcMemoryLostText =
    "PLC断电重启后数据已丢失，下载已停止：第%d组（%s）未加工完成。请切换到手动模式后重新下载数据，"
    "将从该组继续加工。";
constexpr const char* kPlcMemoryLostWorkState = "PLC断电重启后数据已丢失，下载已停止";
// The writes the run needs, as the log and the fault line name them, and the items they are kept
// by.
constexpr const char* kLabelRequestClearFailed = "写入PLC失败：清除标签打印请求";
constexpr const char* kLabelRequestItem = "M14.1";
constexpr const char* kGroupBlockItem = "M30.0";

constexpr std::uint16_t kPlcReady = 0;  // VW10
constexpr std::uint16_t kPlcWantsGroup = 2;

std::string Decimal(int value) {
    return std::to_string(value);
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

}  // namespace

CuttingRun::CuttingRun(CuttingDocument& document, CuttingRunOperator* who)
    : document_(document),
      operator_(who),
      ledger_([this] { return document_.ProgramFolder(); }),
      labels_(document_, ledger_, cutPatternPath_, cutPattern_,
              [this](const RunPosition& position) { SaveRunPosition(position); }) {
    progress_.BeginLoad();
    document_.Plc().OnGroupHandOver([this] { SayPositionFailure(ledger_.GroupHandedOver()); });
}

CuttingRun::~CuttingRun() {
    document_.Plc().OnGroupHandOver({});
    *alive_ = false;
}

void CuttingRun::Start() {
    if (std::exchange(started_, true)) {
        return;
    }
    ledger_.ReadInterrupted();
    if (ledger_.Interrupted() && ledger_.Interrupted()->LabelsOwed) {
        labels_.ShowOwed();
    }
    TakeInterruptedRunsPattern();
}

// The saw may still hold a group of the run an earlier start left, in whatever mode: its pattern
// is the screen's, opened where no pattern is, so that its labels and the next download need no
// detour through the plan.
void CuttingRun::TakeInterruptedRunsPattern() {
    const std::optional<RunPosition>& run = ledger_.Interrupted();
    if (!run) {
        return;
    }
    if (!document_.PatternOpen() && !document_.ReadPattern(run->Pattern)) {
        return;
    }
    if (SamePath(document_.PatternPath(), run->Pattern) &&
        document_.BuildCuttingJob(Marker(address::kRemnantFirst))) {
        TakeDocumentPattern();
        cutDataChanged_ = 1;
    }
}

bool CuttingRun::Linked() const {
    return document_.Plc().Connected != 0;
}

std::string CuttingRun::Text(Message index, std::string_view builtIn) const {
    return operator_ ? operator_->ScreenText(index, builtIn) : std::string(builtIn);
}

std::string CuttingRun::DownloadButton() const {
    return document_.DownloadActive() ? Text(kStopDownloadMessage, "停止下载") : downloadButton_;
}

void CuttingRun::Say(const std::string& text, const std::string& caption, MessageIcon icon) {
    if (operator_) {
        operator_->ShowMessage(text, caption, icon);
    }
}

void CuttingRun::ShowWorkState(const std::string& text) {
    if (operator_) {
        operator_->ShowWorkState(text);
    }
}

void CuttingRun::PostNextPattern() {
    if (operator_) {
        operator_->PostNextPattern();
    }
}

// As the PLC image shows it now.
bool CuttingRun::Marker(PlcMarker marker) {
    copy_.Take(document_.Plc(), document_.Image());
    return copy_.Marker(marker);
}

// The PLC holds a group it has not cut to its end: one not yet taken, or one under the saw
// (VW10 neither ready nor asking).
bool CuttingRun::PlcCutting() {
    copy_.Take(document_.Plc(), document_.Image());
    const std::uint16_t handshake = copy_.Word(address::kDownloadHandshake);
    return copy_.Marker(address::kGroupReady) ||
           (handshake != kPlcReady && handshake != kPlcWantsGroup);
}

void CuttingRun::TakeOpenPattern() {
    if (!document_.PatternOpen() || Marker(address::kAutomaticMode) ||
        Marker(address::kAutomaticLock)) {
        return;
    }
    // A running download keeps its pattern, and the group under the saw prints its labels from
    // the pattern it came from: the open pattern is then taken at the next download.
    openPatternWaits_ = document_.DownloadActive() || PlcCutting();
    if (!openPatternWaits_) {
        LoadPatternForCutting();
    }
}

bool CuttingRun::SetFirstOutFirstCut(bool on) {
    document_.FirstOutFirstCut() = on ? 1 : 0;
    return LoadPatternForCutting();
}

bool CuttingRun::RebuildGroups(bool remnantFirst) {
    cutPatternLoaded_ = ::BuildCuttingGroups(SourceOf(cutPattern_), document_.Job(),
                                             CuttingScreenBuild(remnantFirst));
    if (cutPatternLoaded_) {
        cutDataChanged_ = 1;
        ResetCutProgress();
    }
    return cutPatternLoaded_ != 0;
}

void CuttingRun::HandOver(const std::function<int(PlcWriteDone)>& write,
                          std::function<void(bool)> then) {
    auto answered = std::make_shared<bool>(false);
    const std::weak_ptr<bool> alive = alive_;
    auto done = [answered, alive, then](bool taken) {
        if (std::exchange(*answered, true) || alive.expired()) {
            return;
        }
        then(taken);
    };
    if (!write(done)) {
        done(false);  // never handed over: no answer comes
    }
}

// Taking the pattern ----------------------------------------------------------------------------

bool CuttingRun::LoadPatternForCutting() {
    if (!document_.PatternOpen()) {
        return false;
    }
    if (Marker(address::kAutomaticMode) || Marker(address::kAutomaticLock)) {
        Say(Text(kAutomaticRefusalMessage, "自动工作方式，切割数据未改变！"),
            Text(kTakePatternCaptionMessage, "加工图案"), MessageIcon::None);
        return false;
    }
    // A rebuild renumbers the groups: the download stops first, so that no request meanwhile
    // sends a group of the new job.
    if (document_.DownloadActive()) {
        document_.DownloadActive() = 0;
        downloadButton_ = Text(kTakePatternStopMessage, "下载数据");
    }
    const bool samePattern =
        SamePath(cutPatternPath_, document_.PatternPath()) && !DropForgottenRunPositions();
    const CuttingJob previous = document_.Job();
    if (!document_.BuildCuttingJob(Marker(address::kRemnantFirst))) {
        cutPatternLoaded_ = 0;
        return false;
    }
    // Taken again unchanged, the pattern goes on where its run stood, not from its first group.
    if (samePattern && SameGroupsForPlc(previous, document_.Job()) &&
        previous.remainingSheets == document_.Job().remainingSheets) {
        KeepRunPosition(previous, document_.Job());
    }
    TakeDocumentPattern();
    cutDataChanged_ = 1;
    return true;
}

bool CuttingRun::DropForgottenRunPositions() {
    return ledger_.Forget(document_.TakeForgottenRunPositions(), document_.PatternPath());
}

void CuttingRun::TakeDocumentPattern() {
    openPatternWaits_ = false;
    ledger_.PatternTaken();
    CopyPatternForSimulation(document_.Pattern(), cutPattern_, document_.FirstOutFirstCut() != 0);
    cutPatternPath_ = document_.PatternPath();
    cutPatternLoaded_ = 1;
    groupToGoOn_.reset();
    // Nothing of the previous pattern's run stays on the screen.
    DisableSkip();
    ResetCutProgress();
}

void CuttingRun::ResetCutProgress() {
    const CuttingJob& job = document_.Job();
    if (!job.ready) {
        return;
    }
    progress_.Reset();
    progress_.BeginLoad();
    progress_.SetBoardSizes(job.sheetLength, job.sheetWidth, job.thickness);
}

void CuttingRun::OnDownloadData() {
    if (countersPending_ || DownloadRefused()) {
        return;
    }
    std::int32_t& active = document_.DownloadActive();
    if (active) {
        continueWithRemaining_ = 0;
        StopDownload(kStoppedMessage);
        return;
    }
    if (continueWithRemaining_ == 0) {
        // A new group would replace the one under the saw: its strip and its labels were lost.
        if (PlcCutting()) {
            Say(kPlcCuttingText, Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::None);
            return;
        }
        if (openPatternWaits_) {
            LoadPatternForCutting();
        }
    }
    CuttingJob& job = document_.Job();
    if (!job.ready) {
        Say(Text(kNoGroupsMessage, "无图案数据"), Text(kNoGroupsCaptionMessage, "下载数据"),
            MessageIcon::None);
        return;
    }
    if (job.remainingSheets <= 0) {
        Say(kNoSheetsLeftText, Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::None);
        return;
    }
    if (continueWithRemaining_ == 0) {
        ledger_.GoOnFromKept(cutPatternPath_, job);
        if (!ResumeInterruptedRun()) {
            return;
        }
    }
    PrepareRun(job);
}

// No link, or a download the operator starts outside manual mode; only the next pattern of a
// continuation starts without the mode checks.
bool CuttingRun::DownloadRefused() {
    if (!Linked()) {
        Say(Text(kNoLinkMessage, "文档为空 或 与PLC通信故障！"), "", MessageIcon::None);
        return true;
    }
    if (continueWithRemaining_ != 0) {
        return false;
    }
    if (!Marker(address::kManualMode) || Marker(address::kAutomaticMode)) {
        // The operator's own change to manual mode is on its way: the download waits for its
        // answer (which the link bounds) rather than ask him for what he has done.
        const std::weak_ptr<bool> alive = alive_;
        const bool waits = document_.Plc().WhenMarkerWriteAnswered(
            address::kManualMode, true, [this, alive](bool taken) {
                if (alive.expired()) {
                    return;
                }
                if (taken) {
                    OnDownloadData();
                } else {
                    Say(Text(kNotManualMessage, "请切换到手动模式后继续！"), "", MessageIcon::None);
                }
            });
        if (!waits) {
            Say(Text(kNotManualMessage, "请切换到手动模式后继续！"), "", MessageIcon::None);
        }
        return true;
    }
    if (Marker(address::kAutomaticLock)) {
        Say(Text(kLockedMessage, "请切换到手动模式后继续！"), "", MessageIcon::None);
        return true;
    }
    return false;
}

// The prepare dialog; after OK the run's settings, labels still owed, and the download.
void CuttingRun::PrepareRun(CuttingJob& job) {
    PrepareCuttingValues values{job.groupCount,
                                job.currentGroup,
                                job.startGroup,
                                job.continuousCount,
                                job.totalSheets,
                                job.remainingSheets,
                                job.sheetsPerLoad,
                                document_.MostSheetsPerLoad(cutPattern_.Thickness),
                                document_.LabelPrintSettings(),
                                continueWithRemaining_};
    // A run that goes on proposes the queue it printed on, not the system's default.
    values.RunPrinter = labels_.TakeProposedPrinter();
    if (!operator_ || !operator_->PrepareCutting(values)) {
        StopDownload(kStoppedMessage);
        return;
    }
    if (continueWithRemaining_ == 0 && values.ContinueWithFollowing) {
        document_.ListRemainingPatterns();
        continueWithRemaining_ = 1;
        nextPatternState_ = kNextPatternIdle;
        unreadablePatterns_.clear();
    }
    document_.LabelPrintSettings() = values.Print;
    document_.SavePrintSettings();
    labels_.ChooseRunPrinter();
    if (!PayLabelsStillOwed()) {
        return;
    }
    job.groupCount = values.GroupCount;
    job.currentGroup = values.CurrentGroup;
    job.startGroup = values.StartGroup;
    job.continuousCount = values.ContinuousCount;
    job.sheetsPerLoad = values.SheetsPerLoad;
    UpdateCounters();
    if (job.GroupAt(job.currentGroup) != nullptr) {
        StartDownload();
    }
}

// The run's counters first; the download starts once the PLC has taken them. The groups are the
// download's from the operator's confirmation on: only a change after it, or counters the PLC did
// not take, leave them changed.
void CuttingRun::StartDownload() {
    countersPending_ = true;
    cutDataChanged_ = 0;
    WriteRunCounters([this](bool written) {
        countersPending_ = false;
        CuttingJob& job = document_.Job();
        if (!written) {
            cutDataChanged_ = 1;
            // The PLC would cut another run than the one shown: no download on those counters.
            document_.WriteLog(FailedWriteLogText(Text(kDownloadMessage, "下载数据"),
                                                  Decimal(job.currentGroup + 1)),
                               0);
            return;
        }
        ++downloadsStarted_;
        groupToGoOn_.reset();
        ResetCutProgress();
        labels_.RunStarted();
        SayPositionFailure(ledger_.StartRun(cutPatternPath_, job));
        // A run started inside a load prints that load's labels.
        document_.SetLoadSheets(CurrentLoadSheets(job));
        document_.DownloadActive() = 1;
        document_.WriteLog(Text(kDownloadStartLogMessage, "开始下载数据:") + document_.PlanName() +
                               "_" + document_.PatternName(),
                           0);
        document_.Plc().FirstDownload();
    });
}

// VW20, VW16, VW18, in this order, while the group is inactive; each after the one before was
// taken.
void CuttingRun::WriteRunCounters(std::function<void(bool)> then) {
    COPCClient& plc = document_.Plc();
    const CuttingJob& job = document_.Job();
    const std::array<std::pair<int, int>, 3> counters{{
        {address::kContinuousGroups, job.continuousCount},
        {address::kStartGroup, job.startGroup},
        {address::kCurrentGroup, job.currentGroup},
    }};
    plc.SetGroupActive(false);
    auto finish = [this, then](bool written) {
        document_.Plc().SetGroupActive(true);
        then(written);
    };
    // The step refers to itself weakly: the write waiting for its answer keeps the chain alive.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, counters, finish, self = std::weak_ptr(next)](std::size_t index) {
        if (index == counters.size()) {
            finish(true);
            return;
        }
        const int word = counters[index].first;
        const int value = counters[index].second;
        HandOver(
            [this, word, value](PlcWriteDone done) {
                return document_.Plc().WriteWord(kAnyWriter, kPlcWords, word, value,
                                                 std::move(done));
            },
            [finish, next = self.lock(), index](bool taken) {
                if (taken) {
                    (*next)(index + 1);
                } else {
                    finish(false);
                }
            });
    };
    (*next)(0);
}

void CuttingRun::StopDownload(Message buttonMessage) {
    document_.DownloadActive() = 0;
    downloadButton_ = Text(buttonMessage, "下载数据");
    skippedGroup_.reset();
    replacesSkippedGroup_ = false;
    DisableSkip();
}

void CuttingRun::DisableSkip() {
    skipAllowed_ = 0;
}

// The pattern's sheets are all cut: the run ends, whatever follows.
void CuttingRun::EndRun(Message buttonMessage) {
    StopDownload(buttonMessage);
    ShowWorkState(Text(kAllCutMessage, "全部数据加工完毕！"));
}

bool CuttingRun::OnHandshakeNotice(station::MessageId message, station::LParam param) {
    switch (message) {
        case plc_message::kGroupSent:
            OnGroupSent(static_cast<int>(param));
            return true;
        case plc_message::kGroupWrap:
            OnGroupWrap();
            return true;
        case plc_message::kDownloadFinished:
            OnDownloadFinished();
            return true;
        default:
            return false;
    }
}

void CuttingRun::OnGroupSent(int group) {
    const CuttingJob& job = document_.Job();
    const bool firstOfLoad = job.currentGroup == job.startGroup;
    // The PLC took the group that replaces a skipped one: the skipped group is cut.
    replacesSkippedGroup_ = CountSkippedGroup();
    ShowGroupSent(group, firstOfLoad);
}

void CuttingRun::ShowGroupSent(int group, bool firstOfLoad) {
    progress_.BeginGroup(document_.Job(), group);
    KeepSentCounts(group);
    if (firstOfLoad) {
        UpdateCounters();
        document_.SetLoadSheets(CurrentLoadSheets(document_.Job()));
    }
    // A group whose write was answered after the download stopped is no group of a run: the work
    // state stays the PLC's.
    if (!document_.DownloadActive()) {
        return;
    }
    // The file's format only where its conversions are the built-in's.
    constexpr std::string_view kBuiltIn = "当前正在加工第%3d块板！上板数量:%d";
    ShowWorkState(FormatMessage(Text(kGroupSentMessage, kBuiltIn), kBuiltIn,
                                {group + 1, progress_.boardsPerPush}));
    skipAllowed_ = 1;
}

// Until the image shows the block sent, what it holds is the previous group's.
void CuttingRun::KeepSentCounts(int group) {
    sentBlock_.clear();
    if (const CuttingGroup* sent = document_.Job().GroupAt(group)) {
        sentBlock_ = GroupPlcValues(*sent, document_.Job().kerf);
    }
}

// The block is in the image when every value but the strokes left is the one sent, and the
// strokes are not yet all done (no saw cuts a whole group between two updates).
void CuttingRun::NoteSentBlockInImage() {
    if (sentBlock_.empty()) {
        return;
    }
    copy_.Take(document_.Plc(), document_.Image());
    if (!HoldsGroupBlock(copy_.Areas, sentBlock_)) {
        return;
    }
    float strokesSent = 0.0f;
    float strokesLeft = 0.0f;
    for (const PlcRealValue& value : sentBlock_) {
        if (value.Address >= kStrokesLeftFirst) {
            strokesSent += value.Value;
            strokesLeft += copy_.Real(value.Address);
        }
    }
    if (strokesLeft > 0.0f || strokesSent == 0.0f) {
        sentBlock_.clear();
    }
}

// The load's last group went to the PLC; its sheets stay uncut until the PLC reports it cut.
void CuttingRun::OnGroupWrap() {
    ledger_.SetLoadEndInPlc(true);
    const CuttingJob& job = document_.Job();
    if (job.remainingSheets <= job.sheetsPerLoad && !continueWithRemaining_) {
        DisableSkip();  // nothing could replace the pattern's last group
    }
}

// The group's labels are out: the run's position moves on past it, and after the load's last
// group the load is counted off the pattern. True when no sheet is left.
bool CuttingRun::OnGroupCut(int group) {
    CuttingJob& job = document_.Job();
    RunLedger::Saved saved = RunLedger::Saved::Yes;
    if (!ledger_.GroupDone(cutPatternPath_, job, group, &saved)) {
        SayPositionFailure(saved);
        return false;
    }
    UpdateRemainingCount();
    SayPositionFailure(ledger_.NextLoad(cutPatternPath_, job));
    return job.remainingSheets == 0;
}

void CuttingRun::SaveRunPosition(const RunPosition& position) {
    SayPositionFailure(ledger_.Save(position));
}

// A position written again ends its failure; the operator learns once a run that a crash will
// not be resumed.
void CuttingRun::SayPositionFailure(RunLedger::Saved saved) {
    if (saved == RunLedger::Saved::Yes) {
        document_.Status().Clear(StatusCause::RunPosition);
    } else if (saved == RunLedger::Saved::FailedFirst) {
        document_.WriteLog(
            FileFailureLine("加工位置未能写入：", ledger_.File(), ledger_.SaveError()), 0);
        document_.Status().Raise(StatusCause::RunPosition, kPositionNotKeptNotice);
    }
}

// A run that an earlier start of the station left goes on with the first group the saw has not
// cut; the operator and the log are told where it stopped. Labels the saw's last cut group still
// owes are printed first in the run's own print mode, unless their text file or the printer's
// queue shows them out; when they do not come out, the prepare dialog may choose another mode for
// them. False when no sheet is left after them.
bool CuttingRun::ResumeInterruptedRun() {
    DropForgottenRunPositions();
    CuttingJob& job = document_.Job();
    const std::optional<RunPosition> interrupted = ledger_.ResumeInterrupted(cutPatternPath_, job);
    if (!interrupted) {
        return true;
    }
    const RunPosition& run = *interrupted;
    labels_.Resumed(run);
    const PatternNames names = NamesFromPatternPath(cutPatternPath_);
    const std::string text = InterruptedRunText(run, job, names.PlanName + "_" + names.PatternName);
    document_.WriteLog(text, 0);
    Say(text, Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::Information);
    if (run.LabelsOwed && !PayOwedLabels(run)) {
        return true;  // the prepare dialog may choose another print mode for them
    }
    ledger_.DropInterrupted();
    if (job.remainingSheets <= 0) {
        EndRun(kStoppedMessage);  // those labels were the pattern's last
        return false;
    }
    return true;
}

// The labels of the position's last cut group, then the position past it. What the position
// does not say of them (made in another print mode) is taken as they stand now.
bool CuttingRun::PayOwedLabels(const RunPosition& run) {
    labels_.OweAsRun(run);
    return PayKnownOwedLabels();
}

bool CuttingRun::PayKnownOwedLabels() {
    const RunPosition owed = *ledger_.Owed();
    const int group = owed.LastGroupCut;
    progress_.currentGroup = group;
    document_.SetLoadSheets(CurrentLoadSheets(document_.Job()));
    ledger_.KeepPositions();
    if (!labels_.PayCutGroup(group)) {
        return false;
    }
    ledger_.OwedLabelsPaid(owed);
    OnGroupCut(group);
    return true;
}

// Labels still owed when a download starts come out first, in the print mode the operator just
// chose; a label request the PLC still holds for them is served with them. False when they did
// not come out, or when they were the pattern's last.
bool CuttingRun::PayLabelsStillOwed() {
    if (!ledger_.OwesFor(cutPatternPath_)) {
        return true;
    }
    // Only the station clears the request: the one standing now is theirs.
    const bool labelRequest = Marker(address::kLabelRequest);
    if (labelRequest) {
        ledger_.RequestServed(ledger_.Owed()->LastGroupCut);
    }
    if (!PayKnownOwedLabels()) {
        return false;
    }
    ledger_.StillOwedPaid(labelRequest);
    if (labelRequest) {
        labels_.RequestServed();
        ClearLabelRequest();
    }
    if (document_.Job().remainingSheets <= 0) {
        EndRun(kStoppedMessage);
        return false;
    }
    return true;
}

// The open pattern is saved whole; where that fails (a full disk), the count still goes into its
// fixed place in the file, which needs no room.
void CuttingRun::UpdateRemainingCount() {
    const std::int32_t remaining = document_.Job().remainingSheets;
    bool written = false;
    std::error_code error;
    if (document_.PatternOpen() && SamePath(cutPatternPath_, document_.PatternPath())) {
        PatternModel& pattern = document_.Pattern();
        pattern.RemainingCount = remaining;
        pattern.Modified = 1;
        written = document_.WritePattern(&error) != 0;
    }
    if (!written) {
        std::error_code inPlace;
        written = WriteRemainingCount(cutPatternPath_, remaining, &inPlace);
        error = error ? error : inPlace;
    }
    if (!written) {
        const std::string what = "剩余数量未能写入图案文件：";
        document_.WriteLog(FileFailureLine(what, cutPatternPath_, error), 0);
    }
}

void CuttingRun::OnDownloadFinished() {
    if (document_.Plc().TakePlcLostRun()) {
        StopAfterPlcPowerCut();
        return;
    }
    EndRun(kDownloadMessage);
}

// The PLC came back from a power cut without its memory: the group it had in hand is gone. The
// run stops, the operator and the log are told which group was not finished, and the next
// download proposes it.
void CuttingRun::StopAfterPlcPowerCut() {
    continueWithRemaining_ = 0;
    StopDownload(kStoppedMessage);
    CuttingJob& job = document_.Job();
    ledger_.GoOnAfterPlcLostRun(cutPatternPath_, job, progress_.currentGroup);
    progress_.BeginGroup(job, job.currentGroup);  // what the PLC lost is not shown as cut
    const PatternNames names = NamesFromPatternPath(cutPatternPath_);
    const std::string text = text::FormatC(kPlcMemoryLostText, job.currentGroup + 1,
                                           (names.PlanName + "_" + names.PatternName).c_str());
    document_.WriteLog(text, 0);
    // No group is under the saw any more: the line no longer names the one sent last, and the
    // counters show the group the run goes on with, not the emptied PLC's.
    groupToGoOn_ = job.currentGroup;
    ShowWorkState(kPlcMemoryLostWorkState);
    Say(text, Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::None);
}

void CuttingRun::UpdateCounters() {
    CuttingJob& job = document_.Job();
    if (!document_.DownloadActive() && !job.ready) {
        return;
    }
    job.sheetsPerLoad = std::min(job.sheetsPerLoad, job.remainingSheets);
    progress_.boardsPerPush = job.sheetsPerLoad;
}

void CuttingRun::OnSkipGroup() {
    if (!skipAllowed_) {
        return;
    }
    DisableSkip();
    if (!document_.DownloadActive()) {
        return;
    }
    // Only a group the PLC holds uncut is skipped, as the PLC has it now: one it has just finished
    // prints its labels by its own request. A PLC that does not answer is not skipped.
    if (!document_.Plc().ReadAll() || !PlcCutting() ||
        (copy_.Marker(address::kLabelRequest) && !RequestOfSkippedGroup()) ||
        copy_.Marker(address::kSkipLock)) {
        return;
    }
    // A skipped group counts as cut; its labels print as the PLC's request would.
    const int skipped = progress_.currentGroup;
    if (ledger_.SheetsLeftAfterGroup(document_.Job()) == 0) {
        // The pattern's last group: the next pattern, if any, replaces it.
        if (labels_.PayCutGroup(skipped)) {
            OnGroupCut(skipped);
            nextPatternState_ = kNextPatternIdle;
            PostNextPattern();
        }
        return;
    }
    // Until the PLC has taken the group that replaces it, it still cuts the skipped one and will
    // ask for its labels itself: the skipped group is counted when the new one is in the PLC.
    skippedGroup_ = skipped;
    if (!document_.Plc().FirstDownload()) {
        skippedGroup_.reset();
    }
}

bool CuttingRun::CountSkippedGroup() {
    const auto skipped = std::exchange(skippedGroup_, std::nullopt);
    if (!skipped) {
        return false;
    }
    labels_.PayCutGroup(*skipped);
    OnGroupCut(*skipped);
    return true;
}

// The saw may cut the skipped group before the group replacing it arrives: the PLC then takes
// that one as its next and asks for the labels of the group it cut, a request it keeps while it
// cuts the new one. Those labels are out already; the request stands for the new group once the
// PLC has cut it (clearing it sooner could wipe that group's own request).
bool CuttingRun::RequestOfSkippedGroup() {
    return replacesSkippedGroup_ && PlcCutting();
}

void CuttingRun::OnNextPattern() {
    const std::string caption = Text(kContinuationCaptionMessage, "连续图案加工");
    // The list holds the patterns after the one the run began with; the plan's earlier ones
    // may have sheets left too.
    if (!document_.RemainingPatternsLeft() &&
        document_.ListPlanPatternsWithSheets(unreadablePatterns_) == 0) {
        AllPatternsDone();
        return;
    }
    // The pattern is cut: the line no longer names its last group while the question is open.
    ShowWorkState(Text(kAllCutMessage, "全部数据加工完毕！"));
    if (!operator_ ||
        !operator_->AskYesNo(Text(kNextPatternQuestionMessage, "是否切换到下一图案？"), caption)) {
        continueWithRemaining_ = 0;
        EndRun(kStoppedMessage);
        SwitchToManualMode();
        return;
    }
    // Opens the first listed pattern that reads and has sheets left; a modified open pattern is
    // written first, and when that fails the list stays as it was.
    std::filesystem::path unreadable;
    if (document_.OpenNextRemainingPattern(&unreadable) <= 0) {
        if (!unreadable.empty()) {
            unreadablePatterns_.push_back(unreadable);
            Say(kUnreadablePatternText + unreadable.filename().string(), caption,
                MessageIcon::None);
            OnNextPattern();
            return;
        }
        if (!document_.RemainingPatternsLeft() &&
            document_.ListPlanPatternsWithSheets(unreadablePatterns_) == 0) {
            AllPatternsDone();
            return;
        }
    } else {
        document_.DownloadActive() = 0;
        if (document_.BuildCuttingJob(Marker(address::kRemnantFirst))) {
            TakeDocumentPattern();
            OnDownloadData();
            return;
        }
    }
    cutPatternLoaded_ = 0;
    continueWithRemaining_ = 0;
    StopDownload(kStoppedMessage);
    Say(Text(kNextPatternFailedMessage, "处理当前图案失败！"), caption, MessageIcon::None);
    SwitchToManualMode();
}

// No pattern of the plan that can be read has sheets left; the message only when none at all has.
void CuttingRun::AllPatternsDone() {
    continueWithRemaining_ = 0;
    EndRun(kStoppedMessage);
    if (unreadablePatterns_.empty()) {
        Say(Text(kAllPatternsDoneMessage, "所有图案已加工完成！"),
            Text(kContinuationCaptionMessage, "连续图案加工"), MessageIcon::Information);
    }
    SwitchToManualMode();
}

void CuttingRun::SwitchToManualMode(std::function<void(bool)> then) {
    if (!Linked()) {
        return;
    }
    copy_.Take(document_.Plc(), document_.Image());
    const ModeSwitch change = ManualModeSwitch(copy_.Marker(address::kManualMode),
                                               copy_.Marker(address::kAutomaticMode), false);
    if (change.Writes.empty()) {
        if (then) {
            then(true);
        }
        return;
    }
    HandOver(
        [this, change](PlcWriteDone done) {
            return WriteModeSwitch(document_.Plc(), change,
                                   FailedWriteLogText(kManualModeText, "1"), std::move(done));
        },
        [then = std::move(then)](bool taken) {
            if (then) {
                then(taken);
            }
        });
}

bool CuttingRun::ConfirmChangedData() {
    if (!cutDataChanged_) {
        return true;
    }
    const Answer answer =
        operator_ ? operator_->AskYesNoCancel(
                        Text(kDataChangedMessage, "当前切割数据已改变，是否重新下载数据？"),
                        Text(kSystemCaptionMessage, "系统提示"))
                  : Answer::Cancel;
    if (answer == Answer::Cancel) {
        return false;
    }
    if (answer == Answer::Yes) {
        document_.DownloadActive() = 0;
        OnDownloadData();
    }
    return true;
}

void CuttingRun::WriteInTurn(int writerTag, std::vector<MarkerWrite> writes,
                             std::function<void(bool)> then) {
    if (writes.empty()) {
        if (then) {
            then(true);
        }
        return;
    }
    const MarkerWrite first = writes.front();
    writes.erase(writes.begin());
    HandOver(
        [this, writerTag, first](PlcWriteDone done) {
            return document_.Plc().WriteBit(writerTag, kPlcMarkers, first.Marker.Byte,
                                            first.Marker.Bit, first.Value != 0 ? 1 : 0,
                                            std::move(done));
        },
        [this, writerTag, rest = std::move(writes), then](bool taken) mutable {
            if (!taken) {
                if (then) {
                    then(false);
                }
                return;
            }
            WriteInTurn(writerTag, std::move(rest), std::move(then));
        });
}

// The link's notices --------------------------------------------------------------------------

void CuttingRun::OnPlcUpdate() {
    if (!Linked()) {
        return;
    }
    ++updateDepth_;
    if (document_.Plc().GroupSendFailed()) {
        skippedGroup_.reset();  // the skipped group stays under the saw
    }
    NoteSentBlockInImage();
    ServeLabelRequest();
    FollowNextPatternHandshake();
    ShowFailedRunWrites();
    --updateDepth_;
}

void CuttingRun::OnClockTick() {
    const bool owed = ledger_.Owed() || ledger_.InterruptedGroupInPlc();
    if (owed && labels_.RequestWaiting() && Linked() && Marker(address::kLabelRequest)) {
        OnPlcUpdate();
    }
}

void CuttingRun::FollowNextPatternHandshake() {
    const std::uint16_t handshake = copy_.Word(address::kDownloadHandshake);
    if (handshake == kPlcWantsGroup && nextPatternState_ == kPlcIdleSeen) {
        nextPatternState_ = kNextPatternIdle;
        PostNextPattern();
    }
}

// The PLC asks for a group's labels once it has cut the group, a request it keeps until cleared.
// The clear's own update notice runs a nested refresh: it must not print again, whatever the
// image says by then.
void CuttingRun::ServeLabelRequest() {
    if (!labels_.RequestDue(Marker(address::kLabelRequest), updateDepth_ > 1)) {
        return;
    }
    if (ledger_.InterruptedGroupInPlc()) {
        ServeInterruptedRunsRequest();
        return;
    }
    // While a skip's group is on its way the PLC may take it as its next and cut it before a
    // clear written now arrives, which would wipe that group's request: the request waits.
    if (document_.Plc().GroupSendUnderway() || RequestOfSkippedGroup()) {
        return;
    }
    // The group under the saw is cut: nothing is left to skip until the next one is sent.
    DisableSkip();
    // Labels that could not be written stay owed: the request stays set, the PLC waits for them,
    // and they are tried again after the retry time.
    ledger_.RequestServed(progress_.currentGroup);
    if (!labels_.PayCutGroup(progress_.currentGroup)) {
        return;
    }
    labels_.RequestServed();
    replacesSkippedGroup_ = false;
    const bool patternCut = OnGroupCut(progress_.currentGroup);
    ClearLabelRequest();
    if (patternCut && document_.DownloadActive()) {
        OnLastGroupCut();
    }
}

// The PLC kept the request of the run an earlier start left: the saw cut the group that run had in
// it while no station was there. Served once that run's pattern is taken: the group's labels are
// paid as owed ones, once, and the download goes on past the group.
void CuttingRun::ServeInterruptedRunsRequest() {
    if (ledger_.InterruptedRequestServed()) {
        ClearServedInterruptedRequest();
        return;
    }
    CuttingJob& job = document_.Job();
    if (!ledger_.InterruptedRequestToPay(cutPatternPath_, job)) {
        return;
    }
    if (!ledger_.Interrupted()->LabelsOwed) {
        ledger_.SetInterrupted(labels_.OwedPosition(job.currentGroup));
    }
    ledger_.RequestServed(ledger_.Interrupted()->LastGroupCut);
    if (!PayOwedLabels(*ledger_.Interrupted())) {
        return;
    }
    labels_.RequestServed();
    ledger_.InterruptedRequestPaid();
    ClearLabelRequest();
}

// The earlier start served the request and died before the PLC took its clear: the labels are
// out and the group is counted, so only the clear goes.
void CuttingRun::ClearServedInterruptedRequest() {
    labels_.RequestServed();
    ledger_.ServedRequestStillStanding();
    ClearLabelRequest();
}

void CuttingRun::ClearLabelRequest() {
    HandOver(
        [this](PlcWriteDone done) {
            return document_.Plc().ClearServedRequest(kCuttingScreenWriter,
                                                      address::kLabelRequest.Byte,
                                                      address::kLabelRequest.Bit, std::move(done));
        },
        [this](bool) { ShowFailedRunWrites(); });
}

// A run write the PLC did not take stalls the saw: the clear of a served label request, or the
// group the PLC asks for. Each is kept by the item written: logged once, it stays on the fault
// line until that write goes through, whatever the other does.
void CuttingRun::ShowFailedRunWrites() {
    const COPCClient& plc = document_.Plc();
    const bool clearFailed = plc.PendingRequestClears().Contains(address::kLabelRequest.Byte,
                                                                 address::kLabelRequest.Bit);
    ShowFailedWrite(kLabelRequestItem, clearFailed ? kLabelRequestClearFailed : "");
    const bool sendFailed = plc.GroupSendFailed() && document_.DownloadActive();
    ShowFailedWrite(kGroupBlockItem,
                    sendFailed ? FailedWriteLogText(Text(kDownloadMessage, "下载数据"),
                                                    Decimal(document_.Job().currentGroup + 1))
                               : std::string());
}

void CuttingRun::ShowFailedWrite(const std::string& item, const std::string& failed) {
    std::string& shown = item == kLabelRequestItem ? failedLabelClear_ : failedGroupSend_;
    if (failed == shown) {
        return;
    }
    const StatusKey key{StatusCause::RunWrite, item};
    if (!failed.empty()) {
        document_.WriteLog(failed, 0);
        document_.Status().Raise(key, failed);
    } else {
        document_.Status().Clear(key);
    }
    shown = failed;
}

// The single pattern's run ends. A continuing run takes the request as the PLC's one update of
// VW10 = 0 after the group, which a lost link or a missed poll may hide: its next request for a
// group hands over to the next pattern.
void CuttingRun::OnLastGroupCut() {
    if (!continueWithRemaining_) {
        OnDownloadFinished();
    } else {
        nextPatternState_ = kPlcIdleSeen;
    }
}
