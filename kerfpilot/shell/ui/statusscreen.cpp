#include "kerfpilot/shell/ui/statusscreen.h"

#include "kerfpilot/controls/ui/colorstatic.h"

using station::ScreenId;

StatusWords CStatusScreen::shownWords_;

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id)
    : CStatusScreen(parent, document, id, shownWords_) {}

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id,
                             StatusWords& shownWords, int faultLineLeft, int pictureLeft)
    : CStationScreen(parent, document, id),
      statusRow_(*this, document, id, shownWords, faultLineLeft, pictureLeft) {
    // The PLC's updates reach the shown screen: a screen shown again catches up with the words
    // that changed meanwhile.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown()) {
            statusRow_.RefreshWordValues();
        }
        event.Skip();
    });
}

void CStatusScreen::OnInitialUpdate() {
    statusRow_.Initialise(StatusRowTexts{});
}

void CStatusScreen::ShowFaultNotice(const std::string& text) {
    statusRow_.FaultLine().SetText(text);
}
