// The station program: the application with the station's screens.

#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/statusscreen.h"

namespace {

class KerfpilotProgram : public CKerfpilotApp {
public:
    KerfpilotProgram() : CKerfpilotApp(StationScreens()) {}
};

}  // namespace

wxIMPLEMENT_APP(KerfpilotProgram);
