/*
 * Builds the table of screen creators: each entry maps a ScreenId to a lambda that creates that
 * form view as a child of the given parent, bound to the shared document, and AddMachineScreens
 * then adds its own entries to the same table.
 */
#include "kerfpilot/app/stationscreens.h"

#include "kerfpilot/cutting/ui/formviewf4.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/formviewf5.h"
#include "kerfpilot/plc/ui/machinescreens.h"
#include "kerfpilot/shell/ui/formviewf8.h"

using station::ScreenId;

ScreenCreators StationScreens() {
    ScreenCreators creators;
    creators[ScreenId::F2] = [](wxWindow& parent, CKerfpilotDoc& document) {
        return new CFormViewF2(&parent, document);
    };
    creators[ScreenId::F4] = [](wxWindow& parent, CKerfpilotDoc& document) {
        return new CFormViewF4(&parent, document);
    };
    creators[ScreenId::F5] = [](wxWindow& parent, CKerfpilotDoc& document) {
        return new CFormViewF5(&parent, document);
    };
    creators[ScreenId::F8] = [](wxWindow& parent, CKerfpilotDoc& document) {
        return new CFormViewF8(&parent, document);
    };
    AddMachineScreens(creators);
    return creators;
}
