#pragma once
// The user-interface thread's timers, through which a server delivers its data changes: they
// arrive on the thread that connected, between its other messages. A program with windows
// installs its loop; without one, changes arrive only when a caller pumps the server.

#include <chrono>
#include <functional>
#include <memory>

namespace opc {

// Stops ticking when destroyed.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;
};

class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // Calls tick on the user-interface thread every period until the timer is destroyed.
    virtual std::unique_ptr<LoopTimer> StartTimer(std::chrono::milliseconds period,
                                                  std::function<void()> tick) = 0;
};

// Process-wide; null removes it. The loop must outlive every server that started a timer on it.
void SetMessageLoop(MessageLoop* loop);
MessageLoop* CurrentMessageLoop();

}  // namespace opc
