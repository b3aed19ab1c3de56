/*
 * Builds the automatic cutting screen and ties it to the AutomaticCutting run held in cutting_.
 * The constructor makes the controls from fixed tables and binds each button and check box to a
 * member of the run, every call wrapped in Do. The tables cover statics, check boxes, buttons,
 * continue buttons, lamps, the saw speed keypad field and the MachineScene drawing. Events and PLC
 * messages go to the run, and ShowView then copies the run's CuttingScreenView onto the controls.
 * OnInitialUpdate follows construction: it sets up the scene, the speed limits and the run before
 * the first ShowView.
 */
#include "kerfpilot/plc/ui/formviewf3.h"

#include <wx/button.h>
#include <wx/checkbox.h>

#include <array>
#include <stdexcept>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "kerfpilot/cutting/ui/machinescene.h"
#include "kerfpilot/cutting/ui/patterninfo.h"
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "platform/win/controltemplate.h"

using win::ControlKind;
using win::ControlTemplate;

namespace {

// wxST_NO_AUTORESIZE keeps each value static at its laid-out width, so a right-aligned number
// stays against its unit label whatever its text.
constexpr long kRightAligned = wxALIGN_RIGHT | wxST_NO_AUTORESIZE;

constexpr int kGripperPositionId = 1178;
constexpr int kGripperTargetId = 1179;
constexpr int kSawPositionId = 1183;
constexpr int kFencePositionId = 1184;
constexpr int kSawSpeedShownId = 1196;
constexpr int kGroupCountId = 1240;
constexpr int kContinuousCountId = 1241;
constexpr int kStartGroupId = 1242;
constexpr int kCurrentGroupId = 1243;
constexpr int kSheetsTotalId = 1340;
constexpr int kSheetsThisLoadId = 1341;
constexpr int kSheetsDoneId = 1342;
constexpr int kSheetsRemainingId = 1343;
constexpr int kSawLedId = 1223;
constexpr int kFanLedId = 1154;
constexpr int kFenceLedId = 1333;
constexpr int kManualLedId = 1233;
constexpr int kAutomaticLedId = 1234;
constexpr double kSawSpeedLow = 5.0;
constexpr double kSawSpeedHigh = 80.0;

// Positions are in dialog template units, turned into pixels by the win helpers. The unit texts
// carry -1 because nothing looks them up. The "5-80" in the speed label matches kSawSpeedLow and
// kSawSpeedHigh, which OnInitialUpdate applies to the field.
constexpr ControlTemplate kControls[] = {
    {1287, ControlKind::GroupBox, 7, 50, 170, 96, "位置参数显示"},
    {1296, ControlKind::Static, 12, 62, 68, 9, "工夹当前位置："},
    {kGripperPositionId, ControlKind::Static, 82, 62, 50, 9, "0", kRightAligned},
    {-1, ControlKind::Static, 136, 62, 30, 9, "mm"},
    {1297, ControlKind::Static, 12, 75, 68, 9, "工夹目标位置："},
    {kGripperTargetId, ControlKind::Static, 82, 75, 50, 9, "0", kRightAligned},
    {-1, ControlKind::Static, 136, 75, 30, 9, "mm"},
    {1304, ControlKind::Static, 12, 88, 68, 9, "锯座当前位置："},
    {kSawPositionId, ControlKind::Static, 82, 88, 50, 9, "0", kRightAligned},
    {-1, ControlKind::Static, 136, 88, 30, 9, "mm"},
    {1305, ControlKind::Static, 12, 101, 68, 9, "靠板座位置："},
    {kFencePositionId, ControlKind::Static, 82, 101, 50, 9, "0", kRightAligned},
    {-1, ControlKind::Static, 136, 101, 30, 9, "mm"},
    {1302, ControlKind::Static, 12, 114, 68, 9, "锯座当前速度："},
    {kSawSpeedShownId, ControlKind::Static, 82, 114, 50, 9, "0", kRightAligned},
    {-1, ControlKind::Static, 136, 114, 30, 9, "m/min"},
    {1301, ControlKind::Static, 12, 130, 82, 9, "锯座速度设置(5-80)"},
    {-1, ControlKind::Static, 140, 130, 30, 9, "m/min"},

    {1303, ControlKind::Static, 9, 152, 46, 9, "加工总数量"},
    {kSheetsTotalId, ControlKind::Static, 55, 152, 24, 9, "0", kRightAligned},
    {1306, ControlKind::Static, 9, 164, 46, 9, "单次数量"},
    {kSheetsThisLoadId, ControlKind::Static, 55, 164, 24, 9, "0", kRightAligned},
    {1307, ControlKind::Static, 9, 176, 46, 9, "已加工数量"},
    {kSheetsDoneId, ControlKind::Static, 55, 176, 24, 9, "0", kRightAligned},
    {1308, ControlKind::Static, 9, 188, 46, 9, "剩余数量"},
    {kSheetsRemainingId, ControlKind::Static, 55, 188, 24, 9, "0", kRightAligned},
    {1051, ControlKind::Static, 88, 152, 56, 9, "数据总组数"},
    {kGroupCountId, ControlKind::Static, 144, 152, 28, 9, "0", kRightAligned},
    {1082, ControlKind::Static, 88, 164, 56, 9, "锯切连续组数"},
    {kContinuousCountId, ControlKind::Static, 144, 164, 28, 9, "0", kRightAligned},
    {1054, ControlKind::Static, 88, 176, 56, 9, "起始组号"},
    {kStartGroupId, ControlKind::Static, 144, 176, 28, 9, "0", kRightAligned},
    {1084, ControlKind::Static, 88, 188, 56, 9, "当前组号"},
    {kCurrentGroupId, ControlKind::Static, 144, 188, 28, 9, "0", kRightAligned},

    {CFormViewF3::kRemnantFirstId, ControlKind::CheckBox, 9, 202, 54, 12, "余料在前"},
    {CFormViewF3::kPauseAfterFirstCutId, ControlKind::CheckBox, 64, 202, 54, 12, "首刀暂停"},
    {CFormViewF3::kFirstInFirstCutId, ControlKind::CheckBox, 119, 202, 56, 12, "先出先裁"},

    {1288, ControlKind::GroupBox, 7, 218, 170, 140, "公共操作"},
    {CFormViewF3::kFanId, ControlKind::Button, 96, 260, 64, 22, "风机运行"},
    {CFormViewF3::kFenceId, ControlKind::Button, 13, 288, 64, 22, "靠板选择"},
    {CFormViewF3::kDownloadId, ControlKind::Button, 13, 318, 75, 26, "下载数据"},
    {CFormViewF3::kSkipId, ControlKind::Button, 96, 318, 75, 26, "跳过当前组"},
};

// The place of one CContinueButton in template units. All three share kButtonWidth by
// kButtonHeight.
struct ButtonPlace {
    int Id;
    const char* Text;
    int X, Y;
};
constexpr std::array kContinueButtons{
    ButtonPlace{CFormViewF3::kManualId, "手动方式", 13, 232},
    ButtonPlace{CFormViewF3::kAutomaticId, "自动方式", 96, 232},
    ButtonPlace{CFormViewF3::kSawStartId, "锯片启动", 13, 260},
};
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 22;

// The place of a 13 by 14 lamp, just right of the button whose state it shows. For example, the
// manual lamp sits at x 79, beside the manual button at x 13 with width 64.
struct LedPlace {
    int Id;
    int X, Y;
};
constexpr std::array kLeds{
    LedPlace{kManualLedId, 79, 236}, LedPlace{kAutomaticLedId, 162, 236},
    LedPlace{kSawLedId, 79, 264},    LedPlace{kFanLedId, 162, 264},
    LedPlace{kFenceLedId, 79, 292},
};

// The speed entry field sits between its label, which ends at x 94, and its unit text at x 140.
constexpr ControlTemplate kSawSpeedPlace{
    CFormViewF3::kSawSpeedId, ControlKind::Custom, 96, 127, 40, 14, ""};

// Turns a template-unit box into a pixel rectangle through ControlRect, with a throwaway id of -1.
wxRect Pixels(int x, int y, int width, int height) {
    return win::ControlRect({-1, ControlKind::Custom, x, y, width, height, ""});
}

}  // namespace

