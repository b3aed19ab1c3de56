/*
 * Builds the simulated PLC and registers it as the server. Its timers run through the wx loop, and
 * it plays the download, the strokes and the machine. The destructor detaches the loop.
 */
#include "kerfpilot/plc/ui/simulatedplcserver.h"

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/plclinksetting.h"
#include "kerfpilot/plc/ui/wxmessageloop.h"

SimulatedPlcServer::SimulatedPlcServer()
    : loop_(std::make_unique<WxMessageLoop>()),
      plc_(std::make_shared<opc::SimulatedS7200>()),
      registration_(plc_->Register()) {
    opc::SetMessageLoop(loop_.get());
    plc_->SetPlaysDownload(true);
    plc_->SetUpdatesPerStroke(SimulatedStrokeUpdates(AppFolder()));
    plc_->SetPlaysMachine(true);
}

SimulatedPlcServer::~SimulatedPlcServer() {
    opc::SetMessageLoop(nullptr);
}
