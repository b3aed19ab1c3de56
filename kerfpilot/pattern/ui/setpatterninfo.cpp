/*
 * Runs the pattern settings dialog over a PatternSettings copy that starts from the station
 * defaults and then takes SetValues. ShowModal fills the fields, trims the form when Reduced is
 * set, and applies the language texts. OK reads the fields in order, stopping at the first that
 * does not read, and checks the sheet size against the defaults. Only then does it store the kerf
 * as the blade thickness and end the dialog. Default and Restore replace the values and redraw the
 * fields; typed entries are read only on OK.
 */
#include "kerfpilot/pattern/ui/setpatterninfo.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <array>
#include <optional>
#include <vector>

#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/pattern/ui/dialogfields.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"
#include "platform/win/utf8text.h"

using win::ControlKind;
using win::ControlTemplate;
using win::Utf8;

namespace {

// A compact layout in dialog units; OK and Cancel are the dialog's own buttons.
constexpr std::array<ControlTemplate, 25> kControls{{
    {1037, ControlKind::GroupBox, 7, 4, 246, 118, "基本设置"},
    {1038, ControlKind::Static, 14, 20, 36, 8, "长度", wxALIGN_RIGHT},
    {CSetPatternInfo::kLengthId, ControlKind::Edit, 54, 18, 56, 14, ""},
    {-1, ControlKind::Static, 113, 20, 14, 8, "mm"},
    {1040, ControlKind::Static, 132, 20, 36, 8, "宽度", wxALIGN_RIGHT},
    {CSetPatternInfo::kWidthId, ControlKind::Edit, 172, 18, 56, 14, ""},
    {-1, ControlKind::Static, 231, 20, 14, 8, "mm"},
    {1042, ControlKind::Static, 14, 38, 36, 8, "厚度", wxALIGN_RIGHT},
    {CSetPatternInfo::kThicknessId, ControlKind::Edit, 54, 36, 56, 14, ""},
    {-1, ControlKind::Static, 113, 38, 14, 8, "mm"},
    {1039, ControlKind::Static, 132, 38, 36, 8, "锯片厚度", wxALIGN_RIGHT},
    {CSetPatternInfo::kKerfId, ControlKind::Edit, 172, 36, 56, 14, ""},
    {-1, ControlKind::Static, 231, 38, 14, 8, "mm"},
    {1041, ControlKind::Static, 14, 56, 36, 8, "裁边值", wxALIGN_RIGHT},
    {CSetPatternInfo::kTrimId, ControlKind::Edit, 54, 54, 56, 14, ""},
    {CSetPatternInfo::kQuantityLabelId, ControlKind::Static, 132, 56, 36, 8, "数量", wxALIGN_RIGHT},
    {CSetPatternInfo::kQuantityId, ControlKind::Edit, 172, 54, 56, 14, ""},
    // A whole row, so that the import's group keys show whole.
    {1043, ControlKind::Static, 14, 74, 36, 8, "材料", wxALIGN_RIGHT},
    {CSetPatternInfo::kMaterialId, ControlKind::Edit, 54, 72, 192, 14, ""},
    {CSetPatternInfo::kKeepGrainId, ControlKind::CheckBox, 54, 91, 100, 12, "保证纹理方向"},
    {CSetPatternInfo::kUtilisationId, ControlKind::Static, 14, 106, 230, 10, ""},
    {wxID_OK, ControlKind::Button, 7, 128, 50, 15, "确定"},
    {wxID_CANCEL, ControlKind::Button, 63, 128, 50, 15, "取消"},
    {CSetPatternInfo::kDefaultsId, ControlKind::Button, 147, 128, 50, 15, "默认"},
    {CSetPatternInfo::kRestoreId, ControlKind::Button, 203, 128, 50, 15, "还原"},
}};
// The dialog's size, in the same dialog units as the control layout.
constexpr int kDialogWidth = 260;  // dialog units
constexpr int kDialogHeight = 150;

// Message 0; e.g. a utilisation of 0.873 shows as "板材利用率: 87.3%".
constexpr char kBuiltInUtilisation[] = "板材利用率: %.1f%%";
constexpr char kBuiltInCaption[] = "图案设置";
// Messages 3 and 4, chosen in OnOK by which dimension CheckSheetSize refused.
constexpr char kBuiltInLengthOut[] = "板长度超限";
constexpr char kBuiltInWidthOut[] = "板宽度超限";

// Seven significant digits: a value kept as a float (the blade thickness 4.8) shows as typed,
// not as the double it widens to (4.80000019).
std::string Number(double value) {
    // %.7g also switches to exponent form from 10000000 up, e.g. 12345678 shows as 1.234568e+07.
    return text::FormatC("%.7g", value);
}

}  // namespace

