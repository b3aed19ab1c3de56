/*
 * Fills the station's creator table with the automatic cutting, I/O, M-signal, manual control and
 * machine parameter screens. Each creator builds its screen only when the site's PLC link setting
 * asks for the link.
 */
#include "kerfpilot/plc/ui/machinescreens.h"

#include "kerfpilot/base/plclinksetting.h"
#include "kerfpilot/plc/ui/formviewf10.h"
#include "kerfpilot/plc/ui/formviewf3.h"
#include "kerfpilot/plc/ui/formviewf6.h"
#include "kerfpilot/plc/ui/formviewf7.h"
#include "kerfpilot/plc/ui/formviewf9.h"

using station::ScreenId;

namespace {

template <typename Screen>
ScreenCreator OnSiteLink() {
    // The setting is read from the document's program folder each time the creator runs; a null
    // screen leaves that key without a screen.
    return [](wxWindow& parent, CKerfpilotDoc& document) -> CStationScreen* {
        if (!PlcLinkWanted(document.AppFolder)) {
            return nullptr;
        }
        return new Screen(&parent, document);
    };
}

}  // namespace

void AddMachineScreens(ScreenCreators& creators) {
    creators[ScreenId::F3] = OnSiteLink<CFormViewF3>();
    creators[ScreenId::F6] = OnSiteLink<CFormViewF6>();
    creators[ScreenId::F7] = OnSiteLink<CFormViewF7>();
    creators[ScreenId::F9] = OnSiteLink<CFormViewF9>();
    creators[ScreenId::F10] = OnSiteLink<CFormViewF10>();
}
