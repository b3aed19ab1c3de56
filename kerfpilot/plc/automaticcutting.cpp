#include "kerfpilot/plc/automaticcutting.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/sceneconstants.h"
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
constexpr const char* kLabelRequestText = "清除标签请求 M14.1";
constexpr const char* kLabelsNotWrittenNotice = "标签打印失败，标签文件未能写入";
constexpr const char* kLabelsNotPrintedNotice = "标签打印失败，标签未能打印";

// Markers and outputs only this screen reads.
constexpr PlcMarker kSawStroke{8, 2};   // set during a saw stroke
constexpr PlcMarker kStrokeDone{8, 3};  // set after it
constexpr PlcMarker kTableHeld{24, 6};  // the table stack stays where it is
constexpr PlcMarker kBoardsOnTable{30, 4};
constexpr int kSawRunningOutput[] = {8, 0};
constexpr int kBladeDownOutput[] = {8, 3};
constexpr int kBladeUpOutput[] = {8, 4};
constexpr int kFanOutput[] = {9, 7};

constexpr int kCutCountsLeft = 556;  // VD556 + 4i: strokes left of main cut i
constexpr int kPushFeedOffset = 2076;
constexpr int kLiftStackOffset = 2128;

constexpr std::uint16_t kPlcReady = 0;  // VW10
constexpr std::uint16_t kPlcWantsGroup = 2;

constexpr double kTableStackStart = 0.21;
constexpr double kBladeDown = -0.01;
constexpr double kSameGripperPosition = 0.000001;

std::string Decimal(int value) {
    return std::to_string(value);
}

std::string OneDecimal(float value) {
    return PlcRealText(value, "%.1f");
}

// A position the PLC holds in mm, in the scene's metres; none when it is no length of a saw.
std::optional<double> Metres(float millimetres) {
    const auto checked = CheckedPlcReal(millimetres);
    return checked ? std::optional(*checked / 1000) : std::nullopt;
}

// Strokes the PLC has left of a cut; beyond this it holds no count the station sent.
constexpr int kMostStrokes = 1000000;

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

}  // namespace

AutomaticCutting::AutomaticCutting(CuttingDocument& document, CuttingScreenWindow& window)
    : document_(document), window_(window), ledger_([this] { return document_.ProgramFolder(); }) {
    progress_.BeginLoad();
    InitScenePositions(axes_);
}

void AutomaticCutting::Start() {
    ledger_.ReadInterrupted();
    SyncFirstInFirstCut();
    RefreshPlcMirror();
    TakeInterruptedRunsPattern();
    ShowDownloadState();
}

// The saw may still hold a group of the run an earlier start left, in whatever mode: its pattern
// is the screen's, opened where no pattern is, so that its labels and the next download need no
// detour through the plan.
void AutomaticCutting::TakeInterruptedRunsPattern() {
    const std::optional<RunPosition>& run = ledger_.Interrupted();
    if (!run) {
        return;
    }
    if (!document_.PatternOpen() && !document_.ReadPattern(run->Pattern)) {
        return;
    }
    if (SamePath(document_.PatternPath(), run->Pattern) &&
        document_.BuildCuttingJob(remnantFirst_)) {
        TakeDocumentPattern();
        cutDataChanged_ = 1;
    }
}

void AutomaticCutting::RetryOwedLabels() {
    const bool owed = ledger_.Owed() || ledger_.InterruptedGroupInPlc();
    if (!owed || labelRequestServed_ || !Linked()) {
        return;
    }
    CopyImage();
    if (Marker(address::kLabelRequest)) {
        RefreshPlcMirror();
    }
}

void AutomaticCutting::SyncFirstInFirstCut() {
    firstOutFirstCut_ = document_.FirstOutFirstCut();
    view_.FirstOutFirstCut = firstOutFirstCut_ != 0;
}

