// The station program: the application with the station's screens and, for a site without a
// saw, the simulated S7-200 as its OPC server.

#include <memory>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/plc/ui/simulatedplcserver.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"

namespace {

class KerfpilotProgram : public CKerfpilotApp {
public:
    KerfpilotProgram() : CKerfpilotApp(StationScreens()) {}

private:
    void StartPlcServer() override { plcServer_ = std::make_unique<SimulatedPlcServer>(); }
    void StopPlcServer() override { plcServer_.reset(); }

    std::unique_ptr<SimulatedPlcServer> plcServer_;
};

}  // namespace

wxIMPLEMENT_APP(KerfpilotProgram);
