#include "kerfpilot/plc/ui/s7plcserver.h"

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/plc/plcaddress.h"
#include "kerfpilot/plc/ui/wxmessageloop.h"

namespace {

// A port file that holds no port keeps the link from starting (the frame says why), so the
// default here is never used to reach a PLC.
opc::S7LinkOptions SiteLinkOptions() {
    opc::S7LinkOptions options;
    options.Port = LoadPlcPort(AppFolder()).value_or(kDefaultPlcPort);
    return options;
}

}  // namespace

S7PlcServer::S7PlcServer()
    : loop_(std::make_unique<WxMessageLoop>()),
      server_(SiteLinkOptions()),
      registration_(server_.Register()) {
    opc::SetMessageLoop(loop_.get());
}

S7PlcServer::~S7PlcServer() {
    opc::SetMessageLoop(nullptr);
}
