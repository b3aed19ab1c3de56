#include "kerfpilot/shell/ui/statusscreen.h"

using station::ScreenId;

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id)
    : CStationScreen(parent, document, id), statusRow_(*this, document, id) {
    // The PLC's updates reach the shown screen: a screen shown again catches up with the words
    // that changed meanwhile and with the station's status.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown()) {
            statusRow_.RefreshWordValues();
            statusRow_.ShowStatus();
        }
        event.Skip();
    });
}

void CStatusScreen::OnInitialUpdate() {
    statusRow_.Initialise(StatusRowTexts{});
}
