/*
 * Simulation screen: it keeps its own copy of the document's pattern and a cutting job built from
 * it, and plays that job through a SimulationRun without touching the machine. StartRun reads the
 * controls, shows the prepare dialog, copies its counters into simJob_ and, when BeginLoad
 * accepts, starts the worker thread and the 10 ms timer whose ticks step the axes and redraw. The
 * worker reaches the screen in three ways: sent requests served on the user-interface thread
 * through CallAfter, posted kSimNotify codes (kNextLoad chains the next load), and kNextPattern,
 * which opens the next remaining pattern and starts again. SimLock guards the axes and the
 * progress around every rendering and display update. Label outcomes come back through CallAfter
 * into OnLabelsPrinted, and held loads are watched by a second timer that polls the print
 * scheduler on a thread of its own.
 */
#include "kerfpilot/cutting/ui/formviewf4.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <cstdio>

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/simulationpattern.h"
#include "kerfpilot/cutting/ui/machinescene.h"
#include "kerfpilot/cutting/ui/patterninfo.h"
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "labelsmith/postekprinting.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/whilerepainting.h"

using win::ControlKind;
using win::ControlTemplate;

namespace {

// wxST_NO_AUTORESIZE keeps each number's static at its table width, so right alignment holds as
// the text changes length.
constexpr long kRightAligned = wxALIGN_RIGHT | wxST_NO_AUTORESIZE;
// These bounds are shared by the spin range and the check in ReadControls; the warning text there
// writes 1 and 1000 literally, so it must change with them.
constexpr int kRepeatMin = 1;
constexpr int kRepeatMax = 1000;
// The slider's range matches the 1 to 11 speed that SimulationRun::Tick takes.
constexpr int kSpeedMin = 1;
constexpr int kSpeedMax = 11;
constexpr int kSpeedStart = 6;

// The messages of UI_Language/F4.txt.
constexpr int kTimerEndedMessage = 0;
constexpr int kPrintDuringDownloadMessage = 1;
constexpr int kStopMessage = 10;
constexpr int kNoPatternMessage = 11;
constexpr int kCaptionMessage = 12;
constexpr int kStoppedMessage = 13;

// Each row gives id, kind, left, top, width, height, caption and an optional style; rows with id
// -1 are fixed labels that no code looks up.
constexpr ControlTemplate kControls[] = {
    {1287, ControlKind::GroupBox, 7, 50, 146, 62, "位置参数显示"},
    {1296, ControlKind::Static, 12, 63, 62, 10, "工夹当前位置："},
    {CFormViewF4::kGripperPositionId, ControlKind::Static, 76, 63, 50, 10, "0", kRightAligned},
    {-1, ControlKind::Static, 130, 63, 15, 10, "mm"},
    {1300, ControlKind::Static, 12, 79, 62, 10, "锯座当前位置："},
    {CFormViewF4::kSawPositionId, ControlKind::Static, 76, 79, 50, 10, "0", kRightAligned},
    {-1, ControlKind::Static, 130, 79, 15, 10, "mm"},
    {1301, ControlKind::Static, 12, 95, 62, 10, "靠板座位置："},
    {CFormViewF4::kFencePositionId, ControlKind::Static, 76, 95, 50, 10, "0", kRightAligned},
    {-1, ControlKind::Static, 130, 95, 15, 10, "mm"},
    {1302, ControlKind::GroupBox, 7, 116, 146, 126, "仿真加工设置"},
    {CFormViewF4::kRemnantFirstId, ControlKind::Radio, 13, 127, 62, 12, "余料在前", wxRB_GROUP},
    {CFormViewF4::kRemnantLastId, ControlKind::Radio, 80, 127, 62, 12, "余料在后"},
    {1307, ControlKind::Static, 13, 145, 62, 10, "仿真重复次数："},
    {CFormViewF4::kRepeatCountId, ControlKind::Edit, 78, 143, 30, 14, "1"},
    {CFormViewF4::kFirstInFirstCutId, ControlKind::CheckBox, 13, 161, 80, 12, "先出先裁"},
    {1051, ControlKind::Static, 13, 179, 70, 10, "数据总组数"},
    {CFormViewF4::kGroupCountId, ControlKind::Static, 90, 179, 40, 10, "0", kRightAligned},
    {1082, ControlKind::Static, 13, 193, 70, 10, "锯切连续组数"},
    {CFormViewF4::kContinuousCountId, ControlKind::Static, 90, 193, 40, 10, "0", kRightAligned},
    {1054, ControlKind::Static, 13, 207, 70, 10, "起始组号"},
    {CFormViewF4::kStartGroupId, ControlKind::Static, 90, 207, 40, 10, "0", kRightAligned},
    {1084, ControlKind::Static, 13, 221, 70, 10, "当前组号"},
    {CFormViewF4::kCurrentGroupId, ControlKind::Static, 90, 221, 40, 10, "0", kRightAligned},
    {1305, ControlKind::GroupBox, 7, 246, 146, 52, "仿真倍速"},
    {-1, ControlKind::Static, 12, 283, 20, 10, "0%"},
    {-1, ControlKind::Static, 70, 283, 20, 10, "50%"},
    {-1, ControlKind::Static, 128, 283, 22, 10, "100%"},
    {1306, ControlKind::GroupBox, 7, 302, 146, 44, "仿真操作"},
    {CFormViewF4::kSimulateId, ControlKind::Button, 30, 316, 100, 22, "仿真加工"},
};
// The slider and the spin button are wx classes of their own, so CreateControls builds them itself
// and only takes their places from these rows.
constexpr ControlTemplate kSpeedPlace{
    CFormViewF4::kSpeedId, ControlKind::Custom, 12, 260, 136, 20, ""};
constexpr ControlTemplate kSpinPlace{
    CFormViewF4::kRepeatSpinId, ControlKind::Custom, 109, 143, 43, 14, ""};

// The text is cut off at 63 characters; with "%.1f" a value of 123.44 gives "123.4".
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// SendNotify goes through worker_.Send, whose requests are served on the user-interface thread by
// CallAfter and ServeRequests and handled by OnSimNotify; PostNotify and PostNextPattern post
// window messages that BindHandlers routes to OnSimNotify and OnNextPattern.
CFormViewF4::CFormViewF4(wxWindow* parent, CKerfpilotDoc& document)
    : CMachineScreen(parent, document, station::ScreenId::F4),
      simPattern_(document.Defaults()),
      run_(simJob_, SimulationHooks{
                        [this](int code) { worker_.Send(code); },
                        [this](int code) { win::PostMessage(this, station::kSimNotify, code, 0); },
                        [this] { win::PostMessage(this, station::kNextPattern, 0, 0); }}),
      worker_([this](int code) { OnSimNotify(code); },
              [this] { CallAfter([this] { worker_.ServeRequests(); }); }),
      timer_(this, kRunTimerId),
      labelConditions_(document.Status, kSimulationLabelsKey),
      heldWatch_(this, kHeldWatchTimerId) {
    CreateControls();
    BindHandlers();
    // The axes belong to the run and are read by rendering, so even the first start positions are
    // written under SimLock.
    const std::lock_guard lock(run_.SimLock());
    run_.Axes() = StartPositions();
}

CFormViewF4::~CFormViewF4() {
    // The timers stop first so that no tick reaches the run while it is ending; Stop makes the
    // worker return at its next wait, and Join waits for it before the members it uses are
    // destroyed.
    timer_.Stop();
    heldWatch_.Stop();
    run_.Stop();
    worker_.Join();
    CPrepareCuttingDialog::FreeLanguageTexts();
}

void CFormViewF4::CreateControls() {
    CreatePatternInfo(*this);
    win::CreateControls(*this, kControls);
    const wxRect speed = win::ControlRect(kSpeedPlace);
    speed_ = new wxSlider(this, kSpeedId, kSpeedStart, kSpeedMin, kSpeedMax, speed.GetPosition(),
                          speed.GetSize());
    // A page step moves the speed by one level, as a line step does.
    speed_->SetPageSize(1);
    const wxRect spin = win::ControlRect(kSpinPlace);
    // GTK draws its arrows only at their own size: centred on the place.
    repeatSpin_ = new wxSpinButton(this, kRepeatSpinId, spin.GetPosition(), wxDefaultSize,
                                   wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The spin keeps its own height and is centred on the place: a place 14 high with a spin 24
    // high puts its top 5 above the place's top.
    repeatSpin_->Move(spin.GetLeft(),
                      spin.GetTop() + (spin.GetHeight() - repeatSpin_->GetSize().y) / 2);
    repeatSpin_->SetRange(kRepeatMin, kRepeatMax);
    repeatSpin_->SetValue(1);
    // remnantChoice_ is 0 for remnant first, so any other value checks the second radio button.
    static_cast<wxRadioButton*>(win::FindControl(*this, kRemnantLastId))
        ->SetValue(remnantChoice_ != 0);
    scene_ = new MachineScene(this, SceneScreen::Simulation, *this);
    // Mouse events on the form are handed to the scene's own handlers.
    Bind(wxEVT_LEFT_DOWN, &MachineScene::OnLButtonDown, scene_);
    Bind(wxEVT_LEFT_UP, &MachineScene::OnLButtonUp, scene_);
    Bind(wxEVT_MOTION, &MachineScene::OnMouseMove, scene_);
}

void CFormViewF4::BindHandlers() {
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSimulate(); }, kSimulateId);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& event) {
            OnFaultRecoveryLabels();
            event.Skip();  // on to the status row's fault recovery
        },
        status_row::kFaultRecoveryId);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnRemnantChoice(); }, kRemnantFirstId);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnRemnantChoice(); }, kRemnantLastId);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFirstInFirstCut(); }, kFirstInFirstCutId);
    // The spin only rewrites the edit's text; RepeatCount takes the value at the next
    // ReadControls.
    repeatSpin_->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        win::SetControlText(*this, kRepeatCountId, std::to_string(event.GetPosition()));
    });
    Bind(wxEVT_TIMER, &CFormViewF4::OnTimer, this, kRunTimerId);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnHeldWatch(); }, kHeldWatchTimerId);
    // The code arrives in WParam; posted codes from the worker, such as kNextLoad, end up here.
    win::BindMessage(*this, station::kSimNotify, [this](win::WParam code, win::LParam) {
        OnSimNotify(static_cast<int>(code));
        return win::LResult{0};
    });
    win::BindMessage(*this, station::kNextPattern, [this](win::WParam, win::LParam) {
        OnNextPattern();
        return win::LResult{0};
    });
}

