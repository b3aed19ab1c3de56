/*
 * Holds the station's state: the open pattern, the cutting job, the PLC client and image, the
 * status conditions and the event log. A new document finds the program folder, starts the run log
 * once, creates the work folders and reads the site files. Each log line goes to the in-memory
 * list, the listener and the log file. Raised and cleared conditions call back into
 * ConditionRaised and ConditionCleared, which log them and tell the listener.
 * ListPlanPatternsWithSheets, ListRemainingPatterns and OpenNextRemainingPattern build and use up
 * a plan's pattern list. Parameter list sends are matched to a connection by the link-loss count
 * taken when each is sent.
 */
#include "kerfpilot/shell/kerfpilotdoc.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/eventlog.h"
#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/base/refusedfiles.h"
#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/cutting/cuttingcsv.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/runposition.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/pattern/textpatternfile.h"
#include "kerfpilot/plc/cuttingrun.h"
#include "kerfpilot/plc/machinecontrols.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/plc/systemparameters.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "platform/text/strings.h"

namespace {

std::vector<std::string> ReadTextList(const std::filesystem::path& path) {
    // A file that cannot be read gives an empty list, so the texts are simply absent.
    return ReadNonEmptyLines(path).value_or(std::vector<std::string>{});
}

// Paths compare trimmed and without letter case, as the plan folders always have; the stored
// paths themselves keep their case.
std::string ComparablePath(const std::filesystem::path& path) {
    // Normalised, trimmed and upper-cased, so " c:\NCData\a\p1.dat" and "C:\NCDATA\A\P1.DAT"
    // compare equal.
    return text::UpperAscii(text::Trim(path.lexically_normal().string()));
}

bool IsDrawableSize(double value) {
    // Rejects NaN, infinities, zero and negatives.
    return std::isfinite(value) && value > 0.0;
}

}  // namespace

// Members are built in declaration order, and run_ is made from forCutting_, so forCutting_ must
// be declared before run_.
CKerfpilotDoc::CKerfpilotDoc(DefaultSettings& defaults)
    : Pattern(defaults),
      Job(defaults.BladeThickness),
      defaults_(defaults),
      forCutting_(std::make_unique<DocumentForCutting>(*this)),
      run_(std::make_unique<CuttingRun>(*forCutting_)) {
    Status.SetListener(this);
}

CKerfpilotDoc::~CKerfpilotDoc() {
    // Stops the refused-files callback, which captures this, before the document is gone.
    StopListeningToRefusedSiteFiles(this);
}

bool CKerfpilotDoc::OnNewDocument() {
    AppFolder = ::AppFolder();
    NCDataRoot = AppFolder / "NCData";
    // The run log starts only once, so another new document keeps the same start time and log
    // path.
    if (LogPath.empty()) {
        StartRunLog();
    }
    CreateWorkFolders();
    // The closed undo store is reported at most once a run.
    if (!Pattern.UndoOpen && !undoStoreReported_) {
        ReportClosedUndoStore();
    }
    ReadSettingsFiles();
    return true;
}

// A fresh program folder has no plan folder yet, where the plan tree creates its plans, nor the
// settings folder, where closing writes the cut order.
void CKerfpilotDoc::CreateWorkFolders() {
    std::error_code error;
    // The error_code overload reports a failure without throwing; a folder that already exists is
    // no error.
    std::filesystem::create_directories(NCDataRoot, error);
    if (error) {
        WriteLog("计划文件夹无法建立：" + NCDataRoot.string() + "（" + FileErrorText(error) + "）",
                 1);
    }
    // A failure here shows when closing names the file it could not save.
    std::filesystem::create_directories(AppFolder / "ini", error);
}

void CKerfpilotDoc::StartRunLog() {
    StartTime = std::time(nullptr);
    // The file name is made from the start time taken just above.
    LogPath = AppFolder / "log" / LogFileName(StartTime);
    WriteLog(StartupLogText(), 0);
    // Site files refused before now (the limits) are named first, the later ones as they come.
    ListenToRefusedSiteFiles(this, [this](const std::string& line) { WriteLog(line, 0); });
}