// Unlike the layer dialog, the destructor does not free this table; it stays loaded until
// FreeLanguageTexts.
SharedLanguageTable& CSetPatternInfo::Texts() {
    static SharedLanguageTable texts;
    return texts;
}

void CSetPatternInfo::FreeLanguageTexts() {
    Texts().Free();
}

// defaults_ is held by reference, so the defaults must outlive the dialog. The grain box is always
// disabled: the operator cannot change it, but ReadFields still reads its state.
CSetPatternInfo::CSetPatternInfo(wxWindow* parent, DefaultSettings& defaults)
    : wxDialog(parent, wxID_ANY, Utf8(kBuiltInCaption)), defaults_(defaults), values_(defaults) {
    win::SizeTemplateDialogInUnits(*this, kDialogWidth, kDialogHeight);
    win::CreateControls(*this, kControls);
    win::FindControl(*this, kKeepGrainId)->Disable();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefault(); }, kDefaultsId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRestore(); }, kRestoreId);
}

// Replaces what the constructor copied from the defaults; call it before ShowModal, which shows
// the fields.
void CSetPatternInfo::SetValues(double length, double width, double kerf, double thickness,
                                int keepGrain, const std::string& material, double trim,
                                float utilisation, int quantity, int plannedCount) {
    values_.SetValues(length, width, kerf, thickness, keepGrain, material, trim, utilisation,
                      quantity, plannedCount);
}

int CSetPatternInfo::ShowModal() {
    InitDialog();
    return wxDialog::ShowModal();
}

// Values come first, then the reduced form, then the texts, whose utilisation line is built from
// values_.
void CSetPatternInfo::InitDialog() {
    ShowValues();
    if (values_.Reduced) {
        HideExtraControls();
    }
    LoadLanguageTexts();
}

void CSetPatternInfo::HideExtraControls() {
    // The reduced form hides quantity, grain, Restore and the quantity label. Material and
    // thickness stay visible but disabled, and OK still reads them as shown.
    for (const int id : {kQuantityId, kKeepGrainId, kRestoreId, kQuantityLabelId}) {
        win::FindControl(*this, id)->Hide();
    }
    for (const int id : {kMaterialId, kThicknessId}) {
        win::FindControl(*this, id)->Disable();
    }
}

std::string CSetPatternInfo::Message(std::size_t index, std::string_view builtIn) const {
    return Texts().Table().Message(index, builtIn);
}

void CSetPatternInfo::LoadLanguageTexts() {
    // Loaded only while nothing is loaded, so the first dialog's base folder decides the table
    // until FreeLanguageTexts.
    if (Texts().LoadedCount() == 0) {
        Texts().Load(baseFolder_, "PatternInfo");
    }
    const WindowTexts texts = Texts().Table().TextsToApply();
    win::ApplyDialogTexts(*this, texts.ControlTexts, texts.Caption);
    // Utilisation is kept as a fraction; e.g. 0.8734f times 100 gives 87.34, shown with one
    // decimal as 87.3%.
    win::SetControlText(*this, kUtilisationId,
                        FormatMessage(Message(0, kBuiltInUtilisation), kBuiltInUtilisation,
                                      {static_cast<double>(values_.Utilisation) * 100.0}));
}

