// The station program: the application with the station's screens and, as its OPC server, the
// saw's S7-200 reached over Ethernet.

#include <memory>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/plc/ui/s7plcserver.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"

namespace {

class KerfpilotProgram : public CKerfpilotApp {
public:
    KerfpilotProgram() : CKerfpilotApp(StationScreens()) {}

private:
    void StartPlcServer() override { plcServer_ = std::make_unique<S7PlcServer>(); }
    void StopPlcServer() override { plcServer_.reset(); }

    std::unique_ptr<S7PlcServer> plcServer_;
};

}  // namespace

wxIMPLEMENT_APP(KerfpilotProgram);
