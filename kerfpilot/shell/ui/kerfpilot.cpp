// The station program: the application with the station's screens.

#include "kerfpilot/shell/ui/kerfpilotapp.h"

namespace {

class KerfpilotProgram : public CKerfpilotApp {
public:
    KerfpilotProgram() : CKerfpilotApp(PlaceholderScreens()) {}
};

}  // namespace

wxIMPLEMENT_APP(KerfpilotProgram);