void AutomaticCutting::OnShown() {
    SyncFirstInFirstCut();
    RefreshPlcMirror();
    ShowDownloadState();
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

bool AutomaticCutting::Linked() const {
    return document_.Plc().Connected != 0;
}

std::string AutomaticCutting::Text(Message index, std::string_view builtIn) const {
    return window_.ScreenText(index, builtIn);
}

bool AutomaticCutting::Marker(PlcMarker marker) const {
    return (copy_.MB[marker.Byte] >> marker.Bit & 1) != 0;
}

bool AutomaticCutting::Output(int byte, int bit) const {
    return (copy_.QB[byte] >> bit & 1) != 0;
}

float AutomaticCutting::Real(int address) const {
    return copy_.VD[address / 4];
}

std::uint16_t AutomaticCutting::Word(int address) const {
    return copy_.VW[address / 2];
}

void AutomaticCutting::CopyImage() {
    std::lock_guard lock(document_.Plc().ImageLock);
    copy_ = document_.Image();
}

// The PLC holds a group it has not cut to its end: one not yet taken, or one under the saw
// (VW10 neither ready nor asking).
bool AutomaticCutting::PlcCutting() {
    CopyImage();
    const std::uint16_t handshake = Word(address::kDownloadHandshake);
    return Marker(address::kGroupReady) || (handshake != kPlcReady && handshake != kPlcWantsGroup);
}

// Taking the pattern ----------------------------------------------------------------------------

bool AutomaticCutting::LoadPatternForCutting() {
    if (!document_.PatternOpen()) {
        return false;
    }
    if (Marker(address::kAutomaticMode) || Marker(address::kAutomaticLock)) {
        window_.ShowMessage(Text(kAutomaticRefusalMessage, "自动工作方式，切割数据未改变！"),
                            Text(kTakePatternCaptionMessage, "加工图案"), MessageIcon::None);
        return false;
    }
    // A rebuild renumbers the groups: the download stops first, so that no request meanwhile
    // sends a group of the new job.
    if (document_.DownloadActive()) {
        document_.DownloadActive() = 0;
        view_.DownloadButton = Text(kTakePatternStopMessage, "下载数据");
    }
    const bool samePattern =
        SamePath(cutPatternPath_, document_.PatternPath()) && !DropForgottenRunPositions();
    const CuttingJob previous = document_.Job();
    if (!document_.BuildCuttingJob(remnantFirst_)) {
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

bool AutomaticCutting::DropForgottenRunPositions() {
    return ledger_.Forget(document_.TakeForgottenRunPositions(), document_.PatternPath());
}

void AutomaticCutting::TakeDocumentPattern() {
    openPatternWaits_ = false;
    ledger_.PatternTaken();
    CopyPatternForSimulation(document_.Pattern(), cutPattern_, document_.FirstOutFirstCut() != 0);
    cutPatternPath_ = document_.PatternPath();
    cutPatternLoaded_ = 1;
    // Nothing of the previous pattern's run stays on the screen.
    ShowSheetCounters();
    DisableSkip();
    ResetCutProgress();
    RefreshPlcMirror();
}

void AutomaticCutting::ResetCutProgress() {
    const CuttingJob& job = document_.Job();
    if (!job.ready) {
        return;
    }
    progress_.Reset();
    progress_.BeginLoad();
    progress_.SetBoardSizes(job.sheetLength, job.sheetWidth, job.thickness);
}

int AutomaticCutting::BuildCuttingGroups() {
    const int built = ::BuildCuttingGroups(SourceOf(cutPattern_), document_.Job(),
                                           CuttingScreenBuild(remnantFirst_ != 0));
    if (built) {
        cutDataChanged_ = 1;
    }
    return built;
}

// The download ---------------------------------------------------------------------------------

void AutomaticCutting::OnDownloadData() {
    if (!Linked()) {
        window_.ShowMessage(Text(kNoLinkMessage, "文档为空 或 与PLC通信故障！"), "",
                            MessageIcon::None);
        return;
    }
    // Only the next pattern of a continuation starts without the mode checks.
    if (continueWithRemaining_ == 0) {
        if (!Marker(address::kManualMode) || Marker(address::kAutomaticMode)) {
            window_.ShowMessage(Text(kNotManualMessage, "请切换到手动模式后继续！"), "",
                                MessageIcon::None);
            return;
        }
        if (Marker(address::kAutomaticLock)) {
            window_.ShowMessage(Text(kLockedMessage, "请切换到手动模式后继续！"), "",
                                MessageIcon::None);
            return;
        }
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
            window_.ShowMessage(kPlcCuttingText, Text(kNoGroupsCaptionMessage, "下载数据"),
                                MessageIcon::None);
            return;
        }
        if (openPatternWaits_) {
            LoadPatternForCutting();
        }
    }
    CuttingJob& job = document_.Job();
    if (!job.ready) {
        window_.ShowMessage(Text(kNoGroupsMessage, "无图案数据"),
                            Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::None);
        return;
    }
    if (job.remainingSheets <= 0) {
        window_.ShowMessage(kNoSheetsLeftText, Text(kNoGroupsCaptionMessage, "下载数据"),
                            MessageIcon::None);
        return;
    }
    if (continueWithRemaining_ == 0) {
        ledger_.GoOnFromKept(cutPatternPath_, job);
        if (!ResumeInterruptedRun()) {
            return;
        }
    }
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
    if (!window_.PrepareCutting(values)) {
        active = 0;
        view_.DownloadButton = Text(kStoppedMessage, "下载数据");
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
    ChooseRunPrinter();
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

void AutomaticCutting::StartDownload() {
    CuttingJob& job = document_.Job();
    view_.GroupCount = Decimal(job.groupCount);
    if (!WriteRunCounters()) {
        // The PLC would cut another run than the one shown: no download on those counters.
        document_.WriteLog(
            FailedWriteLogText(Text(kDownloadMessage, "下载数据"), Decimal(job.currentGroup)), 0);
        return;
    }
    RefreshAfterDownload();
    ResetCutProgress();
    labelFailureTold_ = false;
    SayPositionFailure(ledger_.StartRun(cutPatternPath_, job));
    // A run started inside a load prints that load's labels.
    document_.SetLoadSheets(CurrentLoadSheets(job));
    document_.DownloadActive() = 1;
    document_.Plc().FirstDownload();
    view_.DownloadButton = Text(kStopDownloadMessage, "停止下载");
    cutDataChanged_ = 0;
    document_.WriteLog(Text(kDownloadStartLogMessage, "开始下载数据:") + document_.PlanName() +
                           "_" + document_.PatternName(),
                       0);
}

// VW20, VW16, VW18, in this order, while the group is inactive.
bool AutomaticCutting::WriteRunCounters() {
    COPCClient& plc = document_.Plc();
    const CuttingJob& job = document_.Job();
    plc.SetGroupActive(false);
    const bool written =
        plc.WriteWord(kAnyWriter, kPlcWords, address::kContinuousGroups, job.continuousCount) &&
        plc.WriteWord(kAnyWriter, kPlcWords, address::kStartGroup, job.startGroup) &&
        plc.WriteWord(kAnyWriter, kPlcWords, address::kCurrentGroup, job.currentGroup);
    plc.SetGroupActive(true);
    return written;
}

void AutomaticCutting::StopDownload(Message buttonMessage) {
    document_.DownloadActive() = 0;
    view_.DownloadButton = Text(buttonMessage, "下载数据");
    DisableSkip();
}

void AutomaticCutting::DisableSkip() {
    skipAllowed_ = 0;
    view_.SkipEnabled = false;
}

// The pattern's sheets are all cut: the run ends, whatever follows.
void AutomaticCutting::EndRun(Message buttonMessage) {
    StopDownload(buttonMessage);
    window_.ShowWorkState(Text(kAllCutMessage, "全部数据加工完毕！"));
}

void AutomaticCutting::OnGroupSent(int group) {
    const CuttingJob& job = document_.Job();
    const bool firstOfLoad = job.currentGroup == job.startGroup;
    if (holdSendNotices_) {
        heldSendNotices_.push_back(
            [this, group, firstOfLoad] { ShowGroupSent(group, firstOfLoad); });
        return;
    }
    ShowGroupSent(group, firstOfLoad);
}

void AutomaticCutting::ShowGroupSent(int group, bool firstOfLoad) {
    progress_.BeginGroup(document_.Job(), group);
    if (firstOfLoad) {
        UpdateCounters();
        document_.SetLoadSheets(CurrentLoadSheets(document_.Job()));
    }
    // The file's format only where its conversions are the built-in's.
    constexpr std::string_view kBuiltIn = "当前正在加工第%3d块板！上板数量:%d";
    window_.ShowWorkState(FormatMessage(Text(kGroupSentMessage, kBuiltIn), kBuiltIn,
                                        {group + 1, progress_.boardsPerPush}));
    view_.SkipEnabled = true;
    skipAllowed_ = 1;
}

// The load's last group went to the PLC; its sheets stay uncut until the PLC reports it cut.
void AutomaticCutting::OnGroupWrap() {
    if (holdSendNotices_) {
        heldSendNotices_.push_back([this] { OnGroupWrap(); });
        return;
    }
    ledger_.SetLoadEndInPlc(true);
    const CuttingJob& job = document_.Job();
    if (job.remainingSheets <= job.sheetsPerLoad && !continueWithRemaining_) {
        DisableSkip();  // nothing could replace the pattern's last group
    }
}

// The saw has cut the group, or the operator skipped it: its labels print once. The run's position
// says first that the group is cut and its labels owed, so that a station killed at any moment
// neither cuts the group again nor repeats or loses its labels. False, the labels still owed and
// the failure shown, when they did not come out.
bool AutomaticCutting::PrintLabelsOfCutGroup(int group) {
    const bool again = ledger_.Owes(cutPatternPath_, group);
    if (!again) {
        ledger_.Owe(OwedLabelsPosition(group));
    }
    SaveRunPosition(*ledger_.Owed());
    if (!OwedLabelsOut(*ledger_.Owed(), again)) {
        const bool textFiles =
            document_.LabelPrintSettings().PrintMode == PrintSettings::kLabelTextFiles;
        if (!std::exchange(labelFailureTold_, true)) {
            document_.Status().Raise(StatusCause::LabelsOwed,
                                     textFiles ? kLabelsNotWrittenNotice : kLabelsNotPrintedNotice);
        }
        return false;
    }
    ledger_.LabelsOut();
    ClearLabelFault();
    return true;
}

void AutomaticCutting::ChooseRunPrinter() {
    const PrintSettings& settings = document_.LabelPrintSettings();
    const bool printer = settings.PrintMode != PrintSettings::kNoLabels &&
                         settings.PrintMode != PrintSettings::kLabelTextFiles;
    ledger_.SetRunPrinter(printer ? settings.PrinterName : std::string());
}

// Labels that come out end their failure: the next one is logged and shown again.
void AutomaticCutting::ClearLabelFault() {
    labelFailureTold_ = false;
    document_.Status().Clear(StatusCause::LabelsOwed);
}

// The owed labels out in the print mode the run has now. Owed from before (a failure, or an
// earlier start), they are not made again where their text file or the printer's queue shows
// them out already, and a mode without labels gives them up, which the log says.
bool AutomaticCutting::OwedLabelsOut(const RunPosition& owed, bool again) {
    const bool noLabels = document_.LabelPrintSettings().PrintMode == PrintSettings::kNoLabels;
    switch (RunLedger::HowToPay(owed, again, noLabels, LabelFileSize(owed.LastGroupCut))) {
        case RunLedger::Payment::Print:
        case RunLedger::Payment::PrintAgain:
            return PrintLoadLabels({owed.LabelJobTitle, again, owed.LabelPrinter}) != kLabelsNotOut;
        case RunLedger::Payment::GiveUp: {
            const PatternNames names = NamesFromPatternPath(cutPatternPath_);
            document_.WriteLog(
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

// The group cut, its labels not yet out; for label text files, the size their file has before,
// for the label printer, the title of their jobs and the queue they go to.
RunPosition AutomaticCutting::OwedLabelsPosition(int group) const {
    RunPosition position = PositionAfterCut(cutPatternPath_, document_.Job(), group);
    position.LabelsOwed = true;
    const PrintSettings& settings = document_.LabelPrintSettings();
    switch (settings.PrintMode) {
        case PrintSettings::kNoLabels:
            break;
        case PrintSettings::kLabelTextFiles:
            position.LabelFileSize = LabelFileSize(group);
            break;
        default:
            position.LabelJobTitle =
                LoadJobTitle(NamesFromPatternPath(cutPatternPath_).PatternName, group,
                             CurrentLoadSheets(document_.Job()), std::time(nullptr));
            position.LabelPrinter =
                ledger_.RunPrinter().empty() ? settings.PrinterName : ledger_.RunPrinter();
    }
    return position;
}

std::int64_t AutomaticCutting::LabelFileSize(int group) const {
    const PatternNames names = NamesFromPatternPath(cutPatternPath_);
    std::error_code error;
    const auto size = std::filesystem::file_size(
        LabelTextFilePath(document_.ProgramFolder(), names.PatternName, group), error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// The group's labels are out: the run's position moves on past it, and after the load's last
// group the load is counted off the pattern. True when no sheet is left.
bool AutomaticCutting::OnGroupCut(int group) {
    CuttingJob& job = document_.Job();
    RunLedger::Saved saved = RunLedger::Saved::Yes;
    if (!ledger_.GroupDone(cutPatternPath_, job, group, &saved)) {
        SayPositionFailure(saved);
        return false;
    }
    UpdateRemainingCount();
    ShowSheetCounters();
    SayPositionFailure(ledger_.NextLoad(cutPatternPath_, job));
    return job.remainingSheets == 0;
}

void AutomaticCutting::SaveRunPosition(const RunPosition& position) {
    SayPositionFailure(ledger_.Save(position));
}

// A position written again ends its failure; the operator learns once a run that a crash will
// not be resumed.
void AutomaticCutting::SayPositionFailure(RunLedger::Saved saved) {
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
bool AutomaticCutting::ResumeInterruptedRun() {
    DropForgottenRunPositions();
    CuttingJob& job = document_.Job();
    const std::optional<RunPosition> interrupted = ledger_.ResumeInterrupted(cutPatternPath_, job);
    if (!interrupted) {
        return true;
    }
    const RunPosition& run = *interrupted;
    ShowSheetCounters();
    const PatternNames names = NamesFromPatternPath(cutPatternPath_);
    const std::string text = InterruptedRunText(run, job, names.PlanName + "_" + names.PatternName);
    document_.WriteLog(text, 0);
    window_.ShowMessage(text, Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::Information);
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
bool AutomaticCutting::PayOwedLabels(const RunPosition& run) {
    ledger_.OweAsRun(run, OwedLabelsPosition(run.LastGroupCut));
    return PayKnownOwedLabels();
}

bool AutomaticCutting::PayKnownOwedLabels() {
    const RunPosition owed = *ledger_.Owed();
    const int group = owed.LastGroupCut;
    progress_.currentGroup = group;
    document_.SetLoadSheets(CurrentLoadSheets(document_.Job()));
    ledger_.KeepPositions();
    if (!PrintLabelsOfCutGroup(group)) {
        return false;
    }
    ledger_.OwedLabelsPaid(owed);
    OnGroupCut(group);
    return true;
}

// Labels still owed when a download starts come out first, in the print mode the operator just
// chose; a label request the PLC still holds for them is served with them. False when they did
// not come out, or when they were the pattern's last.
bool AutomaticCutting::PayLabelsStillOwed() {
    if (!ledger_.OwesFor(cutPatternPath_)) {
        return true;
    }
    if (!PayKnownOwedLabels()) {
        return false;
    }
    const bool labelRequest = Marker(address::kLabelRequest);
    ledger_.StillOwedPaid(labelRequest);
    if (labelRequest) {
        labelRequestServed_ = true;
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
void AutomaticCutting::UpdateRemainingCount() {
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

void AutomaticCutting::OnDownloadFinished() {
    if (document_.Plc().TakePlcLostRun()) {
        StopAfterPlcPowerCut();
        return;
    }
    EndRun(kDownloadMessage);
}

// The PLC came back from a power cut without its memory: the group it had in hand is gone. The
// run stops, the operator and the log are told which group was not finished, and the next
// download proposes it.
void AutomaticCutting::StopAfterPlcPowerCut() {
    continueWithRemaining_ = 0;
    StopDownload(kStoppedMessage);
    CuttingJob& job = document_.Job();
    ledger_.GoOnAfterPlcLostRun(cutPatternPath_, job, progress_.currentGroup);
    progress_.BeginGroup(job, job.currentGroup);  // what the PLC lost is not shown as cut
    const PatternNames names = NamesFromPatternPath(cutPatternPath_);
    const std::string text = text::FormatC(kPlcMemoryLostText, job.currentGroup + 1,
                                           (names.PlanName + "_" + names.PatternName).c_str());
    document_.WriteLog(text, 0);
    // No group is under the saw any more: the line no longer names the one sent last.
    window_.ShowWorkState(kPlcMemoryLostWorkState);
    window_.ShowMessage(text, Text(kNoGroupsCaptionMessage, "下载数据"), MessageIcon::None);
}

void AutomaticCutting::UpdateCounters() {
    CuttingJob& job = document_.Job();
    if (!document_.DownloadActive() && !job.ready) {
        return;
    }
    job.sheetsPerLoad = std::min(job.sheetsPerLoad, job.remainingSheets);
    progress_.boardsPerPush = job.sheetsPerLoad;
    ShowSheetCounters();
}

// The counters only: the load under the saw keeps its sheets for its labels.
void AutomaticCutting::ShowSheetCounters() {
    const CuttingJob& job = document_.Job();
    view_.SheetsTotal = Decimal(job.totalSheets);
    view_.SheetsThisLoad = Decimal(std::min(job.sheetsPerLoad, job.remainingSheets));
    view_.SheetsRemaining = Decimal(job.remainingSheets);
    view_.SheetsDone = Decimal(job.totalSheets - job.remainingSheets);
}

void AutomaticCutting::OnSkipGroup() {
    if (!skipAllowed_) {
        return;
    }
    DisableSkip();
    if (!document_.DownloadActive()) {
        return;
    }
    // Only a group the PLC holds uncut is skipped, as the PLC has it now: one it has just finished
    // prints its labels by its own request. A PLC that does not answer is not skipped.
    if (!document_.Plc().ReadAll() || !PlcCutting() || Marker(address::kLabelRequest) ||
        Marker(address::kSkipLock)) {
        return;
    }
    // A skipped group counts as cut; its labels print as the PLC's request would.
    const int skipped = progress_.currentGroup;
    if (ledger_.SheetsLeftAfterGroup(document_.Job()) == 0) {
        // The pattern's last group: the next pattern, if any, replaces it.
        if (PrintLabelsOfCutGroup(skipped)) {
            OnGroupCut(skipped);
            nextPatternState_ = kNextPatternIdle;
            window_.PostNextPattern();
        }
        return;
    }
    // Until the PLC has taken the group that replaces it, it still cuts the skipped one and will
    // ask for its labels itself.
    if (!SendGroupInPlaceOfSkipped()) {
        return;
    }
    PrintLabelsOfCutGroup(skipped);
    OnGroupCut(skipped);
    for (const auto& notice : std::exchange(heldSendNotices_, {})) {
        notice();
    }
}

// The next group, its notices held back; true when the PLC took it.
bool AutomaticCutting::SendGroupInPlaceOfSkipped() {
    holdSendNotices_ = true;
    const bool sent = document_.Plc().FirstDownload() != 0;
    holdSendNotices_ = false;
    if (!sent) {
        heldSendNotices_.clear();
    }
    return sent;
}

// The next pattern -----------------------------------------------------------------------------

void AutomaticCutting::OnNextPattern() {
    const std::string caption = Text(kContinuationCaptionMessage, "连续图案加工");
    // The list holds the patterns after the one the run began with; the plan's earlier ones
    // may have sheets left too.
    if (!document_.RemainingPatternsLeft() &&
        document_.ListPlanPatternsWithSheets(unreadablePatterns_) == 0) {
        AllPatternsDone();
        return;
    }
    if (!window_.AskYesNo(Text(kNextPatternQuestionMessage, "是否切换到下一图案？"), caption)) {
        continueWithRemaining_ = 0;
        EndRun(kStoppedMessage);
        OnManualMode();
        return;
    }
    // Opens the first listed pattern that reads and has sheets left; a modified open pattern is
    // written first, and when that fails the list stays as it was.
    std::filesystem::path unreadable;
    if (document_.OpenNextRemainingPattern(&unreadable) <= 0) {
        if (!unreadable.empty()) {
            unreadablePatterns_.push_back(unreadable);
            window_.ShowMessage(kUnreadablePatternText + unreadable.filename().string(), caption,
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
        if (document_.BuildCuttingJob(remnantFirst_)) {
            TakeDocumentPattern();
            OnDownloadData();
            return;
        }
    }
    cutPatternLoaded_ = 0;
    continueWithRemaining_ = 0;
    StopDownload(kStoppedMessage);
    window_.ShowMessage(Text(kNextPatternFailedMessage, "处理当前图案失败！"), caption,
                        MessageIcon::None);
    OnManualMode();
}

// No pattern of the plan that can be read has sheets left; the message only when none at all has.
void AutomaticCutting::AllPatternsDone() {
    continueWithRemaining_ = 0;
    EndRun(kStoppedMessage);
    if (unreadablePatterns_.empty()) {
        window_.ShowMessage(Text(kAllPatternsDoneMessage, "所有图案已加工完成！"),
                            Text(kContinuationCaptionMessage, "连续图案加工"),
                            MessageIcon::Information);
    }
    OnManualMode();
}

// Refreshes ------------------------------------------------------------------------------------

void AutomaticCutting::OnPlcUpdate() {
    Refresh(true);
    ShowFailedRunWrites();
}

void AutomaticCutting::RefreshPlcMirror() {
    Refresh(false);
}

void AutomaticCutting::Refresh(bool render) {
    if (!Linked()) {
        return;
    }
    RefreshAreas();
    UpdateScenePositions();
    ShowDownloadState();
    if (render) {
        window_.RenderScene();
    }
}

void AutomaticCutting::RefreshAreas() {
    ++refreshDepth_;
    RefreshMarkerBits();
    RefreshRealValues();
    RefreshOutputLeds();
    RefreshWordValues();
    --refreshDepth_;
}

void AutomaticCutting::ShowDownloadState() {
    // Another screen (F9) can stop the download.
    view_.DownloadButton = document_.DownloadActive() ? Text(kStopDownloadMessage, "停止下载")
                                                      : Text(kDownloadMessage, "下载数据");
}

void AutomaticCutting::RefreshMarkerBits() {
    CopyImage();
    remnantFirst_ = Marker(address::kRemnantFirst);
    pauseAfterFirstCut_ = Marker(address::kFirstCutPause);
    view_.ManualMode = Marker(address::kManualMode);
    view_.AutomaticMode = Marker(address::kAutomaticMode);
    if (view_.ManualMode) {
        view_.ModeBoxesEnabled = true;
    }
    if (view_.AutomaticMode) {
        view_.ModeBoxesEnabled = false;
    }
    view_.FenceSelected = Marker(address::kFenceSelection);
    ServeLabelRequest();
    view_.RemnantFirst = remnantFirst_ != 0;
    view_.PauseAfterFirstCut = pauseAfterFirstCut_ != 0;
    view_.FirstOutFirstCut = firstOutFirstCut_ != 0;
}

// The PLC asks for a group's labels once it has cut the group, a request it keeps until cleared.
// The clear's own update notice runs a nested refresh: it must not print again, whatever the
// image says by then.
void AutomaticCutting::ServeLabelRequest() {
    if (!Marker(address::kLabelRequest)) {
        labelRequestServed_ = false;
        return;
    }
    if (refreshDepth_ > 1 || labelRequestServed_) {
        return;
    }
    if (ledger_.InterruptedGroupInPlc()) {
        ServeInterruptedRunsRequest();
        return;
    }
    // The group under the saw is cut: nothing is left to skip until the next one is sent.
    DisableSkip();
    // Labels that could not be written stay owed: the request stays set, the PLC waits for them,
    // and every update tries again.
    if (!PrintLabelsOfCutGroup(progress_.currentGroup)) {
        return;
    }
    labelRequestServed_ = true;
    const bool patternCut = OnGroupCut(progress_.currentGroup);
    ClearLabelRequest();
    if (patternCut && document_.DownloadActive()) {
        OnLastGroupCut();
    }
}

// The PLC kept the request of the run an earlier start left: the saw cut the group that run had in
// it while no station was there. Served once that run's pattern is taken: the group's labels are
// paid as owed ones, once, and the download goes on past the group.
void AutomaticCutting::ServeInterruptedRunsRequest() {
    CuttingJob& job = document_.Job();
    if (!ledger_.InterruptedRequestToPay(cutPatternPath_, job)) {
        return;
    }
    if (!ledger_.Interrupted()->LabelsOwed) {
        ledger_.SetInterrupted(OwedLabelsPosition(job.currentGroup));
    }
    if (!PayOwedLabels(*ledger_.Interrupted())) {
        return;
    }
    labelRequestServed_ = true;
    ledger_.InterruptedRequestPaid();
    ClearLabelRequest();
}

void AutomaticCutting::ClearLabelRequest() {
    document_.Plc().ClearServedRequest(kCuttingScreenWriter, address::kLabelRequest.Byte,
                                       address::kLabelRequest.Bit);
    ShowFailedRunWrites();
}

// A run write the PLC did not take stalls the saw: the clear of a served label request, or the
// group the PLC asks for. Each is logged once and stays on the fault line until it goes through.
void AutomaticCutting::ShowFailedRunWrites() {
    const COPCClient& plc = document_.Plc();
    std::string failed;
    if (plc.PendingRequestClears().Contains(address::kLabelRequest.Byte,
                                            address::kLabelRequest.Bit)) {
        failed = FailedWriteLogText(kLabelRequestText, "0");
    } else if (plc.GroupSendFailed() && document_.DownloadActive()) {
        failed = FailedWriteLogText(Text(kDownloadMessage, "下载数据"),
                                    Decimal(document_.Job().currentGroup));
    }
    if (failed == failedRunWrite_) {
        return;
    }
    if (!failed.empty()) {
        document_.WriteLog(failed, 0);
        document_.Status().Raise(StatusCause::RunWrite, failed);
    } else {
        document_.Status().Clear(StatusCause::RunWrite);
    }
    failedRunWrite_ = failed;
}

// The single pattern's run ends. A continuing run takes the request as the PLC's one update of
// VW10 = 0 after the group, which a lost link or a missed poll may hide: its next request for a
// group hands over to the next pattern.
void AutomaticCutting::OnLastGroupCut() {
    if (!continueWithRemaining_) {
        OnDownloadFinished();
    } else {
        nextPatternState_ = kPlcIdleSeen;
    }
}

void AutomaticCutting::RefreshRealValues() {
    CopyImage();
    view_.GripperPosition = OneDecimal(Real(address::kClampPosition));
    view_.GripperTarget = OneDecimal(Real(address::kClampTarget));
    view_.SawPosition = OneDecimal(Real(address::kSawPosition));
    view_.FencePosition = OneDecimal(Real(address::kFencePosition));
    view_.SawSpeed = OneDecimal(Real(address::kSawCurrentSpeed));
    view_.SawSpeedSetting = OneDecimal(Real(address::kSawSpeed.Address));
}

void AutomaticCutting::RefreshOutputLeds() {
    CopyImage();
    view_.SawRunning = Output(kSawRunningOutput[0], kSawRunningOutput[1]);
    view_.FanRunning = Output(kFanOutput[0], kFanOutput[1]);
}

void AutomaticCutting::RefreshWordValues() {
    CopyImage();
    view_.CurrentGroup = PlcGroupText(Word(address::kCurrentGroup), document_.Job().groupCount);
    view_.StartGroup = PlcGroupText(Word(address::kStartGroup), document_.Job().groupCount);
    view_.ContinuousCount = Decimal(Word(address::kContinuousGroups));
    const CuttingJob& job = document_.Job();
    if (document_.DownloadActive() || job.ready) {
        view_.GroupCount = Decimal(job.groupCount);
    }
    const std::uint16_t handshake = Word(address::kDownloadHandshake);
    if (handshake == kPlcWantsGroup && nextPatternState_ == kPlcIdleSeen) {
        nextPatternState_ = kNextPatternIdle;
        window_.PostNextPattern();
    }
}

void AutomaticCutting::UpdateScenePositions() {
    const CuttingJob& job = document_.Job();
    const CuttingGroup* group = job.GroupAt(progress_.currentGroup);
    if (job.ready && document_.DownloadActive() && group != nullptr) {
        progress_.groupBoard = group->boardIndex;
        const int cuts = std::min(kPlcMainCuts, static_cast<int>(group->mainCuts.size()));
        ShowCutProgress(*group, cuts);
    }

    auto& target = axes_.Target;
    const auto& start = axes_.Start;
    if (const auto saw = Metres(Real(address::kSawPosition))) {
        target[SawCarriage] = *saw + start[SawCarriage];
    }
    if (const auto clamp = Metres(Real(address::kClampPosition))) {
        MoveGripper(*clamp);
    }
    if (Marker(kSawStroke)) {
        progress_.motion |= CutProgress::kSawReturning;
        progress_.cutDone = 1;
    }
    if (Marker(kStrokeDone)) {
        progress_.motion &= ~CutProgress::kSawReturning;
    }
    if (Output(kBladeDownOutput[0], kBladeDownOutput[1])) {
        target[SawBlade] = kBladeDown;
    }
    if (Output(kBladeUpOutput[0], kBladeUpOutput[1])) {
        target[SawBlade] = start[SawBlade];
    }
}

// The cut and stroke under the saw, from the strokes the PLC has left of the group's first cuts;
// a count the PLC cannot hold leaves the progress as it was.
void AutomaticCutting::ShowCutProgress(const CuttingGroup& group, int cuts) {
    int total = 0;
    int left = 0;
    for (int i = 0; i < cuts; ++i) {
        const auto strokesLeft = CheckedPlcCount(Real(kCutCountsLeft + 4 * i), kMostStrokes);
        if (!strokesLeft) {
            return;
        }
        total += group.mainCuts[i].Count;
        left += *strokesLeft;
    }
    const int done = total - left;
    int sum = 0;
    for (int i = 0; i < cuts; ++i) {
        sum += group.mainCuts[i].Count;
        if (done <= sum) {
            progress_.itemIndex = i;
            progress_.repeatIndex = group.mainCuts[i].Count - (sum - done) - 1;
            break;
        }
    }
    if (progress_.repeatIndex == -1) {
        progress_.itemIndex = -1;
    }
}

// The clamp carriage at the PLC's position, in metres from its start, and the boards on the
// table with it.
void AutomaticCutting::MoveGripper(double clampPosition) {
    auto& target = axes_.Target;
    const auto& start = axes_.Start;
    double gripper = start[Gripper] - clampPosition;
    if (std::fabs(gripper - start[Gripper]) < kSameGripperPosition) {
        gripper = start[Gripper] / 2;
    }
    if (!Marker(kBoardsOnTable)) {
        target[Gripper] = gripper;
        progress_.tableBoards = 0;
    } else {
        if (progress_.tableBoards == 0) {
            target[TableStack] = kTableStackStart;
            progress_.tableBoards = progress_.boardsPerPush;
            progress_.pushedBoards = 0;
        }
        if (gripper > target[Gripper]) {
            target[Gripper] = gripper;
            if (!Marker(kTableHeld)) {
                target[TableStack] = target[Gripper];
            }
        } else if (gripper < target[Gripper]) {
            target[Gripper] = gripper;
            target[TableStack] = std::min(target[TableStack], target[Gripper]);
        }
    }
}

// VD2076 and VD2128 have no item: the image holds 0 there, and the slots stay at their starts.
void AutomaticCutting::RefreshAfterDownload() {
    if (!Linked()) {
        return;
    }
    RefreshAreas();
    auto& target = axes_.Target;
    const auto& start = axes_.Start;
    if (const auto pushFeed = Metres(Real(kPushFeedOffset))) {
        target[PushFeed] = start[PushFeed] - *pushFeed;
    }
    if (const auto liftStack = Metres(Real(kLiftStackOffset))) {
        target[LiftStackY] = *liftStack + start[LiftStackY];
        target[PushedStack] = *liftStack + start[PushedStack];
    }
    if (const auto saw = Metres(Real(address::kSawPosition))) {
        target[SawCarriage] = *saw + start[SawCarriage];
    }
    progress_.motion = 0;
    window_.RenderScene();
}

int AutomaticCutting::PrintLoadLabels(const LabelJobs& jobs) {
    LoadLabelSource source{LabelScreen::Cutting,
                           document_.Job(),
                           progress_.currentGroup,
                           cutPattern_.Layers,
                           {},
                           {},
                           cutPattern_.PlannedCount,
                           cutPattern_.RemainingCount};
    const PatternNames names = NamesFromPatternPath(cutPatternPath_);
    source.PlanName = names.PlanName;
    source.PatternName = names.PatternName;
    // Labels still owed are tried again at every update: why they failed is logged once a run.
    return document_.PrintLoadLabels(source, !labelFailureTold_, jobs);
}

// Buttons --------------------------------------------------------------------------------------

bool AutomaticCutting::WriteMarker(int writerTag, PlcMarker marker, bool value) {
    return document_.Plc().WriteBit(writerTag, kPlcMarkers, marker.Byte, marker.Bit,
                                    value ? 1 : 0) != 0;
}

void AutomaticCutting::OnManualMode() {
    if (!Linked()) {
        return;
    }
    CopyImage();
    const ModeSwitch change =
        ManualModeSwitch(Marker(address::kManualMode), Marker(address::kAutomaticMode), false);
    if (change.Writes.empty()) {
        return;
    }
    for (const MarkerWrite& write : change.Writes) {
        WriteMarker(kManualControlWriter, write.Marker, write.Value != 0);
    }
    view_.ModeBoxesEnabled = true;
}

void AutomaticCutting::OnAutoMode() {
    if (!Linked()) {
        return;
    }
    CopyImage();
    if (AutomaticModeSwitch(Marker(address::kManualMode), Marker(address::kAutomaticMode))
            .Writes.empty()) {
        return;
    }
    if (cutDataChanged_) {
        const Answer answer = window_.AskYesNoCancel(
            Text(kDataChangedMessage, "当前切割数据已改变，是否重新下载数据？"),
            Text(kSystemCaptionMessage, "系统提示"));
        if (answer == Answer::Cancel) {
            return;
        }
        if (answer == Answer::Yes) {
            document_.DownloadActive() = 0;
            OnDownloadData();
        }
    }
    CopyImage();
    for (const MarkerWrite& write :
         AutomaticModeSwitch(Marker(address::kManualMode), Marker(address::kAutomaticMode))
             .Writes) {
        WriteMarker(kManualControlWriter, write.Marker, write.Value != 0);
    }
    view_.ModeBoxesEnabled = false;
}

void AutomaticCutting::OnSawStart() {
    if (!Linked()) {
        return;
    }
    CopyImage();
    const bool running = Marker(address::kSawStart);
    if (running) {
        WriteMarker(kCuttingScreenWriter, address::kSawStartHold, false);
        WriteMarker(kCuttingScreenWriter, address::kSawStart, false);
    } else {
        WriteMarker(kCuttingScreenWriter, address::kSawStart, true);
        WriteMarker(kCuttingScreenWriter, address::kSawStartHold, true);
    }
}

void AutomaticCutting::OnFenceSelect() {
    if (Linked()) {
        CopyImage();
        WriteMarker(kManualControlWriter, address::kFenceSelection,
                    !Marker(address::kFenceSelection));
    }
}

void AutomaticCutting::OnFanToggle() {
    if (Linked()) {
        CopyImage();
        WriteMarker(kManualControlWriter, address::kFan, !Marker(address::kFan));
    }
}

void AutomaticCutting::OnSawSpeed(const std::string& text) {
    double value = 0.0;
    if (Linked() && ParseDouble(text, value)) {
        document_.Plc().WriteValue(kCuttingScreenWriter, kPlcReals, address::kSawSpeed.Address,
                                   value);
    }
}

void AutomaticCutting::OnRemnantFirst(bool checked) {
    if (!Linked() || checked == (remnantFirst_ != 0)) {
        return;
    }
    // Rebuilding the job under a running download would renumber the groups the PLC asks for.
    if (document_.DownloadActive() ||
        !WriteMarker(kCuttingScreenWriter, address::kRemnantFirst, checked)) {
        view_.RemnantFirst = remnantFirst_ != 0;
        return;
    }
    remnantFirst_ = checked ? 1 : 0;
    view_.RemnantFirst = checked;
    cutPatternLoaded_ = BuildCuttingGroups();
    if (cutPatternLoaded_) {
        ResetCutProgress();
        window_.RenderScene();
    }
}

void AutomaticCutting::OnPauseAfterFirstCut(bool checked) {
    if (!Linked() || checked == (pauseAfterFirstCut_ != 0)) {
        return;
    }
    pauseAfterFirstCut_ = checked ? 1 : 0;
    view_.PauseAfterFirstCut = checked;
    WriteMarker(kCuttingScreenWriter, address::kFirstCutPause, checked);
}

void AutomaticCutting::OnFirstInFirstCut(bool checked) {
    if (!Linked() || checked == (firstOutFirstCut_ != 0)) {
        return;
    }
    firstOutFirstCut_ = checked ? 1 : 0;
    view_.FirstOutFirstCut = checked;
    document_.FirstOutFirstCut() = firstOutFirstCut_;
    if (LoadPatternForCutting()) {
        window_.RenderScene();
    }
}
