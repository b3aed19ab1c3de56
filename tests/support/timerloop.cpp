/*
 * Runs timers by polling on the calling thread. Each Timer adds itself to timers_ when built and
 * removes itself when destroyed, so whoever holds the returned unique_ptr controls how long it
 * ticks. The loop installs itself as the message loop for its own lifetime. RunUntil fires one due
 * timer per pass and sleeps a millisecond when none is due.
 */
#include "tests/support/timerloop.h"

#include <algorithm>
#include <thread>

struct TimerLoop::Timer : opc::LoopTimer {
    Timer(TimerLoop& loop, std::chrono::milliseconds period, std::function<void()> tick)
        : Loop(loop),
          Period(period),
          Tick(std::move(tick)),
          Next(std::chrono::steady_clock::now() + period) {
        Loop.timers_.push_back(this);
    }
    ~Timer() override { std::erase(Loop.timers_, this); }

    TimerLoop& Loop;
    std::chrono::milliseconds Period;
    std::function<void()> Tick;
    std::chrono::steady_clock::time_point Next;
};

TimerLoop::TimerLoop() {
    opc::SetMessageLoop(this);
}

TimerLoop::~TimerLoop() {
    opc::SetMessageLoop(nullptr);
}

std::unique_ptr<opc::LoopTimer> TimerLoop::StartTimer(std::chrono::milliseconds period,
                                                      std::function<void()> tick) {
    // Periods below 1 ms are raised to 1 ms, so even a zero period leaves a timer due at most once
    // per millisecond.
    return std::make_unique<Timer>(*this, std::max(period, std::chrono::milliseconds(1)),
                                   std::move(tick));
}

bool TimerLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return false;
        }
        // A tick may start or stop timers: each due one found afresh.
        const auto due = std::find_if(timers_.begin(), timers_.end(),
                                      [&](const Timer* timer) { return timer->Next <= now; });
        if (due == timers_.end()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        (*due)->Next = now + (*due)->Period;
        // The copy keeps the function alive while it runs, even if the tick destroys the Timer
        // that owned it.
        const auto tick = (*due)->Tick;  // the tick may end its own timer
        tick();
    }
    return true;
}
