/*
 * Builds the prepare-cutting dialog from a table of control templates and keeps it as a thin view
 * over PrepareCuttingModel. The setters fill the model before showing, and OnInitDialog copies the
 * model's counters and label settings into the controls once. After that, every typed or chosen
 * group-list entry goes to the model, and ShowModel redraws from it. OK gathers the controls into
 * PrepareCuttingEntries and lets the model decide whether to close, warn or redraw. The printer
 * shown first is the run's queue or a local default; a question to the printing system, polled by
 * a timer, may replace it later.
 */
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/recguard.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <array>

#include "kerfpilot/base/languagetable.h"
#include "labelsmith/postekprinting.h"
#include "platform/printer/defaultprinter.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"

namespace {

using win::ControlKind;
using win::ControlTemplate;
using Dlg = CPrepareCuttingDialog;

// The template rectangles below use the same dialog units.
constexpr int kWidth = 302;  // dialog units
constexpr int kHeight = 283;

// The array size must equal the number of entries. The constructor takes kControls[14] by position
// as the sheets-in-load edit, so adding or removing an entry before it moves the spin button.
// wxRB_GROUP on the first radio starts the group of three label-mode radios.
constexpr std::array<ControlTemplate, 33> kControls{{
    {1321, ControlKind::GroupBox, 7, 4, 288, 150, "锯切设置"},
    {1037, ControlKind::Static, 15, 20, 62, 10, "数据总组数:"},
    {Dlg::kGroupCountId, ControlKind::Static, 82, 20, 60, 10, "0"},
    {1038, ControlKind::Static, 15, 40, 62, 10, "起始组号:"},
    {Dlg::kStartGroupId, ControlKind::Combo, 82, 36, 60, 100, ""},
    {1039, ControlKind::Static, 15, 64, 62, 10, "当前组号:"},
    {Dlg::kCurrentGroupId, ControlKind::Combo, 82, 60, 60, 100, ""},
    {1040, ControlKind::Static, 15, 88, 62, 10, "连续组数:"},
    {Dlg::kContinuousId, ControlKind::Combo, 82, 84, 60, 100, ""},
    {1041, ControlKind::Static, 150, 20, 52, 10, "初始上板数:"},
    {Dlg::kTotalSheetsId, ControlKind::Edit, 204, 18, 40, 14, "", wxTE_READONLY},
    {1050, ControlKind::Static, 150, 42, 52, 10, "待加工板数:"},
    {Dlg::kRemainingSheetsId, ControlKind::Edit, 204, 40, 40, 14, "", wxTE_READONLY},
    {1049, ControlKind::Static, 150, 64, 52, 10, "本次上板数:"},
    {Dlg::kSheetsInLoadId, ControlKind::Edit, 204, 62, 40, 14, ""},
    {Dlg::kContinueId, ControlKind::CheckBox, 15, 110, 150, 12, "连续加工后续图案"},
    {Dlg::kHintId, ControlKind::Static, 15, 128, 272, 22, "提示："},
    {1046, ControlKind::GroupBox, 7, 158, 288, 100, "标签设置"},
    {Dlg::kNoLabelsId, ControlKind::Radio, 15, 172, 60, 12, "不打印", wxRB_GROUP},
    {Dlg::kLabelPrinterId, ControlKind::Radio, 88, 172, 60, 12, "打印输出"},
    {Dlg::kLabelFilesId, ControlKind::Radio, 161, 172, 70, 12, "第三方打印"},
    {1048, ControlKind::Static, 15, 190, 40, 10, "打印机:"},
    {Dlg::kPrinterId, ControlKind::Edit, 58, 188, 226, 14, "", wxTE_READONLY},
    {Dlg::kCollateId, ControlKind::CheckBox, 15, 204, 150, 12, "逐份打印"},
    {Dlg::kTruncateId, ControlKind::CheckBox, 15, 216, 200, 12, "截断文字为打印模板设置长度"},
    {Dlg::kDigitsOnlyId, ControlKind::CheckBox, 15, 228, 200, 12, "自动去除条形码中非数字符号"},
    {1042, ControlKind::Static, 15, 243, 102, 10, "标签尺寸(宽度X高度):"},
    {Dlg::kLabelWidthId, ControlKind::Edit, 120, 241, 40, 14, "", wxTE_READONLY},
    {1043, ControlKind::Static, 163, 243, 8, 10, "X"},
    {Dlg::kLabelHeightId, ControlKind::Edit, 173, 241, 40, 14, "", wxTE_READONLY},
    {1044, ControlKind::Static, 217, 243, 20, 10, "mm"},
    {Dlg::kOkId, ControlKind::Button, 170, 263, 58, 16, "确定"},
    {Dlg::kCancelId, ControlKind::Button, 237, 263, 58, 16, "取消"},
}};

// Shown when the model answers OK with SheetsNotInteger.
constexpr char kNotAnInteger[] = "请输入一个整数。";
// Period of the timer whose handler checks whether the printer answer has arrived.
constexpr int kPrinterWatchMilliseconds = 50;

// A function-local static, built on first use and shared by every dialog instance;
// FreeLanguageTexts frees it for all of them at once.
SharedLanguageTable& DialogTexts() {
    static SharedLanguageTable table;
    return table;
}

// The model and templates hold UTF-8 std::string, and the controls hold wxString; these two
// helpers convert between them.
wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::string Utf8(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

// The cast is not checked, so the id must name a control of exactly type Control, created from
// kControls or in the constructor.
template <typename Control>
Control& ControlAt(const wxWindow& dialog, int id) {
    return *static_cast<Control*>(win::FindControl(dialog, id));
}

}  // namespace

// printerWatch_(this) makes the timer send its events to this dialog, and the wxEVT_TIMER binding
// below receives them.
CPrepareCuttingDialog::CPrepareCuttingDialog(wxWindow* parent)
    : wxDialog(parent, kDialogId, wxString::FromUTF8("锯切设置"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU),
      printerWatch_(this) {
    win::SizeTemplateDialogInUnits(*this, kWidth, kHeight);
    win::CreateControls(*this, kControls);
    // The sheets-in-load edit's rectangle; the spin button goes 3 to the right of it, level with
    // its top.
    const wxRect sheets = win::ControlRect(kControls[14]);
    // GTK draws the up-down pair side by side at its own size.
    auto* spin = new wxSpinButton(this, kSheetsSpinId, wxPoint(sheets.GetRight() + 3, sheets.y),
                                  wxDefaultSize, wxSP_VERTICAL);
    // The spin writes the edit with ChangeValue, which raises no text event. The edit's typed text
    // is only read back in OnOK.
    spin->SetRange(1, PrepareCuttingModel::kLargestSheetsPerLoad);
    spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        ControlAt<wxTextCtrl>(*this, kSheetsInLoadId)
            .ChangeValue(Wx(std::to_string(event.GetPosition())));
    });
    // Escape acts as the Cancel button and the affirmative key as OK, so both reach the handlers
    // bound below.
    SetEscapeId(kCancelId);
    SetAffirmativeId(kOkId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, kOkId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kCancelId);
    // Closing from the title bar also ends with wxID_CANCEL.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPrinterAnswer(); });
    // The three group combos share one handler pair, each bound with its own id and the GroupList
    // that the model keeps for it.
    const std::array<std::pair<int, GroupList>, 3> lists{{{kStartGroupId, GroupList::Start},
                                                          {kCurrentGroupId, GroupList::Current},
                                                          {kContinuousId, GroupList::Continuous}}};
    for (const auto& [id, list] : lists) {
        Bind(
            wxEVT_TEXT, [this, id, list](wxCommandEvent&) { OnTyped(id, list); }, id);
        Bind(
            wxEVT_COMBOBOX, [this, id, list](wxCommandEvent&) { OnChosen(id, list); }, id);
    }
}