void CFormViewF4::OnInitialUpdate() {
    // The scene's GL context must exist before the first position display and pattern info are
    // drawn.
    scene_->SetupGlContext();
    UpdatePositionDisplays();
    FillPatternInfo();
    CMachineScreen::OnInitialUpdate();
}

const CutProgress& CFormViewF4::Progress() const {
    return run_.Progress();
}

const AxisSlots& CFormViewF4::Axes() const {
    return run_.Axes();
}

bool CFormViewF4::DownloadActive() const {
    return Document().DownloadActive != 0;
}

std::recursive_mutex* CFormViewF4::FrameLock() const {
    return &run_.SimLock();
}

AxisSlots CFormViewF4::StartPositions() const {
    AxisSlots axes;
    // The start positions depend on whether a pattern is loaded and on the job's sheet width, so
    // they are recomputed after each pattern or load change.
    InitSimulationPositions(axes, simPatternLoaded_, simJob_.sheetWidth);
    return axes;
}

// The remnant and first-out choices are taken even when the repeat count then fails; on a count
// such as 0, 1001 or "abc" a warning is shown, false is returned and RepeatCount keeps its old
// value.
bool CFormViewF4::ReadControls() {
    remnantChoice_ =
        static_cast<wxRadioButton*>(win::FindControl(*this, kRemnantFirstId))->GetValue() ? 0 : 1;
    firstOutFirstCut_ =
        static_cast<wxCheckBox*>(win::FindControl(*this, kFirstInFirstCutId))->GetValue() ? 1 : 0;
    const wxString text =
        static_cast<wxTextCtrl*>(win::FindControl(*this, kRepeatCountId))->GetValue();
    int count = 0;
    if (!ParseInt(text.utf8_string(), count) || count < kRepeatMin || count > kRepeatMax) {
        wxMessageBox(wxString::FromUTF8("请输入一个 1 到 1000 之间的整数。"),
                     wxString::FromUTF8(Message(kCaptionMessage, "仿真")), wxOK | wxICON_WARNING,
                     this);
        return false;
    }
    run_.RepeatCount = count;
    return true;
}

