/*
 * Builds the eight-row machine parameter screen and keeps it in step with the PLC. The constructor
 * lays out a caption, a range text and a keypad field for each row of MachineParameterRows, in row
 * order, so fields_[i] belongs to rows_[i]. RefreshAreas fills every field from the VD reals of
 * the image. A keypad entry goes through OnValueEntered to the PLC and, once taken, into the
 * parameter list.
 */
#include "kerfpilot/plc/ui/formviewf10.h"

#include <wx/stattext.h>

#include <algorithm>
#include <stdexcept>

#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"

namespace {

// The top of each row's controls, in template units. With more than eight rows, .at() throws
// out_of_range.
constexpr std::array kRowTops{38, 59, 82, 104, 126, 148, 170, 192};

}  // namespace

CFormViewF10::CFormViewF10(wxWindow* parent, CKerfpilotDoc& document)
    : CPlcScreen(parent, document, station::ScreenId::F10),
      rows_(MachineParameterRows(document.Defaults())) {
    using win::ControlKind;
    std::vector<win::ControlTemplate> controls{
        {kGroupBoxId, ControlKind::GroupBox, 7, 7, 660, 373, "参数设置"}};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int top = kRowTops.at(i);
        controls.push_back({rows_[i].CaptionId, ControlKind::Static, 26, top + 3, 147, 12,
                            rows_[i].Caption, wxALIGN_RIGHT});
        controls.push_back(
            {rows_[i].RangeId, ControlKind::Static, 248, top + 3, 171, 12, rows_[i].RangeText});
    }
    win::CreateControls(*this, controls);
    // The handler keeps a reference to its row. That holds because rows_ is filled once in the
    // initialiser list and never resized afterwards. i counts the fields made so far, so field i
    // takes row i's top.
    for (const MachineParameterRow& row : rows_) {
        const std::size_t i = fields_.size();
        const wxRect place = win::ControlRect(
            {row.Field.FieldId, ControlKind::Custom, 176, kRowTops.at(i), 69, 16, ""});
        auto* field =
            new CNumKeyBoardStatic(this, row.Field.FieldId, place.GetPosition(), place.GetSize());
        field->SetLimits(row.Field.Low, row.Field.High);
        field->SetTextLocked("0");
        fields_.push_back(field);
        Bind(
            wxEVT_BUTTON, [this, &row](wxCommandEvent&) { OnValueEntered(row); },
            row.Field.FieldId);
    }
}

CNumKeyBoardStatic& CFormViewF10::Field(int id) const {
    const auto found = std::find_if(fields_.begin(), fields_.end(),
                                    [id](const CNumKeyBoardStatic* f) { return f->GetId() == id; });
    if (found == fields_.end()) {
        throw std::out_of_range("no such field");
    }
    return **found;
}

void CFormViewF10::SetUpControls() {
    // The clamp origin's range names the limits in force.
    const DefaultSettings& settings = Document().Defaults();
    win::SetControlText(*this, kHomeOffsetRangeId,
                        HomeOffsetRangeText(ControlText(*this, kHomeOffsetRangeId),
                                            settings.HomeOffsetMin, settings.HomeOffsetMax));
}

void CFormViewF10::RefreshAreas() {
    CopyArea(reals_, Image().VD);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const PlcValueField& field = rows_[i].Field;
        // Address is a byte offset into VD and each real takes four bytes, so an address of 8
        // reads reals_[2].
        fields_[i]->SetTextLocked(PlcRealText(reals_.at(field.Address / 4), field.Format));
    }
}

// A value the PLC took goes into the parameter list at once, not only at the exit.
void CFormViewF10::OnValueEntered(const MachineParameterRow& row) {
    // The callback captures the document rather than the screen, and rewrites the system
    // parameters only when the write was taken.
    WriteField(Field(row.Field.FieldId), row.Field.Area, row.Field.Address, kMachineParameterWriter,
               ControlText(*this, row.CaptionId), [document = &Document()](bool taken) {
                   if (taken) {
                       document->WriteSystemParameters();
                   }
               });
}