void CPrepareCuttingDialog::SetCounters(int groupCount, int currentGroup, int startGroup,
                                        int continuousCount, int totalSheets, int remainingSheets,
                                        int sheetsInLoad) {
    model_.SetCounters(groupCount, currentGroup, startGroup, continuousCount, totalSheets,
                       remainingSheets, sheetsInLoad);
}

// OnInitDialog runs at most once. A second ShowModal, or an explicit OnInitDialog call before it,
// does not refill the controls.
int CPrepareCuttingDialog::ShowModal() {
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CPrepareCuttingDialog::OnInitDialog() {
    if (initialised_) {
        return;
    }
    initialised_ = true;
    // Texts load first so the model has its language table before Open.
    LoadLanguageTexts();
    model_.Open(KnownPrinter());
    // A run's own queue is kept as it is; only without one is the printing system asked.
    if (runPrinter_.empty()) {
        AskForPrinter();
    }
    win::SetControlText(*this, kGroupCountId, std::to_string(model_.GroupCount()));
    win::SetControlText(*this, kTotalSheetsId, std::to_string(model_.TotalSheets()));
    win::SetControlText(*this, kRemainingSheetsId, std::to_string(model_.RemainingSheets()));
    win::SetControlText(*this, kSheetsInLoadId, std::to_string(model_.SheetsInLoad()));
    ControlAt<wxSpinButton>(*this, kSheetsSpinId).SetValue(model_.SheetsInLoad());
    ControlAt<wxCheckBox>(*this, kContinueId).SetValue(model_.ContinueWithFollowing() != 0);
    const PrintSettings& labels = model_.Labels();
    // Any mode other than no labels or text files shows as the label-printer radio.
    const int modeId = labels.PrintMode == PrintSettings::kNoLabels         ? kNoLabelsId
                       : labels.PrintMode == PrintSettings::kLabelTextFiles ? kLabelFilesId
                                                                            : kLabelPrinterId;
    ControlAt<wxRadioButton>(*this, modeId).SetValue(true);
    win::SetControlText(*this, kPrinterId, labels.PrinterName);
    ControlAt<wxCheckBox>(*this, kCollateId).SetValue(labels.Collate != 0);
    ControlAt<wxCheckBox>(*this, kTruncateId).SetValue(labels.TruncateText != 0);
    ControlAt<wxCheckBox>(*this, kDigitsOnlyId).SetValue(labels.DigitsOnly != 0);
    // The casts truncate, so a width of 59.9 shows as 59.
    win::SetControlText(*this, kLabelWidthId, std::to_string(static_cast<int>(labels.LabelWidth)));
    win::SetControlText(*this, kLabelHeightId,
                        std::to_string(static_cast<int>(labels.LabelHeight)));
    // Last, so the lists, hint and OK text reflect the counters just shown.
    ShowModel();
}

// Where labels go as far as the station knows without the scheduler: the run's queue, the
// default printer the environment or lpoptions names, else the site's printer.
std::string CPrepareCuttingDialog::KnownPrinter() const {
    // Example: with no run queue and an empty local default, the print settings' PrinterName is
    // returned.
    if (!runPrinter_.empty()) {
        return runPrinter_;
    }
    const std::string localDefault = printer::LocalDefaultPrinter();
    return localDefault.empty() ? model_.Labels().PrinterName : localDefault;
}

// The queue labels go to with the default printer, asked of the printing system while the
// dialog takes input; a scheduler that does not answer leaves the printer shown as it is.
void CPrepareCuttingDialog::AskForPrinter() {
    // The library path is copied into the lambda, which reads no dialog member.
    printerAnswer_.emplace([library = appFolder_ / kLabelPrinterLibraryName] {
        return LabelPrinterToShow(library, printer::CupsDefaultPrinter());
    });
    // OnPrinterAnswer runs on every tick until an answer arrives.
    printerWatch_.Start(kPrinterWatchMilliseconds);
}

void CPrepareCuttingDialog::OnPrinterAnswer() {
    // Take yields nothing until the answer is ready, so early ticks return and the timer keeps
    // running.
    const std::optional<std::string> queue = printerAnswer_ ? printerAnswer_->Take() : std::nullopt;
    if (!queue) {
        return;
    }
    // Stopping the timer and dropping the answer makes AskingForPrinter false. An empty queue name
    // still ends the wait, but leaves the printer field and model unchanged.
    printerWatch_.Stop();
    printerAnswer_.reset();
    if (!queue->empty()) {
        model_.ShowPrinter(*queue);
        win::SetControlText(*this, kPrinterId, *queue);
    }
}

void CPrepareCuttingDialog::LoadLanguageTexts() {
    SharedLanguageTable& texts = DialogTexts();
    // Reads from appFolder_, so SetAppFolder must come before showing.
    texts.Load(appFolder_, "PrepareCutting");
    const WindowTexts apply = texts.Table().TextsToApply();
    win::ApplyControlTexts(*this, apply.ControlTexts, apply.Caption);
    model_.SetLanguage(texts.Table());
}

void CPrepareCuttingDialog::FreeLanguageTexts() {
    DialogTexts().Free();
}

// The lists, the hint and the OK text as the model holds them. Refilling a list raises text
// events of its own, which are not the operator's and are ignored meanwhile.
void CPrepareCuttingDialog::ShowModel() {
    // Sets showingModel_ for the scope. OnTyped and OnChosen return early while it is set, so the
    // events raised by refilling do not feed back into the model.
    const wxRecursionGuard guard(showingModel_);
    ShowList(kStartGroupId, GroupList::Start);
    ShowList(kCurrentGroupId, GroupList::Current);
    ShowList(kContinuousId, GroupList::Continuous);
    if (model_.HintText()) {
        win::SetControlText(*this, kHintId, *model_.HintText());
    }
    if (model_.OkText()) {
        win::SetControlText(*this, kOkId, *model_.OkText());
    }
}

// Each step compares before writing, so unchanged controls are not touched and raise no events.
void CPrepareCuttingDialog::ShowList(int id, GroupList list) {
    auto& combo = ControlAt<wxComboBox>(*this, id);
    const GroupListState& state = model_.List(list);
    wxArrayString items;
    for (const std::string& item : state.Items) {
        items.Add(Wx(item));
    }
    if (combo.GetStrings() != items) {
        combo.Set(items);
    }
    // A typed prefix stays as typed; only a whole item is shown as the selection.
    const bool showsItem = state.Selection >= 0 && state.Items[state.Selection] == state.Text;
    if (showsItem && combo.GetSelection() != state.Selection) {
        combo.SetSelection(state.Selection);
    }
    // ChangeValue rather than SetValue, so writing the text raises no wxEVT_TEXT.
    if (Utf8(combo.GetValue()) != state.Text) {
        combo.ChangeValue(Wx(state.Text));
    }
}

void CPrepareCuttingDialog::OnTyped(int id, GroupList list) {
    if (showingModel_) {
        return;
    }
    // Read from the control rather than the event, then compared with the model's text.
    const std::string text = Utf8(ControlAt<wxComboBox>(*this, id).GetValue());
    // Choosing an item also changes the text; that is the choice, not typing.
    if (text == model_.List(list).Text) {
        return;
    }
    // The model may change any of the three lists, so all of them are redrawn.
    model_.TypeInto(list, text);
    ShowModel();
}

void CPrepareCuttingDialog::OnChosen(int id, GroupList list) {
    if (showingModel_) {
        return;
    }
    // GetSelection can be wxNOT_FOUND (-1); it is passed to the model as it is.
    model_.Choose(list, ControlAt<wxComboBox>(*this, id).GetSelection());
    ShowModel();
}

void CPrepareCuttingDialog::OnOK() {
    PrepareCuttingEntries entries;
    // The raw text is passed on; the model parses it, and returns SheetsNotInteger when it cannot.
    entries.SheetsText = Utf8(ControlAt<wxTextCtrl>(*this, kSheetsInLoadId).GetValue());
    // If neither the printer radio nor the files radio is set, no labels are printed.
    entries.PrintMode =
        ControlAt<wxRadioButton>(*this, kLabelPrinterId).GetValue() ? PrintSettings::kLabelPrinter
        : ControlAt<wxRadioButton>(*this, kLabelFilesId).GetValue() ? PrintSettings::kLabelTextFiles
                                                                    : PrintSettings::kNoLabels;
    entries.Collate = ControlAt<wxCheckBox>(*this, kCollateId).GetValue() ? 1 : 0;
    entries.TruncateText = ControlAt<wxCheckBox>(*this, kTruncateId).GetValue() ? 1 : 0;
    entries.DigitsOnly = ControlAt<wxCheckBox>(*this, kDigitsOnlyId).GetValue() ? 1 : 0;
    entries.ContinueWithFollowing = ControlAt<wxCheckBox>(*this, kContinueId).GetValue() ? 1 : 0;
    // The dialog closes only on Accepted; every other outcome keeps it open.
    switch (model_.PressOk(entries)) {
        case OkOutcome::Accepted:
            CloseWith(wxID_OK);
            return;
        case OkOutcome::SheetsNotInteger:
            wxMessageBox(Wx(kNotAnInteger), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
            return;
        // Redraws whatever hint and OK text the model set while judging the entries.
        case OkOutcome::AskConfirmation:
        case OkOutcome::Invalid:
            ShowModel();
            return;
    }
}

void CPrepareCuttingDialog::OnCancel() {
    CloseWith(wxID_CANCEL);
}

// The return code is set in both branches, so a dialog shown without a modal loop also reports OK
// or Cancel.
void CPrepareCuttingDialog::CloseWith(int code) {
    SetReturnCode(code);
    if (IsModal()) {
        EndModal(code);
    } else {
        Hide();
    }
}
