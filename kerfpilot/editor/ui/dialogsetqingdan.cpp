/*
 * Builds the column dialog from a template table in dialog units. It binds each of the five rows
 * so that the drop-down and the number edit follow each other. ShowModal first refills the
 * drop-downs from the header's fields and the edits from the loaded map. OnOK reads every number,
 * asks for the required columns and runs the caller's check. Only after all that does it store the
 * numbers, save the map and end the dialog. Every instance shares one text table, which is loaded
 * when it is empty and freed by each instance's destructor.
 */
#include "kerfpilot/editor/ui/dialogsetqingdan.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "kerfpilot/editor/cuttinglistrows.h"
#include "kerfpilot/pattern/patternsettings.h"
#include "kerfpilot/pattern/ui/dialogfields.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"
#include "platform/win/utf8text.h"

using win::ControlKind;
using win::ControlTemplate;
using win::Utf8;
using Dialog = CDialogSetQingdan;

namespace {

constexpr int kRowTop = 10;
// Row(n) is 10 + 26·n, so Row(2) is 62. Edits sit 5 units below a row's top and labels sit 7 units
// below it, which lines them up with the drop-down.
constexpr int kRowStep = 26;  // GTK's drop-down stands taller than an edit: rows apart
constexpr int Row(int n) {
    return kRowTop + n * kRowStep;
}

constexpr std::array<ControlTemplate, 18> kControls{{
    {Dialog::kLabelIds[0], ControlKind::Static, 8, Row(0) + 7, 28, 8, "长度", wxALIGN_RIGHT},
    {Dialog::kNumberIds[0], ControlKind::Edit, 40, Row(0) + 5, 30, 14, ""},
    {Dialog::kNameListIds[0], ControlKind::Combo, 76, Row(0), 130, 80, "", wxCB_READONLY},
    {Dialog::kLabelIds[1], ControlKind::Static, 8, Row(1) + 7, 28, 8, "宽度", wxALIGN_RIGHT},
    {Dialog::kNumberIds[1], ControlKind::Edit, 40, Row(1) + 5, 30, 14, ""},
    {Dialog::kNameListIds[1], ControlKind::Combo, 76, Row(1), 130, 80, "", wxCB_READONLY},
    {Dialog::kLabelIds[2], ControlKind::Static, 8, Row(2) + 7, 28, 8, "数量", wxALIGN_RIGHT},
    {Dialog::kNumberIds[2], ControlKind::Edit, 40, Row(2) + 5, 30, 14, ""},
    {Dialog::kNameListIds[2], ControlKind::Combo, 76, Row(2), 130, 80, "", wxCB_READONLY},
    {Dialog::kLabelIds[3], ControlKind::Static, 8, Row(3) + 7, 28, 8, "材料", wxALIGN_RIGHT},
    {Dialog::kNumberIds[3], ControlKind::Edit, 40, Row(3) + 5, 30, 14, ""},
    {Dialog::kNameListIds[3], ControlKind::Combo, 76, Row(3), 130, 80, "", wxCB_READONLY},
    {Dialog::kLabelIds[4], ControlKind::Static, 8, Row(4) + 7, 28, 8, "厚度", wxALIGN_RIGHT},
    {Dialog::kNumberIds[4], ControlKind::Edit, 40, Row(4) + 5, 30, 14, ""},
    {Dialog::kNameListIds[4], ControlKind::Combo, 76, Row(4), 130, 80, "", wxCB_READONLY},
    {Dialog::kKeepGrainId, ControlKind::CheckBox, 40, Row(5) + 2, 120, 12, "保证纹理方向"},
    {wxID_OK, ControlKind::Button, 40, Row(6) + 2, 50, 15, "确定"},
    {wxID_CANCEL, ControlKind::Button, 106, Row(6) + 2, 50, 15, "取消"},
}};
constexpr int kDialogWidth = 216;  // dialog units
// Row(7) + 2 = 194, which leaves room under the OK and Cancel buttons on row 6.
constexpr int kDialogHeight = Row(7) + 2;

constexpr char kBuiltInCaption[] = "清单数据";
constexpr char kChooseColumns[] = "请指定以下数据所在的列：";

}  // namespace

// A function-local static, so every dialog of this class uses the same table and it is created on
// first use.
SharedLanguageTable& CDialogSetQingdan::Texts() {
    static SharedLanguageTable texts;
    return texts;
}

void CDialogSetQingdan::FreeLanguageTexts() {
    Texts().Free();
}

