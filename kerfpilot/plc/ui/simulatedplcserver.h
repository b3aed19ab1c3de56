#pragma once
// The simulated S7-200 as the station's OPC server "S7200.OPCServer", for a site without a saw:
// it plays the PLC's side of the group download (its strokes as long as ini/plcstroke.txt says)
// and the saw that the manual buttons drive, and
// its data changes arrive on timers of the user-interface thread at the group's update rate.
// Create it on that thread after wx started, before the link is started, and keep it for the
// life of the program.

#include <memory>

#include "platform/opc/simulateds7200.h"

class SimulatedPlcServer {
public:
    SimulatedPlcServer();
    ~SimulatedPlcServer();
    SimulatedPlcServer(const SimulatedPlcServer&) = delete;
    SimulatedPlcServer& operator=(const SimulatedPlcServer&) = delete;

    opc::SimulatedS7200& Plc() { return *plc_; }

private:
    std::unique_ptr<opc::MessageLoop> loop_;
    std::shared_ptr<opc::SimulatedS7200> plc_;
    opc::ServerRegistration registration_;
};
