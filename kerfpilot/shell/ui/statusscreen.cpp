#include "kerfpilot/shell/ui/statusscreen.h"

#include "kerfpilot/shell/ui/formviewf8.h"

using station::ScreenId;

StatusWords CStatusScreen::shownWords_;

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id)
    : CStatusScreen(parent, document, id, shownWords_) {}

CStatusScreen::CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id,
                             StatusWords& shownWords)
    : CStationScreen(parent, document, id), statusRow_(*this, shownWords) {}

void CStatusScreen::OnInitialUpdate() {
    statusRow_.Initialise(StatusRowTexts{});
}

ScreenCreators StationScreens() {
    ScreenCreators creators;
    for (const auto id : {ScreenId::F2, ScreenId::F4, ScreenId::F5}) {
        creators[id] = [id](wxWindow& parent, CKerfpilotDoc& document) {
            return new CStatusScreen(&parent, document, id);
        };
    }
    creators[ScreenId::F8] = [](wxWindow& parent, CKerfpilotDoc& document) {
        return new CFormViewF8(&parent, document);
    };
    return creators;
}