CDialogSetQingdan::CDialogSetQingdan(wxWindow* parent)
    : wxDialog(parent, 206, Utf8(kBuiltInCaption)) {
    win::SizeTemplateDialogInUnits(*this, kDialogWidth, kDialogHeight);
    win::CreateControls(*this, kControls);
    // Each lambda captures its own row by value, so one handler serves each of the five rows.
    for (int row = 0; row < kListColumnCount; ++row) {
        Bind(
            wxEVT_COMBOBOX, [this, row](wxCommandEvent&) { OnSelChange(row); }, kNameListIds[row]);
        Bind(
            wxEVT_TEXT, [this, row](wxCommandEvent&) { OnNumberChange(row); }, kNumberIds[row]);
    }
    // OK gets its own handler so that the dialog stays open unless OnOK accepts the input and
    // calls EndModal.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

// Frees the shared table at each destruction. The next dialog therefore reads the language file
// again when it is shown.
CDialogSetQingdan::~CDialogSetQingdan() {
    FreeLanguageTexts();
}

void CDialogSetQingdan::LoadColumnMap(const std::filesystem::path& appFolder) {
    // The folder is kept for SaveColumnMap and for loading the language texts later.
    appFolder_ = appFolder;
    columns_ = ::LoadColumnMap(appFolder);
}

void CDialogSetQingdan::SaveColumnMap() const {
    // With no folder loaded, OK accepts the numbers but writes no file.
    if (!appFolder_.empty()) {
        ::SaveColumnMap(appFolder_, columns_);
    }
}

int CDialogSetQingdan::ShowModal() {
    // The controls are refilled at every showing, so a header or map set after construction is
    // picked up.
    FillControls();
    return wxDialog::ShowModal();
}

void CDialogSetQingdan::FillControls() {
    // The grain choice starts unchecked, whatever the last OK accepted.
    keepGrain_ = false;
    static_cast<wxCheckBox*>(win::FindControl(*this, kKeepGrainId))->SetValue(false);
    wxArrayString names;
    // With no header the drop-downs stay empty, so no row shows a selected name.
    if (!header_.empty()) {
        for (const std::string& name : SplitListRow(header_, false).Fields) {
            names.Add(Utf8(name));
        }
    }
    for (int row = 0; row < kListColumnCount; ++row) {
        NameList(row).Set(names);
        // Writes the stored number into the edit, then selects the matching name or none.
        ShowNumber(row);
    }
    // Texts are applied after the controls are filled, together with the caption.
    LoadLanguageTexts();
}

wxComboBox& CDialogSetQingdan::NameList(int row) const {
    return *static_cast<wxComboBox*>(win::FindControl(*this, kNameListIds[row]));
}

void CDialogSetQingdan::ShowNumber(int row) {
    win::SetControlText(*this, kNumberIds[row], text::FormatC("%d", columns_[row]));
    OnNumberChange(row);
}

void CDialogSetQingdan::OnSelChange(int row) {
    if (NameList(row).GetSelection() == wxNOT_FOUND) {
        return;
    }
    // The drop-down selection counts from 0 and column numbers count from 1, so the third name
    // becomes column 3.
    columns_[row] = NameList(row).GetSelection() + 1;
    ShowNumber(row);  // the other rows keep what was typed into them
}

void CDialogSetQingdan::OnNumberChange(int row) {
    const auto* edit = static_cast<wxTextCtrl*>(win::FindControl(*this, kNumberIds[row]));
    const auto column = ReadIntegerField(edit->GetValue().ToUTF8().data());
    wxComboBox& list = NameList(row);
    // A number that does not read, or lies outside 1 to the number of names, clears the selection.
    // With four names, 5 or 0 selects nothing.
    const bool named = column && *column >= 1 && *column <= static_cast<int>(list.GetCount());
    list.SetSelection(named ? *column - 1 : wxNOT_FOUND);
}

void CDialogSetQingdan::OnOK() {
    // The numbers are collected in a local map, and columns_ only takes them once every check has
    // passed.
    ImportColumnMap read{};
    for (int row = 0; row < kListColumnCount; ++row) {
        const auto* edit = static_cast<wxTextCtrl*>(win::FindControl(*this, kNumberIds[row]));
        const auto number = ReadIntegerField(edit->GetValue().ToUTF8().data());
        // The first row whose text is not an integer gets the prompt, and the remaining rows are
        // not read.
        if (!number) {
            PromptField(*this, kNumberIds[row], kEnterInteger);
            return;
        }
        read[row] = *number;
    }
    // The missing rows' labels are joined with a separator into one prompt. That prompt is
    // attached to the first missing row's edit.
    if (const auto missing = RequiredColumnsNotChosen(read); !missing.empty()) {
        std::string names;
        for (const ListColumn row : missing) {
            names += (names.empty() ? "" : "、") +
                     std::string(win::FindControl(*this, kLabelIds[row])->GetLabel().ToUTF8());
        }
        PromptField(*this, kNumberIds[missing.front()], kChooseColumns + names);
        return;
    }
    const bool keepGrain =
        static_cast<wxCheckBox*>(win::FindControl(*this, kKeepGrainId))->GetValue();
    if (check_) {
        // A non-empty text from the caller's check is the refusal. It is shown at the length edit,
        // and the dialog stays open with nothing stored.
        if (const std::string refusal = check_({read, keepGrain}); !refusal.empty()) {
            PromptField(*this, kNumberIds[kLengthColumn], refusal);
            return;
        }
    }
    // Stores the map, saves it, sets the return code and then ends the dialog, so the caller reads
    // Columns and KeepGrain already updated.
    columns_ = read;
    keepGrain_ = keepGrain;
    SaveColumnMap();
    SetReturnCode(wxID_OK);
    // When the dialog is not shown modally, only the return code is set.
    if (IsModal()) {
        EndModal(wxID_OK);
    }
}

void CDialogSetQingdan::LoadLanguageTexts() {
    // The file is read only while the shared table is empty, which happens at the first showing
    // after each free.
    if (Texts().LoadedCount() == 0) {
        Texts().Load(appFolder_, "SetQingdan");
    }
    const WindowTexts texts = Texts().Table().TextsToApply();
    win::ApplyDialogTexts(*this, texts.ControlTexts, texts.Caption);
}