void CFormViewF4::WriteControls() {
    static_cast<wxRadioButton*>(win::FindControl(*this, kRemnantFirstId))
        ->SetValue(remnantChoice_ == 0);
    static_cast<wxRadioButton*>(win::FindControl(*this, kRemnantLastId))
        ->SetValue(remnantChoice_ != 0);
    static_cast<wxCheckBox*>(win::FindControl(*this, kFirstInFirstCutId))
        ->SetValue(firstOutFirstCut_ != 0);
    // The atomic is read once so that the edit and the spin show the same count even if the worker
    // lowers it meanwhile.
    const int count = run_.RepeatCount;
    win::SetControlText(*this, kRepeatCountId, std::to_string(count));
    repeatSpin_->SetValue(count);
}

void CFormViewF4::SyncFirstInFirstCut() {
    firstOutFirstCut_ = Document().FirstOutFirstCut;
    static_cast<wxCheckBox*>(win::FindControl(*this, kFirstInFirstCutId))
        ->SetValue(firstOutFirstCut_ != 0);
}

// While a run is active the worker reads the pattern copy through its Layers span, so the copy is
// replaced only when no run is active, and only after a finished worker has been joined.
int CFormViewF4::TakePattern() {
    CKerfpilotDoc& document = Document();
    if (!document.PatternOpen || run_.Running()) {
        return 0;
    }
    worker_.Join();
    ReadControls();
    CopyPatternForSimulation(document.Pattern, simPattern_, document.FirstOutFirstCut != 0);
    // Each newly taken pattern starts with one sheet per load until the dialog sets another
    // number.
    simJob_.sheetsPerLoad = 1;
    simPatternPath_ = document.PatternPath;
    const PatternNames names = NamesFromPatternPath(simPatternPath_);
    planName_ = names.PlanName;
    patternName_ = names.PatternName;
    simPatternLoaded_ = true;
    FillPatternInfo();
    // Without cutting groups the copy counts as not loaded and 0 is returned; otherwise the
    // progress and axes restart for the new pattern and 1 is returned.
    if (!BuildCuttingGroups()) {
        simPatternLoaded_ = false;
        return 0;
    }
    const std::lock_guard lock(run_.SimLock());
    run_.Progress().Reset();
    run_.Axes() = StartPositions();
    return 1;
}

