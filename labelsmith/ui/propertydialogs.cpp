/*
 * Builds the property dialogs from constant control tables in dialog units, using the platform/win
 * helpers to size each dialog, create its controls and find them again by id. Each constructor
 * fills the controls from its model, and TransferDataFromWindow, which wx calls when OK is
 * pressed, writes the values back. When it returns false the dialog stays open, after Refuse has
 * shown a message and put focus on the control at fault. Parsing and checking belong to the model
 * types (ParseWidth, ParseSize, Confirm); the dialogs move text, selections, rotation and check
 * states.
 */
#include "labelsmith/ui/propertydialogs.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <array>

#include "labelsmith/labeleditor.h"
#include "labelsmith/postekprinting.h"
#include "labelsmith/ui/toolimages.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"
#include "platform/win/fonts.h"

namespace {

using win::ControlKind;
using namespace control_id;

constexpr int kDialogFontHeight = -11;  // MS Shell Dlg 8 points at 96 dpi

wxString FromUtf8(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

std::string ToUtf8(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

// No check is made: the id must name a control of that class that was created in the dialog.
template <class Control>
Control& Get(wxWindow& dialog, int id) {
    return *static_cast<Control*>(win::FindControl(dialog, id));
}

// Caption, font and the controls of a dialog template of the given size in dialog units.
void BuildDialog(wxDialog& dialog, int width, int height,
                 std::span<const win::ControlTemplate> controls) {
    dialog.SetFont(win::MakeFont("MS Shell Dlg", kDialogFontHeight));
    win::SizeTemplateDialogInUnits(dialog, width, height);
    win::CreateControls(dialog, controls);
    // The OK button, where the layout has one, becomes the default, so Enter presses it.
    if (auto* ok = win::FindControl(dialog, wxID_OK)) {
        static_cast<wxButton*>(ok)->SetDefault();
    }
}

// The box is modal and parented to the dialog; focus then goes to the control the user must
// correct.
void Refuse(wxWindow& dialog, std::string_view text, int control) {
    wxMessageBox(FromUtf8(text), FromUtf8(editor_text::kApplicationTitle),
                 wxOK | wxICON_EXCLAMATION, &dialog);
    win::FindControl(dialog, control)->SetFocus();
}

void SetRotation(wxWindow& dialog, const std::array<int, 4>& ids, int rotation) {
    // A Rotation from 0 to 3 picks the radio at that index (2 gives the 180 button); any other
    // value selects the first.
    Get<wxRadioButton>(dialog, ids[rotation >= 0 && rotation < 4 ? rotation : 0]).SetValue(true);
}

// Reverse of SetRotation: the index of the first checked radio, or 0 when none is checked.
int Rotation(wxWindow& dialog, const std::array<int, 4>& ids) {
    for (int i = 0; i < 4; ++i) {
        if (Get<wxRadioButton>(dialog, ids[i]).GetValue()) {
            return i;
        }
    }
    return 0;
}

// Appends in order, so a list index equals the model's entry index, which the selection numbers
// passed to and from the model rely on.
void Fill(wxComboBox& box, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        box.Append(FromUtf8(entry));
    }
}

// Controls with id -1 are captions that are never looked up.
constexpr std::array<win::ControlTemplate, 4> kLineLayout{{
    {-1, ControlKind::Static, 10, 12, 30, 8, "线宽"},
    {kLineWidth, ControlKind::Edit, 42, 10, 50, 14, ""},
    {wxID_OK, ControlKind::Button, 105, 7, 50, 14, "确定"},
    {wxID_CANCEL, ControlKind::Button, 105, 25, 50, 14, "取消"},
}};

// An array's index is the model's Rotation value, from 0 to 270 degrees; both arrays share
// kRotation0.
constexpr std::array<int, 4> kTextRotations{kRotation0, kTextRotation90, kTextRotation180,
                                            kTextRotation270};
constexpr std::array<win::ControlTemplate, 10> kTextLayout{{
    {-1, ControlKind::Static, 10, 14, 24, 8, "文本"},
    {kText, ControlKind::Combo, 38, 10, 120, 80, "", wxCB_DROPDOWN},
    {-1, ControlKind::GroupBox, 10, 38, 148, 32, "旋转"},
    {kRotation0, ControlKind::Radio, 16, 53, 33, 12, "0", wxRB_GROUP},
    {kTextRotation90, ControlKind::Radio, 50, 53, 33, 12, "90"},
    {kTextRotation180, ControlKind::Radio, 84, 53, 33, 12, "180"},
    {kTextRotation270, ControlKind::Radio, 118, 53, 33, 12, "270"},
    {kCentred, ControlKind::CheckBox, 12, 78, 60, 12, "居中"},
    {wxID_OK, ControlKind::Button, 168, 7, 50, 14, "确定"},
    {wxID_CANCEL, ControlKind::Button, 168, 25, 50, 14, "取消"},
}};

constexpr std::array<int, 4> kCodeRotations{kRotation0, kCodeRotation90, kCodeRotation180,
                                            kCodeRotation270};
constexpr std::array<win::ControlTemplate, 13> kCodeLayout{{
    {kPrintDigits, ControlKind::CheckBox, 12, 10, 90, 12, "打印编码数字"},
    {-1, ControlKind::Static, 10, 31, 40, 8, "编码标准"},
    {-1, ControlKind::GroupBox, 10, 54, 162, 32, "旋转方向"},
    {kRotation0, ControlKind::Radio, 18, 69, 34, 12, "0", wxRB_GROUP},
    {kCodeRotation90, ControlKind::Radio, 54, 69, 34, 12, "90"},
    {kCodeRotation180, ControlKind::Radio, 90, 69, 34, 12, "180"},
    {kCodeRotation270, ControlKind::Radio, 126, 69, 34, 12, "270"},
    {-1, ControlKind::Static, 10, 98, 40, 8, "编码"},
    {kField, ControlKind::Combo, 52, 94, 120, 80, "", wxCB_READONLY},
    {-1, ControlKind::Static, 10, 122, 40, 8, "固定编码"},
    {kValue, ControlKind::Edit, 52, 119, 120, 14, ""},
    {wxID_OK, ControlKind::Button, 182, 7, 50, 14, "确定"},
    {wxID_CANCEL, ControlKind::Button, 182, 25, 50, 14, "取消"},
}};

// The symbology is picked from its list, never typed: a drop-down without a text field.
constexpr win::ControlTemplate kSymbologyPlace{kSymbology, ControlKind::Combo, 52, 27, 120, 120,
                                               ""};

constexpr std::array<win::ControlTemplate, 8> kLabelLayout{{
    {-1, ControlKind::Static, 10, 12, 40, 8, "标签宽度"},
    {kLabelWidth, ControlKind::Edit, 52, 10, 50, 14, ""},
    {-1, ControlKind::Static, 106, 12, 16, 8, "mm"},
    {-1, ControlKind::Static, 10, 32, 40, 8, "标签高度"},
    {kLabelHeight, ControlKind::Edit, 52, 30, 50, 14, ""},
    {-1, ControlKind::Static, 106, 32, 16, 8, "mm"},
    {wxID_OK, ControlKind::Button, 132, 7, 50, 14, "确定"},
    {wxID_CANCEL, ControlKind::Button, 132, 25, 50, 14, "取消"},
}};

// The picture is listed first; the about constructor takes the first child to set its bitmap.
constexpr std::array<win::ControlTemplate, 3> kAboutLayout{{
    {-1, ControlKind::Picture, 11, 17, 21, 20, ""},
    {-1, ControlKind::Static, 40, 20, 119, 8, "Labelsmith 1.0 版"},
    {wxID_OK, ControlKind::Button, 178, 7, 50, 14, "确定"},
}};

}  // namespace

CDialogSetLine::CDialogSetLine(wxWindow* parent, LineDialogModel& model)
    : wxDialog(parent, dialog_id::kSetLine, wxString::FromUTF8("线型设置")), model_(model) {
    BuildDialog(*this, 165, 48, kLineLayout);
    // The width is shown as an integer via to_string.
    win::SetControlText(*this, kLineWidth, std::to_string(model.Width));
}

bool CDialogSetLine::TransferDataFromWindow() {
    const auto width =
        LineDialogModel::ParseWidth(ToUtf8(Get<wxTextCtrl>(*this, kLineWidth).GetValue()));
    // A width that fails to parse leaves the model unchanged and keeps the dialog open.
    if (!width) {
        Refuse(*this, kLineWidthRefusal, kLineWidth);
        return false;
    }
    model_.Width = *width;
    return true;
}

CDialogSetStatic::CDialogSetStatic(wxWindow* parent, TextDialogModel& model)
    : wxDialog(parent, dialog_id::kSetStatic, wxString::FromUTF8("静态文本设置")), model_(model) {
    BuildDialog(*this, 228, 96, kTextLayout);
    auto& text = Get<wxComboBox>(*this, kText);
    Fill(text, model.Entries());
    // A non-negative InitialSelection picks a listed entry; otherwise the model's own text is
    // shown as typed text.
    if (const int selection = model.InitialSelection(); selection >= 0) {
        text.SetSelection(selection);
    } else {
        text.SetValue(FromUtf8(model.Text));
    }
    SetRotation(*this, kTextRotations, model.Rotation);
    Get<wxCheckBox>(*this, kCentred).SetValue(model.Centred);
}

bool CDialogSetStatic::TransferDataFromWindow() {
    const auto& text = Get<wxComboBox>(*this, kText);
    model_.Rotation = Rotation(*this, kTextRotations);
    model_.Centred = Get<wxCheckBox>(*this, kCentred).GetValue();
    // The text is never refused: Confirm gets the list selection (-1 when the text was typed)
    // together with the text itself.
    model_.Confirm(text.GetSelection(), ToUtf8(text.GetValue()));
    return true;
}

CDialogSetCode::CDialogSetCode(wxWindow* parent, BarcodeDialogModel& model)
    : wxDialog(parent, dialog_id::kSetCode, wxString::FromUTF8("条形码设置")), model_(model) {
    BuildDialog(*this, 242, 142, kCodeLayout);
    auto& printDigits = Get<wxCheckBox>(*this, kPrintDigits);
    printDigits.SetValue(model.PrintDigits);
    // The symbology is a wxChoice made here, not by the template table, placed at the template's
    // position and width with default height, then moved in the tab order to follow the
    // print-digits box.
    const wxRect place = win::ControlRect(kSymbologyPlace);
    auto* symbology =
        new wxChoice(this, kSymbology, place.GetPosition(), wxSize(place.width, wxDefaultCoord));
    symbology->MoveAfterInTabOrder(&printDigits);
    for (const char* name : kBarcodeSymbologyNames) {
        symbology->Append(FromUtf8(name));
    }
    // An out-of-range Symbology leaves nothing selected, so OK would then pass -1 to Confirm.
    if (model.Symbology >= 0 && model.Symbology < std::ssize(kBarcodeSymbologyNames)) {
        symbology->SetSelection(model.Symbology);
    }
    auto& field = Get<wxComboBox>(*this, kField);
    Fill(field, model.Entries());
    if (const int chosen = model.InitialEntry(); chosen >= 0) {
        field.SetSelection(chosen);
    }
    win::SetControlText(*this, kValue, model.Value);
    SetRotation(*this, kCodeRotations, model.Rotation);
}

bool CDialogSetCode::TransferDataFromWindow() {
    const int symbology = Get<wxChoice>(*this, kSymbology).GetSelection();
    // Confirm checks the symbology, field and value together; on refusal the message for the
    // chosen symbology is shown and focus goes to the value field.
    if (!model_.Confirm(symbology, Get<wxComboBox>(*this, kField).GetSelection(),
                        ToUtf8(Get<wxTextCtrl>(*this, kValue).GetValue()))) {
        Refuse(*this, model_.Refusal(symbology), kValue);
        return false;
    }
    // The check box and rotation are stored only after Confirm accepts.
    model_.PrintDigits = Get<wxCheckBox>(*this, kPrintDigits).GetValue();
    model_.Rotation = Rotation(*this, kCodeRotations);
    return true;
}

CDialogSetLabel::CDialogSetLabel(wxWindow* parent, LabelSizeModel& model)
    : wxDialog(parent, dialog_id::kSetLabel, wxString::FromUTF8("标签设置")), model_(model) {
    BuildDialog(*this, 192, 52, kLabelLayout);
    // %g drops needless zeros: 50.0 is shown as "50", 62.5 as "62.5".
    win::SetControlText(*this, kLabelWidth, text::FormatC("%g", model.Width));
    win::SetControlText(*this, kLabelHeight, text::FormatC("%g", model.Height));
}

bool CDialogSetLabel::TransferDataFromWindow() {
    const auto width =
        LabelSizeModel::ParseSize(ToUtf8(Get<wxTextCtrl>(*this, kLabelWidth).GetValue()));
    if (!width) {
        Refuse(*this, kLabelSizeRefusal, kLabelWidth);
        return false;
    }
    // Both sizes must parse before either is stored, so a bad height leaves the model's width as
    // it was.
    const auto height =
        LabelSizeModel::ParseSize(ToUtf8(Get<wxTextCtrl>(*this, kLabelHeight).GetValue()));
    if (!height) {
        Refuse(*this, kLabelSizeRefusal, kLabelHeight);
        return false;
    }
    model_.Width = *width;
    model_.Height = *height;
    return true;
}

CLabelsmithAboutDialog::CLabelsmithAboutDialog(wxWindow* parent)
    : wxDialog(parent, dialog_id::kAbout, wxString::FromUTF8("关于 Labelsmith")) {
    // Uses its own font and size, but the same control creation as BuildDialog; it has no
    // SetDefault call.
    SetFont(win::MakeFont("宋体", -12));
    win::SizeTemplateDialogInUnits(*this, 235, 55);
    win::CreateControls(*this, kAboutLayout);
    static_cast<wxStaticBitmap*>(GetChildren().front())->SetBitmap(ApplicationIcon());
}