void CSetPatternInfo::ShowValues() {
    win::SetControlText(*this, kLengthId, Number(values_.Length));
    win::SetControlText(*this, kWidthId, Number(values_.Width));
    win::SetControlText(*this, kThicknessId, Number(values_.Thickness));
    win::SetControlText(*this, kMaterialId, values_.Material);
    win::SetControlText(*this, kKerfId, Number(values_.Kerf));
    win::SetControlText(*this, kTrimId, Number(values_.Trim));
    win::SetControlText(*this, kQuantityId, text::FormatC("%d", values_.Quantity));
    static_cast<wxCheckBox*>(win::FindControl(*this, kKeepGrainId))
        ->SetValue(values_.KeepGrain != 0);
}

// On any failure the operator is prompted at that field and value is left untouched; inTrimRange
// adds the trim bounds to the check.
bool CSetPatternInfo::ReadNumber(int id, double& value, bool inTrimRange) {
    const auto* edit = static_cast<wxTextCtrl*>(win::FindControl(*this, id));
    const auto number = ReadNumberField(edit->GetValue().ToUTF8().data());
    if (!number) {
        PromptField(*this, id, kEnterNumber);
        return false;
    }
    if (inTrimRange && !InTrimRange(*number)) {
        PromptField(*this, id, EnterNumberBetween(kMinTrim, kMaxTrim));
        return false;
    }
    value = *number;
    return true;
}

bool CSetPatternInfo::ReadFields() {
    // Reads into a copy, so a field that fails leaves values_ exactly as before; values_ is
    // replaced only after every field has read.
    PatternSettings read = values_;
    if (!ReadNumber(kLengthId, read.Length, false) || !ReadNumber(kWidthId, read.Width, false) ||
        !ReadNumber(kThicknessId, read.Thickness, false)) {
        return false;
    }
    read.Material =
        static_cast<wxTextCtrl*>(win::FindControl(*this, kMaterialId))->GetValue().ToUTF8().data();
    // A kerf below 0 or beyond the trim's range would reach init.dat and the nesting.
    if (!ReadNumber(kKerfId, read.Kerf, true) || !ReadNumber(kTrimId, read.Trim, true)) {
        return false;
    }
    // The box's bool is stored as the int KeepGrain, 1 or 0.
    read.KeepGrain = static_cast<wxCheckBox*>(win::FindControl(*this, kKeepGrainId))->GetValue();
    const auto* quantity = static_cast<wxTextCtrl*>(win::FindControl(*this, kQuantityId));
    // The quantity gets no range check, only that it reads as an integer.
    const auto count = ReadIntegerField(quantity->GetValue().ToUTF8().data());
    if (!count) {
        PromptField(*this, kQuantityId, kEnterInteger);
        return false;
    }
    read.Quantity = *count;
    values_ = read;
    return true;
}

void CSetPatternInfo::OnOK() {
    if (!ReadFields()) {
        return;
    }
    // Caption message 2 titles the size refusal; the dialog stays open for a correction.
    const SheetSizeCheck size = CheckSheetSize(values_.Length, values_.Width, defaults_);
    if (size != SheetSizeCheck::Ok) {
        const bool length = size == SheetSizeCheck::LengthOutOfRange;
        wxMessageDialog(this,
                        Utf8(length ? Message(3, kBuiltInLengthOut) : Message(4, kBuiltInWidthOut)),
                        Utf8(Message(2, kBuiltInCaption)), wxOK)
            .ShowModal();
        return;
    }
    // Reached only after every field and the sheet size have passed, so a refused OK never changes
    // the blade thickness.
    KeepBladeThickness(values_.Kerf, defaults_, baseFolder_);
    // The return code is set even when the dialog is not shown modally; EndModal is called only
    // when it is.
    SetReturnCode(wxID_OK);
    if (IsModal()) {
        EndModal(wxID_OK);
    }
}

// Overwrites the shown values with the defaults; the edits are read again only on OK.
void CSetPatternInfo::OnDefault() {
    values_.SetDefaults(defaults_);
    ShowValues();
}

void CSetPatternInfo::OnRestore() {
    values_.Restore();
    ShowValues();
}
