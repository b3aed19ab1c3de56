/*
 * Builds the nesting screen from the shared editor screen with the F2 table, then, once the base's
 * initial update has made the editor, attaches the pending-list view and sets the nesting job to
 * the open pattern's sheet. The view reaches the job through the command set it builds. Cell edits
 * of list 1090 go through that view, so they are answered with 1 and dropped until OnInitialUpdate
 * has created it.
 */
#include "kerfpilot/editor/ui/formviewf2.h"

#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/editor/ui/pendinglistview.h"
#include "kerfpilot/shell/kerfpilotdoc.h"

namespace {

constexpr EditorScreenVariant kF2{
    .Id = station::ScreenId::F2,
    .LanguageFile = "F2",
    .TreeId = 1089,
    .TreeHeight = 159,
    .PatternButtonTops = {246, 102, 131, 164},
    .HasPendingList = true,
    .FailedUpdateLed = led::kYellow,
    .FaultMessage = 114,
    .NormalState1994Message = 117,
    .RecoveryMessage = 126,
    .FirstToolTipMessage = 128,
    .StatusLineMessage = 124,
    .NoPatternMessage = 174,
    .SettingsQuestionMessage = 118,
    .Editing = {.ManualLayoutNumbers = false, .TrimRefusedMessage = 3},
};

}  // namespace

// Static, so every instance of this class shares one latched tool; the base keeps only a reference
// to this int.
int CFormViewF2::armedToolIndex_ = 0;

CFormViewF2::CFormViewF2(wxWindow* parent, CKerfpilotDoc& document)
    : CEditorScreen(parent, document, kF2, armedToolIndex_), nesting_(document.Defaults()) {
    win::BindMessage(*this, kListCellChangedMessage, &CFormViewF2::OnListCellChanged, this);
}

CFormViewF2::~CFormViewF2() = default;

void CFormViewF2::OnInitialUpdate() {
    CEditorScreen::OnInitialUpdate();
    // Made only here, after the base update: its constructor dereferences the screen's editor,
    // which does not exist before OnInitialUpdate.
    pendingView_ = std::make_unique<CPendingListView>(*this, nesting_);
    // Called directly so the job takes the sheet of whatever pattern is already open.
    OnHeaderFilled();
}

win::LResult CFormViewF2::OnListCellChanged(win::WParam id, win::LParam edit) {
    if (id != kPendingListId || !pendingView_) {
        return 1;
    }
    // The LParam carries a pointer to the edit record; it is read only after the id and view
    // checks above.
    const auto& cell = *reinterpret_cast<const ListCellEdit*>(edit);
    pendingView_->Commands().OnCellChanged(cell.Row, cell.Column, cell.Text);
    pendingView_->FitColumns();
    return 0;
}

void CFormViewF2::OnHeaderFilled() {
    const PatternModel& pattern = Document().Pattern;
    nesting_.Init(pattern.SheetLength, pattern.SheetWidth, pattern.Kerf, pattern.Trim,
                  pattern.Trim);
}