CFormViewF3::CFormViewF3(wxWindow* parent, CKerfpilotDoc& document)
    : CMachineScreen(parent, document, station::ScreenId::F3), cutting_(document.Run()) {
    CreateControls();
    BindHandlers();
}

// Releases the language texts of CPrepareCuttingDialog, which PrepareCutting opens from this
// screen.
CFormViewF3::~CFormViewF3() {
    CPrepareCuttingDialog::FreeLanguageTexts();
}

// The controls made with new belong to this window as their wx parent.
void CFormViewF3::CreateControls() {
    CreatePatternInfo(*this);
    win::CreateControls(*this, kControls);
    for (const ButtonPlace& place : kContinueButtons) {
        const wxRect rect = Pixels(place.X, place.Y, kButtonWidth, kButtonHeight);
        new CContinueButton(this, place.Id, place.Text, rect.GetPosition(), rect.GetSize());
    }
    for (const LedPlace& place : kLeds) {
        const wxRect rect = Pixels(place.X, place.Y, 13, 14);
        auto* led = new CDynamicLed(this, place.Id, rect.GetPosition(), rect.GetSize());
        // Each lamp starts red until ShowView sets it from the view.
        led->SetLed(led::kRed, led::kRound, 0);
    }
    const wxRect speed = win::ControlRect(kSawSpeedPlace);
    sawSpeed_ = new CNumKeyBoardStatic(this, kSawSpeedId, speed.GetPosition(), speed.GetSize());
    sawSpeed_->SetTextLocked("0");
    // The skip button stays disabled until ShowView enables it from view.SkipEnabled.
    win::FindControl(*this, kSkipId)->Disable();
    scene_ = new MachineScene(this, SceneScreen::AutomaticCutting, *this);
    // The screen's mouse presses, releases and moves go to the scene, so clicks and drags over the
    // screen reach the drawing.
    Bind(wxEVT_LEFT_DOWN, &MachineScene::OnLButtonDown, scene_);
    Bind(wxEVT_LEFT_UP, &MachineScene::OnLButtonUp, scene_);
    Bind(wxEVT_MOTION, &MachineScene::OnMouseMove, scene_);
}

