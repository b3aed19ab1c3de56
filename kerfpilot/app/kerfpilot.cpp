// The station program: the application with the station's screens and, as its OPC server, the
// saw's S7-200 reached over Ethernet.

#include <memory>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/cutting/ui/scenewarmup.h"
#include "kerfpilot/plc/ui/s7plcserver.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"

namespace {

class KerfpilotProgram : public CKerfpilotApp {
public:
    KerfpilotProgram() : CKerfpilotApp(StationScreens()) {}

    bool OnInit() override {
        if (!CKerfpilotApp::OnInit()) {
            return false;
        }
        // While the operator opens a pattern, so that the first screen with the machine scene
        // finds the driver ready.
        sceneWarmUp_ = std::make_unique<SceneWarmUp>();
        return true;
    }
    int OnExit() override {
        sceneWarmUp_.reset();
        return CKerfpilotApp::OnExit();
    }

private:
    void StartPlcServer() override { plcServer_ = std::make_unique<S7PlcServer>(); }
    void StopPlcServer() override { plcServer_.reset(); }

    std::unique_ptr<S7PlcServer> plcServer_;
    std::unique_ptr<SceneWarmUp> sceneWarmUp_;
};

}  // namespace

wxIMPLEMENT_APP(KerfpilotProgram);