void CKerfpilotDoc::ReadSettingsFiles() {
    ErrorTexts = ReadTextList(AppFolder / "errortext.txt");
    WorkStateTexts = ReadTextList(AppFolder / "infotext1992.txt");
    StateTexts1994 = ReadTextList(AppFolder / "infotext1994.txt");
    PrintSettings.Load(PrintSettingsPath());
    // Only the first non-empty line of printlogo.txt is used; without one the logo is empty.
    const auto logo = ReadTextList(AppFolder / "printlogo.txt");
    PrintLogo = logo.empty() ? std::string() : logo.front();
    // The template and printer codes are reset first, so every read starts empty; a damaged
    // template is logged and startup goes on.
    LabelTemplate = LabelTemplateHolder();
    PrinterCodes.clear();
    if (!LabelTemplate.Read(AppFolder / "printtmpl.ini", PrinterCodes)) {
        WriteLog(kDamagedTemplateText, 0);
    }
    // The file is optional: without a readable value FirstOutFirstCut keeps what it had.
    if (const auto value = ReadInt32File(AppFolder / "ini" / "cutdirect.dat")) {
        FirstOutFirstCut = *value;
    }
}

// Returns each file that could not be saved so the caller can name it; both saves are tried before
// the PLC is disconnected.
std::vector<std::filesystem::path> CKerfpilotDoc::OnCloseDocument() {
    std::vector<std::filesystem::path> unsaved;
    if (!SavePrintSettings()) {
        unsaved.push_back(PrintSettingsPath());
    }
    const auto cutDirect = AppFolder / "ini" / "cutdirect.dat";
    if (!WriteInt32File(cutDirect, FirstOutFirstCut)) {
        unsaved.push_back(cutDirect);
    }
    if (Plc.Connected) {
        Plc.Disconnect();
    }
    return unsaved;
}

std::filesystem::path CKerfpilotDoc::PrintSettingsPath() const {
    return AppFolder / "printinfo.ini";
}

bool CKerfpilotDoc::SavePrintSettings() const {
    return PrintSettings.Save(PrintSettingsPath());
}

// The line is kept and shown even when the file append fails; that failure is reported once a run.
// Always returns 0.
int CKerfpilotDoc::WriteLog(const std::string& text, int code) {
    const auto line = FormatLogLine(std::time(nullptr), code, text);
    LogLines.push_back(line);
    if (listener_) {
        listener_->ShowLogLine(line);
    }
    if (!AppendLogLine(LogPath, line) && !logFailureReported_) {
        ReportLogFailure();
    }
    return 0;
}

// A fault that ends is logged by its condition's clear, which names it: "故障：无" only starts the
// log, and only while no other condition stands.
void CKerfpilotDoc::LogStatusLine(StatusWord word, std::uint16_t value, const std::string& text) {
    // Keeps the last value logged for each status word, so an unchanged value logs nothing.
    auto& logged = loggedStatusWords_.at(static_cast<std::size_t>(word));
    if (logged == value) {
        return;
    }
    const bool first = !logged.has_value();
    logged = value;
    // Example: a first Fault value of 0 logs only while the fault line is kNoFaultLine. Fault
    // going 5 then 0 logs the 5 but not the 0, because the clear names it. Every other change is
    // logged.
    const bool faultEnded = word == StatusWord::Fault && value == 0;
    if (!faultEnded || (first && Status.FaultLine() == kNoFaultLine)) {
        WriteLog(text, 1);
    }
}

bool CKerfpilotDoc::HoldFaultRecovery(bool held, std::string_view source, const std::string& line) {
    // Returns false without a connection. A write the client refuses is logged at once; one the
    // PLC does not take is logged from the completion. The caller's line is logged either way.
    if (!Plc.Connected) {
        return false;
    }
    const std::string failed = FailedWriteLogText(source, held ? "1" : "0");
    if (!Plc.WriteHold(kAnyWriter, plc_address::kFaultRecovery.Byte,
                       plc_address::kFaultRecovery.Bit, held, [this, failed](bool taken) {
                           if (!taken) {
                               WriteLog(failed, 0);
                           }
                       })) {
        WriteLog(failed, 0);
    }
    WriteLog(line, 0);
    return true;
}

void CKerfpilotDoc::ReportLogFailure() {
    // The flag is set first, and the notice bypasses WriteLog so the failing file is not tried
    // again; it reaches only LogLines, the listener and the status.
    logFailureReported_ = true;
    const auto notice =
        FormatLogLine(std::time(nullptr), 0,
                      "日志文件无法写入，本次运行的日志只在屏幕上保留：" + LogPath.string());
    LogLines.push_back(notice);
    if (listener_) {
        listener_->ShowLogLine(notice);
    }
    Status.Raise(StatusCause::LogFile, "日志文件无法写入");
}

// Said once a run: the log line and the fault line.
void CKerfpilotDoc::ReportClosedUndoStore() {
    undoStoreReported_ = true;
    WriteLog("撤销文件无法打开，本次运行不能撤销：" + Pattern.UndoPath.string(), 1);
    Status.Raise(StatusCause::UndoFile, "撤销文件无法打开，不能撤销");
}