// Buttons map to members of the run through a member-pointer table. The saw speed entry has a null
// entry and is bound on its own below, because its handler needs the field's text.
void CFormViewF3::BindHandlers() {
    const std::array<std::pair<int, void (AutomaticCutting::*)()>, 8> buttons{{
        {kDownloadId, &AutomaticCutting::OnDownloadData},
        {kSkipId, &AutomaticCutting::OnSkipGroup},
        {kSawStartId, &AutomaticCutting::OnSawStart},
        {kFanId, &AutomaticCutting::OnFanToggle},
        {kFenceId, &AutomaticCutting::OnFenceSelect},
        {kManualId, &AutomaticCutting::OnManualMode},
        {kAutomaticId, &AutomaticCutting::OnAutoMode},
        {kSawSpeedId, nullptr},
    }};
    for (const auto& [id, handler] : buttons) {
        if (handler) {
            Bind(
                wxEVT_BUTTON,
                [this, handler](wxCommandEvent&) { Do([&] { (cutting_.*handler)(); }); }, id);
        }
    }
    // The run gets the speed field's text as it stands when the event arrives.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { Do([&] { cutting_.OnSawSpeed(sawSpeed_->Text()); }); },
        kSawSpeedId);
    const std::array<std::pair<int, void (AutomaticCutting::*)(bool)>, 3> boxes{{
        {kRemnantFirstId, &AutomaticCutting::OnRemnantFirst},
        {kPauseAfterFirstCutId, &AutomaticCutting::OnPauseAfterFirstCut},
        {kFirstInFirstCutId, &AutomaticCutting::OnFirstInFirstCut},
    }};
    // Each box passes its state as read from the control at event time, not the view's copy.
    for (const auto& [id, handler] : boxes) {
        Bind(
            wxEVT_CHECKBOX,
            [this, id, handler](wxCommandEvent&) { Do([&] { (cutting_.*handler)(Checked(id)); }); },
            id);
    }
    // The run went on with the next pattern.
    win::BindMessage(*this, station::kNextPattern, [this](win::WParam, win::LParam) {
        ShowView();
        return win::LResult{0};
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();  // on to the scene
        // The run hears only of the screen being shown, not of it being hidden.
        if (event.IsShown()) {
            Do([&] { cutting_.OnShown(); });
        }
    });
}

