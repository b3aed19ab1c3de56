#include "kerfpilot/shell/ui/statusscreen.h"

using station::ScreenId;

StatusWords CStatusScreen::shownWords_;

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id)
    : CStatusScreen(parent, document, id, shownWords_) {}

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id,
                             StatusWords& shownWords, int faultLineLeft, int pictureLeft)
    : CStationScreen(parent, document, id),
      statusRow_(*this, document, id, shownWords, faultLineLeft, pictureLeft) {}

void CStatusScreen::OnInitialUpdate() {
    statusRow_.Initialise(StatusRowTexts{});
}