void CKerfpilotDoc::ConditionRaised(const StatusKey& key, const std::string& text) {
    // Every condition except a PLC fault is logged with the fault prefix; the listener hears of
    // every change.
    if (key.Cause != StatusCause::PlcFault) {
        WriteLog(kFaultLinePrefix + text, 1);
    }
    if (listener_) {
        listener_->StatusChanged();
    }
}

void CKerfpilotDoc::ConditionCleared(const StatusKey& /*key*/, const std::string& text) {
    WriteLog("故障解除：" + text, 1);
    if (listener_) {
        listener_->StatusChanged();
    }
}

void CKerfpilotDoc::ForgetRunPosition(const std::filesystem::path& patternOrPlan) {
    ::ForgetRunPosition(RunPositionPath(AppFolder), patternOrPlan);
    // The path is also kept until TakeForgottenRunPositions collects it.
    forgottenRunPositions_.push_back(patternOrPlan);
}

std::vector<std::filesystem::path> CKerfpilotDoc::TakeForgottenRunPositions() {
    return std::exchange(forgottenRunPositions_, {});
}

int CKerfpilotDoc::ListPlanPatternsWithSheets(const std::vector<std::filesystem::path>& skipped) {
    // Rebuilt from the plan folder: a pattern is kept when some of its sheets remain and it is not
    // among skipped, compared by ComparablePath. Returns the count.
    RemainingPatterns.clear();
    for (const PatternFileEntry& pattern : ListPatternFiles(NCDataRoot / PlanName)) {
        const auto path = ComparablePath(pattern.Path);
        const bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const auto& other) {
            return ComparablePath(other) == path;
        });
        if (pattern.Counts.Remaining > 0 && !skip) {
            RemainingPatterns.push_back(pattern.Path);
        }
    }
    return static_cast<int>(RemainingPatterns.size());
}

int CKerfpilotDoc::ListRemainingPatterns() {
    ListPlanPatternsWithSheets({});
    // Only the patterns after the open one; none when the open one has nothing left to cut.
    const auto openPattern = ComparablePath(PatternPath);
    const auto open = std::find_if(
        RemainingPatterns.begin(), RemainingPatterns.end(),
        [&](const std::filesystem::path& path) { return ComparablePath(path) == openPattern; });
    // Example: with A, B and C listed and B open, A and B are erased and C remains.
    RemainingPatterns.erase(RemainingPatterns.begin(),
                            open == RemainingPatterns.end() ? open : open + 1);
    return static_cast<int>(RemainingPatterns.size());
}

int CKerfpilotDoc::ImportTextPattern(const std::filesystem::path& textPath,
                                     const std::filesystem::path& patternPath, std::string* error) {
    return ImportTextPatternFile(textPath, patternPath, defaults_, error);
}

int CKerfpilotDoc::WriteTextPattern(const std::filesystem::path& patternPath,
                                    const std::filesystem::path& textPath) {
    return WriteTextPatternFile(patternPath, textPath, LabelTemplate.PrintedFieldNames());
}

int CKerfpilotDoc::ExportCuttingCsv(const std::filesystem::path& patternPath,
                                    const std::filesystem::path& csvPath) {
    return ExportCuttingCsvFile(patternPath, csvPath, FirstOutFirstCut != 0,
                                AppFolder / "UI_Language" / "csv_template.txt");
}

int CKerfpilotDoc::OpenNextRemainingPattern(std::filesystem::path* unreadable) {
    int remaining = 0;
    // Before each switch the open pattern is saved, and a failed save returns 0. Patterns with
    // nothing remaining are passed over. An unreadable one returns 0 with its path when unreadable
    // is given; otherwise it is dropped. An empty list ends with 0.
    while (remaining <= 0 && !RemainingPatterns.empty()) {
        if (PatternOpen && WritePattern() == 0) {
            return 0;
        }
        const std::filesystem::path next = RemainingPatterns.front();
        RemainingPatterns.erase(RemainingPatterns.begin());
        if (!ReadPattern(next)) {
            if (unreadable) {
                *unreadable = next;
                return 0;
            }
            continue;
        }
        remaining = Pattern.RemainingCount;
    }
    return remaining;
}

int CKerfpilotDoc::BuildCuttingJob(int remnantFirst) {
    // Without an open pattern no job is built and 0 is returned; the int flags become bools.
    if (!PatternOpen) {
        return 0;
    }
    return BuildCuttingGroups(SourceOf(Pattern), Job,
                              DocumentBuild(remnantFirst != 0, FirstOutFirstCut != 0));
}