// The scene's GL context is set up first, because ShowView may render the scene. The run is
// started before the status row is set up and before ShowView reads the run's view.
void CFormViewF3::OnInitialUpdate() {
    scene_->SetupGlContext();
    sawSpeed_->SetLimits(kSawSpeedLow, kSawSpeedHigh);
    LoadLanguageTexts();
    cutting_.Start();
    InitialiseStatusRow();
    ShowView();
}

void CFormViewF3::RefreshAll() {
    // The run refreshes its PLC mirror before the base screen's refresh runs.
    Do([&] { cutting_.RefreshPlcMirror(); });
    CMachineScreen::RefreshAll();
}

win::LResult CFormViewF3::OnPlcMessage(win::MessageId message, win::WParam wParam,
                                       win::LParam lParam) {
    switch (message) {
        case station::kPlcUpdate:
            // A PLC update goes to the run only; the view is not redrawn here.
            Do([&] { cutting_.OnPlcUpdate(); });
            break;
        case station::kGroupSent:
        case station::kGroupWrap:
        case station::kDownloadFinished:
            ShowView();  // the run has heard them
            break;
        default:
            break;
    }
    // The row: the words, the link LED by the screen's rule and the cutting LED by the flag.
    return CMachineScreen::OnPlcMessage(message, wParam, lParam);
}

bool CFormViewF3::OnWheel(int delta, const wxPoint& screenPoint) {
    // The wheel goes to the scene's zoom, and its answer is returned.
    return scene_->ZoomByWheel(delta, screenPoint);
}

const CuttingJob& CFormViewF3::Job() const {
    return Document().Job;
}

bool CFormViewF3::DownloadActive() const {
    return Document().DownloadActive != 0;
}

bool CFormViewF3::FirstOutFirstCut() const {
    return cutting_.View().FirstOutFirstCut;
}

CDynamicLed& CFormViewF3::Led(int id) const {
    // Throws out_of_range both when the id names no control and when the control is not a lamp,
    // since dynamic_cast gives null in either case.
    auto* led = dynamic_cast<CDynamicLed*>(win::FindControl(*this, id));
    if (!led) {
        throw std::out_of_range("no such lamp");
    }
    return *led;
}

bool CFormViewF3::Checked(int id) const {
    // Used only with the three check box ids of kControls.
    return static_cast<wxCheckBox*>(win::FindControl(*this, id))->GetValue();
}

void CFormViewF3::ShowLed(int id, bool green) {
    Led(id).UpdateLed(green ? led::kGreen : led::kRed, led::kRound, 0);
}

