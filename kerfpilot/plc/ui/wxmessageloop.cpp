#include "kerfpilot/plc/ui/wxmessageloop.h"

#include <wx/timer.h>

#include "platform/win/whilerepainting.h"

namespace {

// Each tick arms the next before it runs. A tick may open a box (the screens hear of a data
// change within it), and GTK runs no timer inside its own tick: a periodic timer would hold the
// link, and every tick after it, until the operator closes the box.
class TickTimer : public opc::LoopTimer, private wxTimer {
public:
    TickTimer(std::chrono::milliseconds period, std::function<void()> tick)
        : period_(static_cast<int>(period.count())), tick_(std::move(tick)) {
        StartOnce(period_);
    }
    ~TickTimer() override { Stop(); }

private:
    // A data change that arrives while a window waits on the printer is taken at the next tick.
    // The tick may destroy this timer: it runs on a copy, and nothing of the timer is used after.
    void Notify() override {
        StartOnce(period_);
        if (!win::TimersHeld()) {
            const auto tick = tick_;
            tick();
        }
    }

    int period_;
    std::function<void()> tick_;
};

}  // namespace

std::unique_ptr<opc::LoopTimer> WxMessageLoop::StartTimer(std::chrono::milliseconds period,
                                                          std::function<void()> tick) {
    return std::make_unique<TickTimer>(period, std::move(tick));
}
