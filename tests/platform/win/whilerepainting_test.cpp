#include "platform/win/whilerepainting.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/usermessage.h"

namespace {

constexpr win::MessageId kPlcUpdate = 0x464;

// Notes, at each tick, whether ticks are held.
class NotingTimer : public wxTimer {
public:
    void Notify() override {
        held.push_back(win::TimersHeld());
        ++ticks;
    }
    std::vector<bool> held;
    std::atomic<int> ticks = 0;
};

// A wait on a job: the job's result comes back; the timers that fire meanwhile see their ticks
// held, and a posted message (as the PLC link posts its changes) waits for the wait's end.
TEST(WhileRepainting, TimersAreHeldAndPostedMessagesWaitUntilTheJobEnds) {
    wxEvtHandler screen;
    int handled = 0;
    win::BindMessage(screen, kPlcUpdate, [&handled](win::WParam, win::LParam) {
        ++handled;
        return win::LResult{0};
    });
    NotingTimer timer;
    timer.Start(10);
    ASSERT_TRUE(win::PostMessage(&screen, kPlcUpdate));
    const int result = win::WhileRepainting([&timer] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (timer.ticks < 3 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 7;
    });
    timer.Stop();
    EXPECT_EQ(result, 7);
    EXPECT_GE(timer.ticks, 3);
    EXPECT_EQ(timer.held, std::vector<bool>(timer.held.size(), true));
    EXPECT_FALSE(win::TimersHeld());
    EXPECT_EQ(handled, 0);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(handled, 1);
}

}  // namespace
