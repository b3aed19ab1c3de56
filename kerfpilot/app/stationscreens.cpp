#include "kerfpilot/app/stationscreens.h"

#include "kerfpilot/shell/ui/formviewf8.h"
#include "kerfpilot/shell/ui/statusscreen.h"

using station::ScreenId;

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