// Redraws the whole screen from the run's current view every time. The download button text, the
// skip state, five lamps (green when the flag is set), thirteen value texts, the speed field and
// the three boxes are all set.
void CFormViewF3::ShowView() {
    const CuttingScreenView& view = cutting_.View();
    win::SetControlText(*this, kDownloadId, view.DownloadButton);
    win::FindControl(*this, kSkipId)->Enable(view.SkipEnabled);
    ShowLed(kSawLedId, view.SawRunning);
    ShowLed(kFanLedId, view.FanRunning);
    ShowLed(kFenceLedId, view.FenceSelected);
    ShowLed(kManualLedId, view.ManualMode);
    ShowLed(kAutomaticLedId, view.AutomaticMode);
    const std::array<std::pair<int, const std::string*>, 13> texts{{
        {kGripperPositionId, &view.GripperPosition},
        {kGripperTargetId, &view.GripperTarget},
        {kSawPositionId, &view.SawPosition},
        {kFencePositionId, &view.FencePosition},
        {kSawSpeedShownId, &view.SawSpeed},
        {kGroupCountId, &view.GroupCount},
        {kContinuousCountId, &view.ContinuousCount},
        {kStartGroupId, &view.StartGroup},
        {kCurrentGroupId, &view.CurrentGroup},
        {kSheetsTotalId, &view.SheetsTotal},
        {kSheetsThisLoadId, &view.SheetsThisLoad},
        {kSheetsDoneId, &view.SheetsDone},
        {kSheetsRemainingId, &view.SheetsRemaining},
    }};
    for (const auto& [id, text] : texts) {
        win::SetControlText(*this, id, *text);
    }
    sawSpeed_->SetTextLocked(view.SawSpeedSetting);
    const std::array<std::pair<int, bool>, 3> boxes{{
        {kRemnantFirstId, view.RemnantFirst},
        {kPauseAfterFirstCutId, view.PauseAfterFirstCut},
        {kFirstInFirstCutId, view.FirstOutFirstCut},
    }};
    for (const auto& [id, checked] : boxes) {
        static_cast<wxCheckBox*>(win::FindControl(*this, id))->SetValue(checked);
    }
    // ModeBoxesEnabled greys out only the remnant-first and first-in-first-cut boxes. The
    // pause-after-first-cut box stays usable.
    for (const int id : {kRemnantFirstId, kFirstInFirstCutId}) {
        win::FindControl(*this, id)->Enable(view.ModeBoxesEnabled);
    }
    const CuttingRun& run = cutting_.Run();
    // Without a loaded pattern, the pattern info keeps what it last showed.
    if (run.CutPatternLoaded()) {
        ShowPatternInfo(*this, run.CutPattern(), run.CutPatternPath());
    }
    // The status row's cutting lamp follows the document's download flag, not the run's view.
    StatusRow().CuttingLed().UpdateLed(DownloadActive() ? led::kGreen : led::kRed, led::kRound, 0);
    // The scene is redrawn only when the run reports a change and the screen is visible.
    if (cutting_.SceneChanged() && IsShown()) {
        scene_->RenderScene();
    }
}

// Shows the view first, so the screen behind the dialog is current. On cancel, values stays
// untouched and the call returns false. On OK it takes back the current and start group, the
// continuous count, the sheets in this load, the follow-on flag and the print settings.
// GroupCount, TotalSheets, RemainingSheets, MostSheetsPerLoad and RunPrinter only go to the dialog
// and are not read back.
bool CFormViewF3::PrepareCutting(PrepareCuttingValues& values) {
    ShowView();
    CPrepareCuttingDialog dialog(this);
    dialog.SetAppFolder(Document().AppFolder);
    dialog.SetMostSheetsPerLoad(values.MostSheetsPerLoad);
    dialog.SetCounters(values.GroupCount, values.CurrentGroup, values.StartGroup,
                       values.ContinuousCount, values.TotalSheets, values.RemainingSheets,
                       values.SheetsPerLoad);
    dialog.SetPrintSettings(values.Print);
    dialog.SetRunPrinter(values.RunPrinter);
    dialog.SetContinueWithFollowing(values.ContinueWithFollowing);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    values.CurrentGroup = dialog.CurrentGroup();
    values.StartGroup = dialog.StartGroup();
    values.ContinuousCount = dialog.ContinuousCount();
    values.SheetsPerLoad = dialog.SheetsInLoad();
    values.ContinueWithFollowing = dialog.ContinueWithFollowing();
    dialog.GetPrintSettings(values.Print);
    return true;
}