int CKerfpilotDoc::ReadPattern(const std::filesystem::path& path, std::string* error) {
    std::string reason;
    // A failure logs any reason it was given and leaves the open path as it was; success resets
    // the label sheet range and records the new path.
    if (!ReadPatternFile(path, Pattern, &reason)) {
        if (!reason.empty()) {
            WriteLog(reason, 1);
        }
        if (error) {
            *error = reason;
        }
        return 0;
    }
    LabelFirstSheet = 0;
    LabelEndSheet = 0;
    OpenedPattern(path);
    return 1;
}

int CKerfpilotDoc::CreatePattern(const std::filesystem::path& path) {
    if (!CreatePatternFile(path, Pattern, defaults_)) {
        return 0;
    }
    OpenedPattern(path);
    return 1;
}

int CKerfpilotDoc::EditLayers() {
    if (!LabelTemplate.Loaded || listener_ == nullptr) {
        return 0;
    }
    std::vector<LayerRecord> layers;
    if (!listener_->RunLayerDialog(Pattern, LabelTemplate, AppFolder, layers) || layers.empty()) {
        return 0;
    }
    Pattern.Layers = std::move(layers);
    Pattern.LayerCount = static_cast<std::int32_t>(Pattern.Layers.size());
    // Sheets are summed in long long. If the sum differs from the planned count, the user may
    // adopt it, and the remaining count is reset too: layers of 10 and 15 make 25 planned and 25
    // remaining. Modified is set either way.
    long long sheets = 0;
    for (const LayerRecord& layer : Pattern.Layers) {
        sheets += layer.SheetCount;
    }
    if (sheets != Pattern.PlannedCount &&
        listener_->AskYesNo("当前图案上板总数与图层信息不一致\n是否按图层修改？")) {
        Pattern.PlannedCount = static_cast<std::int32_t>(sheets);
        Pattern.RemainingCount = Pattern.PlannedCount;
    }
    Pattern.Modified = 1;
    return 1;
}

int CKerfpilotDoc::WritePattern(std::error_code* error) {
    return PatternOpen ? WritePatternFile(PatternPath, Pattern, error) : 0;
}

void CKerfpilotDoc::OpenedPattern(const std::filesystem::path& path) {
    PatternPath = path;
    const PatternNames names = NamesFromPatternPath(path);
    PlanName = names.PlanName;
    PatternName = names.PatternName;
    PatternOpen = 1;
    SetViewScale(Pattern.SheetLength, Pattern.SheetWidth);
}

void CKerfpilotDoc::SetViewScale(double length, double width) {
    // A damaged sheet size has no fit; the drawing shows nothing for it.
    if (!IsDrawableSize(length) || !IsDrawableSize(width) || !IsDrawableSize(CanvasAspect)) {
        return;
    }
    PatternLength = length;
    PatternWidth = width;
    // Example: a 2440 by 1220 sheet has aspect 2. A canvas of aspect 3 gives ratio 1.5, so
    // FitScale is 2 and RelativeScale 1. A canvas of aspect 1.5 gives ratio 0.75, so FitScale is
    // 1.5 and RelativeScale 0.75.
    const double sheetAspect = length / width;
    const double ratio = CanvasAspect / sheetAspect;
    if (ratio >= 1.0) {
        FitScale = sheetAspect;
        RelativeScale = 1.0;
    } else {
        FitScale = CanvasAspect;
        RelativeScale = ratio;
    }
}

void CKerfpilotDoc::SetCanvasAspect(double aspect) {
    // The aspect is stored even when it cannot be drawn; the scale is redone only for an open
    // pattern.
    CanvasAspect = aspect;
    if (PatternOpen) {
        SetViewScale(Pattern.SheetLength, Pattern.SheetWidth);
    }
}

void CKerfpilotDoc::SetDefaultBoardSize(float length, float width) {
    defaults_.DefaultBoardLength = length;
    defaults_.DefaultBoardWidth = width;
}

bool CKerfpilotDoc::SaveSystemParameters() {
    // While plcLacksParameterList_ is set, both this and the write below return false without
    // touching the PLC.
    return !plcLacksParameterList_ && SaveSystemParameterList(Plc, Image, AppFolder, SaveRules());
}

bool CKerfpilotDoc::WriteSystemParameters() {
    return !plcLacksParameterList_ && WriteSystemParameterList(Plc, Image, AppFolder, SaveRules());
}

