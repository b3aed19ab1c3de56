#include "kerfpilot/plc/ui/simulatedplcserver.h"

#include <wx/timer.h>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/plclinksetting.h"

namespace {

class TickTimer : public opc::LoopTimer, private wxTimer {
public:
    TickTimer(std::chrono::milliseconds period, std::function<void()> tick)
        : tick_(std::move(tick)) {
        Start(static_cast<int>(period.count()));
    }
    ~TickTimer() override { Stop(); }

private:
    void Notify() override { tick_(); }

    std::function<void()> tick_;
};

class WxMessageLoop : public opc::MessageLoop {
public:
    std::unique_ptr<opc::LoopTimer> StartTimer(std::chrono::milliseconds period,
                                               std::function<void()> tick) override {
        return std::make_unique<TickTimer>(period, std::move(tick));
    }
};

}  // namespace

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
