#include "kerfpilot/editor/ui/formviewf5.h"

namespace {

// In F5.txt the indices 118 and 119 are tool tips; the settings question takes its own two.
constexpr EditorScreenVariant kF5{
    .Id = station::ScreenId::F5,
    .LanguageFile = "F5",
    .TreeId = 1079,
    .TreeHeight = 317,
    .PatternButtonTops = {104, 133, 162, 195},
    .HasPendingList = false,
    .FailedUpdateLed = led::kRed,
    .FaultMessage = 85,
    .NormalState1994Message = -1,
    .RecoveryMessage = 101,
    .FirstToolTipMessage = 103,
    .StatusLineMessage = 95,
    .NoPatternMessage = 91,
    .SettingsQuestionMessage = 135,
    .Editing = {.ManualLayoutNumbers = true, .TrimRefusedMessage = 0},
};

}  // namespace

int CFormViewF5::armedToolIndex_ = 0;

CFormViewF5::CFormViewF5(wxWindow* parent, CKerfpilotDoc& document)
    : CEditorScreen(parent, document, kF5, armedToolIndex_) {}