ParameterSaveRules CKerfpilotDoc::SaveRules() {
    // The rules log through this document, so they must not outlive it.
    return {defaults_, [this](const std::string& line) { WriteLog(line, 0); }, parametersNotTaken_};
}

// The PLC holds the list once it has answered its write: until then its values are no site's, nor
// after an answer to a list sent before the link was lost again. The list goes once at a time: a
// slow PLC gets it whole before it is sent again.
bool CKerfpilotDoc::LoadSystemParameters() {
    if (parameterListUnderway_) {
        return false;
    }
    parameterListUnderway_ = LoadSystemParameterList(
        Plc, AppFolder, [this, losses = plcLinkLosses_](const ParameterLoadOutcome& outcome) {
            parameterListUnderway_ = false;
            const bool sameConnection = losses == plcLinkLosses_;
            if (sameConnection) {
                plcLacksParameterList_ = false;
            }
            ReportParametersNotTaken(outcome, sameConnection);
        });
    return parameterListUnderway_;
}

void CKerfpilotDoc::LogUnansweredPlcWrites() {
    if (!Plc.Connected) {
        return;
    }
    // One log line for each write still unanswered, and only while connected.
    for (const std::string& items : Plc.UnansweredWrites()) {
        WriteLog(kUnansweredAtExitText + items, 0);
    }
}

void CKerfpilotDoc::ShowPlcLinkState() {
    Status.SetLinkAnswering(Plc.Connected && Plc.PlcReachable());
    // Stale data is said only while the PLC answers: a link lost says so itself.
    Status.SetDataFresh(!(Plc.Connected && Plc.PlcReachable()) || Plc.PlcDataFresh());
    std::map<std::string, std::string> notInTime;
    // Each late item has its own condition, keyed by the item text.
    for (const std::string& item : Plc.WritesNotInTime()) {
        notInTime[item] = "写入PLC失败：PLC响应过慢，" + item + "未能按时写入";
    }
    Status.SetItemConditions(StatusCause::WriteNotInTime, notInTime);
    Status.SetItemConditions(StatusCause::ControlWrite, Plc.WritesNotHeld());
}

void CKerfpilotDoc::RetryParameterList() {
    // Resends the whole list only when some parameters were not taken and the PLC answers;
    // LoadSystemParameters refuses while a send is underway.
    if (!parametersNotTaken_.empty() && Plc.Connected && Plc.PlcReachable()) {
        LoadSystemParameters();
    }
}

// Each parameter the PLC refuses stands on the fault line, and in the log once, until it takes it.
// One the link could not carry is no refusal: it goes again with the others, unsaid. The log says
// once a connection that the PLC holds the whole list.
void CKerfpilotDoc::ReportParametersNotTaken(const ParameterLoadOutcome& outcome,
                                             bool sameConnection) {
    const auto& refused = outcome.Refused;
    // Example: A and B were not taken and now B and C are refused. A is cleared, B and C are
    // raised, and the not-taken set becomes B and C plus whatever was not carried.
    for (const std::string& name : parametersNotTaken_) {
        if (std::find(refused.begin(), refused.end(), name) == refused.end()) {
            Status.Clear({StatusCause::ParameterWrite, name});
        }
    }
    for (const std::string& name : refused) {
        Status.Raise({StatusCause::ParameterWrite, name},
                     "写入PLC失败：机床参数表的" + name + "未被PLC接受");
    }
    std::vector<std::string> notTaken = refused;
    notTaken.insert(notTaken.end(), outcome.NotCarried.begin(), outcome.NotCarried.end());
    // listTakenOnConnection_ holds the loss count the all-written line was last logged for, so it
    // is logged at most once a connection.
    if (notTaken.empty() && sameConnection && listTakenOnConnection_ != plcLinkLosses_) {
        listTakenOnConnection_ = plcLinkLosses_;
        WriteLog("机床参数表已全部写入PLC", 0);
    }
    parametersNotTaken_ = notTaken;
}

PasswordCheck CKerfpilotDoc::CheckDebugPassword(std::string_view entered) const {
    return DebugPasswordCheck()(entered);
}

DebugAccess::Check CKerfpilotDoc::DebugPasswordCheck() const {
    // The folder is captured by value, so the check keeps the folder it was made with.
    return [folder = AppFolder](std::string_view entered) {
        return CheckDebugPasswordFile(folder, entered);
    };
}

std::vector<std::filesystem::path> CKerfpilotDoc::SaveLimits() {
    return defaults_.SaveLimits(AppFolder);
}