int CFormViewF4::BuildCuttingGroups() {
    // Remnant first, remnantChoice_ 0, is passed to the build as true.
    return ::BuildCuttingGroups(SourceOf(simPattern_), simJob_,
                                SimulationScreenBuild(remnantChoice_ == 0));
}

void CFormViewF4::FillPatternInfo() {
    // Nothing is shown until a pattern with boards has been taken.
    if (!simPatternLoaded_ || simPattern_.Boards.empty()) {
        return;
    }
    ShowPatternInfo(*this, simPattern_, simPatternPath_);
    WriteControls();
}

void CFormViewF4::UpdatePositionDisplays() {
    // The lock keeps a tick or the worker from moving the axes or the progress between the
    // readings below.
    const std::lock_guard lock(run_.SimLock());
    const AxisSlots& axes = run_.Axes();
    const CutProgress& progress = run_.Progress();
    // Positions are in metres and are shown in millimetres; the saw is shown relative to its
    // start, so a current 1.25 with a start of 1.0 reads "250.0".
    win::SetControlText(*this, kGripperPositionId, Format("%.1f", axes.Current[Gripper] * 1000));
    win::SetControlText(
        *this, kSawPositionId,
        Format("%.1f", (axes.Current[SawCarriage] - axes.Start[SawCarriage]) * 1000));
    win::SetControlText(*this, kFencePositionId, Format("%.1f", 0.0));
    // Group numbers are kept from 0 and shown from 1.
    win::SetControlText(*this, kCurrentGroupId, std::to_string(progress.currentGroup + 1));
    win::SetControlText(*this, kContinuousCountId, std::to_string(progress.continuousCount));
    win::SetControlText(*this, kStartGroupId, std::to_string(progress.startGroup + 1));
    win::SetControlText(*this, kGroupCountId, std::to_string(progress.groupCount));
}

