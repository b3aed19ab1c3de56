#pragma once
// A user-interface thread without windows for the OPC servers' timers: installed as the message
// loop while it lives, its timers tick on the thread that runs it, whenever it runs.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/opc/messageloop.h"

class TimerLoop : public opc::MessageLoop {
public:
    TimerLoop();
    ~TimerLoop() override;
    TimerLoop(const TimerLoop&) = delete;
    TimerLoop& operator=(const TimerLoop&) = delete;

    std::unique_ptr<opc::LoopTimer> StartTimer(std::chrono::milliseconds period,
                                               std::function<void()> tick) override;

    // Ticks the timers that are due, sleeping in between, until done holds or the wait is over;
    // whether done holds.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds wait);

private:
    struct Timer;
    std::vector<Timer*> timers_;
};
