#include "kerfpilot/plc/ui/wxmessageloop.h"

#include <wx/timer.h>

#include "platform/win/whilerepainting.h"

namespace {

class TickTimer : public opc::LoopTimer, private wxTimer {
public:
    TickTimer(std::chrono::milliseconds period, std::function<void()> tick)
        : tick_(std::move(tick)) {
        Start(static_cast<int>(period.count()));
    }
    ~TickTimer() override { Stop(); }

private:
    // A data change that arrives while a window waits on the printer is taken at the next tick.
    void Notify() override {
        if (!win::TimersHeld()) {
            tick_();
        }
    }

    std::function<void()> tick_;
};

}  // namespace

std::unique_ptr<opc::LoopTimer> WxMessageLoop::StartTimer(std::chrono::milliseconds period,
                                                          std::function<void()> tick) {
    return std::make_unique<TickTimer>(period, std::move(tick));
}