void CFormViewF4::Render() {
    const std::lock_guard lock(run_.SimLock());
    scene_->RenderScene();
}

void CFormViewF4::SetButtonText(int message, const char* builtIn) {
    win::SetControlText(*this, kSimulateId, Message(message, builtIn));
}

void CFormViewF4::OnSimulate() {
    if (run_.Running()) {
        StopRun();
    } else {
        StartRun();
    }
}

// The worker is not joined here; it returns at its next wait and is joined before the next start.
void CFormViewF4::StopRun() {
    run_.Stop();
    timer_.Stop();
    SetButtonText(kStoppedMessage, "开始仿真");
}

void CFormViewF4::StartRun() {
    // A worker that has already ended must be joined before a new one can start.
    worker_.Join();
    if (!ReadControls()) {
        return;
    }
    if (!simPatternLoaded_) {
        wxMessageBox(wxString::FromUTF8(Message(kNoPatternMessage, "无图案数据")),
                     wxString::FromUTF8(Message(kCaptionMessage, "仿真")), wxOK, this);
        return;
    }
    if (simPattern_.RemainingCount <= 0) {
        wxMessageBox(wxString::FromUTF8(kNoSheetsLeftText),
                     wxString::FromUTF8(Message(kCaptionMessage, "仿真")), wxOK | wxICON_WARNING,
                     this);
        return;
    }
    CKerfpilotDoc& document = Document();
    CPrepareCuttingDialog dialog(this);
    dialog.SetAppFolder(document.AppFolder);
    // Every start begins with all sheets remaining.
    simJob_.remainingSheets = simJob_.totalSheets;
    // The most sheets per load is the stack height over the thickness, truncated: 100 over 18
    // gives 5; without a positive thickness the dialog's own limit stays.
    if (simPattern_.Thickness > 0) {
        dialog.SetMostSheetsPerLoad(
            static_cast<int>(document.Defaults().StackHeight / simPattern_.Thickness));
    }
    // Every simulation starts afresh: the dialog proposes the whole pattern.
    dialog.SetCounters(simJob_.groupCount, 0, 0, simJob_.groupCount - 1, simJob_.totalSheets,
                       simJob_.remainingSheets, simJob_.sheetsPerLoad);
    // The label size comes from the template so that the dialog shows the size that will be
    // printed.
    document.PrintSettings.LabelWidth = document.LabelTemplate.Template.Width;
    document.PrintSettings.LabelHeight = document.LabelTemplate.Template.Height;
    dialog.SetPrintSettings(document.PrintSettings);
    dialog.SetContinueWithFollowing(run_.ContinueWithRemaining);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // Remaining patterns are listed only when continuing is first switched on; a chained run that
    // already has it at 1 keeps its list.
    if (run_.ContinueWithRemaining == 0 && dialog.ContinueWithFollowing()) {
        document.ListRemainingPatterns();
        run_.ContinueWithRemaining = 1;
    }
    dialog.GetPrintSettings(document.PrintSettings);
    // The warning goes to the top-level window's fault line; the run still starts.
    if (document.PrintSettings.PrintMode != PrintSettings::kNoLabels && document.DownloadActive) {
        const std::string text =
            Message(kPrintDuringDownloadMessage, "正在加工中，仿真打印设置无效！");
        win::SendMessage(wxGetTopLevelParent(this), station::kFaultText, 1,
                         station::TextParam(text));
    }
    simJob_.currentGroup = dialog.CurrentGroup();
    simJob_.startGroup = dialog.StartGroup();
    simJob_.continuousCount = dialog.ContinuousCount();
    simJob_.sheetsPerLoad = dialog.SheetsInLoad();
    // When BeginLoad refuses, no worker or timer starts and the button keeps its text.
    if (run_.BeginLoad(StartPositions(), LabelsOfThisLoad())) {
        StartWorker();
        SetButtonText(kStopMessage, "停止仿真");
    }
    UpdatePositionDisplays();
}

void CFormViewF4::StartWorker() {
    // The worker waits for axis arrivals that only the timer's ticks bring, so both start
    // together.
    worker_.Start([this] { run_.RunLoad(); });
    timer_.Start(10);
}

// This is reached from the worker's posted kNextLoad; the timer stops and the finished load's
// thread is joined before the next load begins, and once the run was stopped the timer stays off.
void CFormViewF4::StartNextLoad() {
    if (!run_.Running()) {
        return;
    }
    timer_.Stop();
    worker_.Join();
    if (run_.BeginNextLoad(StartPositions(), LabelsOfThisLoad())) {
        StartWorker();
    }
}

// The worker prints from this copy while the document may change; Log and Printed are called on
// the worker thread and pass their work to the user-interface thread through CallAfter, which
// needs a non-const window.
SimulationLabels CFormViewF4::LabelsOfThisLoad() const {
    const CKerfpilotDoc& document = Document();
    SimulationLabels labels;
    labels.Settings = document.PrintSettings;
    labels.Template = document.LabelTemplate.Template;
    labels.PrinterCodes = document.PrinterCodes;
    labels.DownloadActive = document.DownloadActive;
    labels.ProgramFolder = document.AppFolder;
    labels.PrinterLibrary = document.AppFolder / kLabelPrinterLibraryName;
    // The log lines reach the document on the user-interface thread.
    auto* self = const_cast<CFormViewF4*>(this);
    labels.Log = [self](const std::string& line) {
        self->CallAfter([self, line] { self->Document().WriteLog(line, 0); });
    };
    // The print mode is captured at copy time, so an outcome is judged by the mode its load
    // printed with.
    labels.Printed = [self, mode = labels.Settings.PrintMode](int printed,
                                                              const std::string& jobTitle) {
        self->CallAfter(
            [self, printed, mode, jobTitle] { self->OnLabelsPrinted(printed, mode, jobTitle); });
    };
    // This is a span over the screen's pattern copy; it stays valid because TakePattern replaces
    // the copy only while no run is active.
    labels.Layers = simPattern_.Layers;
    labels.PlanName = planName_;
    labels.PatternName = patternName_;
    labels.PlannedQuantity = simPattern_.PlannedCount;
    labels.RemainingQuantity = simPattern_.RemainingCount;
    return labels;
}

void CFormViewF4::OnTimer(wxTimerEvent& event) {
    if (event.GetId() != kRunTimerId) {
        event.Skip();
        return;
    }
    // The slider is read at each tick, so a speed change takes effect at once; when the pattern is
    // closed a running run is stopped by Tick.
    const TickOutcome outcome = run_.Tick(speed_->GetValue(), Document().PatternOpen != 0);
    // Once the run is over, the button is reset and no further render or display update follows.
    if (outcome.StopTimer) {
        timer_.Stop();
        SetButtonText(kTimerEndedMessage, "开始仿真");
        return;
    }
    if (outcome.Render) {
        Render();
    }
    UpdatePositionDisplays();
}

// A sent kReadControls is handled before the worker goes on; unknown codes are ignored.
void CFormViewF4::OnSimNotify(int code) {
    switch (code) {
        case SimulationRun::kReadControls:
            ReadControls();
            break;
        case SimulationRun::kRepetitionDone:
            WriteControls();
            break;
        case SimulationRun::kNextLoad:
            StartNextLoad();
            break;
        default:
            break;
    }
}

// The end of a run's last load lands here; an empty list or a pattern that cannot be opened or
// taken ends the chaining, and otherwise OnSimulate starts the new pattern with the prepare dialog
// again.
void CFormViewF4::OnNextPattern() {
    CKerfpilotDoc& document = Document();
    if (document.RemainingPatterns.empty()) {
        run_.ContinueWithRemaining = 0;
        return;
    }
    if (document.OpenNextRemainingPattern() > 0 && TakePattern()) {
        OnSimulate();
    } else {
        run_.ContinueWithRemaining = 0;
    }
}

// The choice is always read, but groups are rebuilt only while no run is active; a failed rebuild
// leaves the copy not loaded.
void CFormViewF4::OnRemnantChoice() {
    ReadControls();
    if (run_.Running()) {
        return;
    }
    worker_.Join();
    simPatternLoaded_ = BuildCuttingGroups() != 0;
    Render();
}

void CFormViewF4::OnFirstInFirstCut() {
    CKerfpilotDoc& document = Document();
    // Without a PLC connection the checkbox change is not taken at all.
    if (document.Plc.Connected == 0) {
        return;
    }
    const int before = firstOutFirstCut_;
    ReadControls();
    if (firstOutFirstCut_ == before) {
        return;
    }
    // CopyPatternForSimulation orders the copy by the document's setting, so the setting is
    // written before the pattern is taken again.
    document.FirstOutFirstCut = firstOutFirstCut_;
    if (TakePattern()) {
        Render();
    }
}

void CFormViewF4::OnFaultRecoveryLabels() {
    const SimulationLabels labels = LabelsOfThisLoad();
    // A fresh label copy is made for this press; labels still owed in the run are printed before
    // the current group's.
    win::WhileRepainting([this, &labels] { return run_.PrintCurrentLabels(labels); });
}

// What the labels' outcome says stands on every screen's fault line; labels a stopped queue
// holds are watched until the scheduler shows them out.
void CFormViewF4::OnLabelsPrinted(int printed, std::int32_t printMode,
                                  const std::string& jobTitle) {
    labelConditions_.Printed(printed, printMode, jobTitle);
    // The watch starts only once; further outcomes while it runs do not restart it.
    if (!labelConditions_.HeldLoads().empty() && !heldWatch_.IsRunning()) {
        heldWatch_.Start(kHeldWatchMilliseconds);
    }
}

// The scheduler is asked on a thread of its own; its answer is taken at a later tick.
void CFormViewF4::OnHeldWatch() {
    // The whole tick is skipped while timers are held.
    if (win::TimersHeld()) {
        return;
    }
    if (jobsAnswer_) {
        const std::optional<SchedulerJobsAnswer> answer = jobsAnswer_->Take();
        // An empty result means the scheduler has not answered yet, so the same query is taken
        // again at a later tick.
        if (!answer) {
            return;
        }
        jobsAnswer_.reset();
        // A failed query settles nothing; the held loads stay and a new query follows below.
        if (*answer) {
            if (const int notPrinted = labelConditions_.Settle(**answer); notPrinted > 0) {
                Document().WriteLog(
                    text::FormatC("标签打印失败：打印队列里的 %d 张标签被取消，没有打出",
                                  notPrinted),
                    0);
            }
        }
    }
    if (labelConditions_.HeldLoads().empty()) {
        heldWatch_.Stop();
        return;
    }
    // A new query starts only after the previous answer was taken, so at most one is outstanding.
    jobsAnswer_.emplace([] { return printer::SchedulerJobs(); });
}

bool CFormViewF4::OnWheel(int delta, const wxPoint& screenPoint) {
    return scene_->ZoomByWheel(delta, screenPoint);
}
