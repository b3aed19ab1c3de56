#include "kerfpilot/plc/ui/simulatedplcserver.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win/whilerepainting.h"
#include "tests/kerfpilot/plc/plclink.h"

namespace {

// A client of the simulated server on a recording window; the PLC has changed a word.
class SimulatedPlcServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Plc().SetWord(6, 42);
        ASSERT_EQ(client.Init(&frame, {&image, &job, &downloadActive, folder.Path()}), 1);
    }
    void TearDown() override { EXPECT_EQ(client.Disconnect(), 1); }

    // Runs the loop until a data change arrives, for five seconds at the most.
    void RunUntilDelivered() {
        // Fails the test instead of hanging it when nothing arrives.
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        watchdog.StartOnce(5000);
        loop.Run();
    }

    TempAppFolder folder;
    SimulatedPlcServer server;
    RecordingNotifyWindow frame;
    PlcImage image;
    CuttingJob job;
    std::int32_t downloadActive = 0;
    COPCClient client;
    wxEventLoop loop;
};

TEST_F(SimulatedPlcServerTest, DeliversDataChangesOnTheUserInterfaceThread) {
    std::thread::id deliveredOn;
    frame.OnMessage = [&](const SentMessage&) {
        deliveredOn = std::this_thread::get_id();
        loop.Exit();
    };
    RunUntilDelivered();
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(image.VW[3], 42);
}

// While a window waits on the printer the link's ticks are held, so that the screens do not act
// on the PLC in the middle of the wait: the change the PLC made arrives once the wait has ended.
TEST_F(SimulatedPlcServerTest, HoldsDataChangesWhileAWindowWaitsOnThePrinter) {
    int delivered = 0;
    frame.OnMessage = [&](const SentMessage&) {
        ++delivered;
        loop.Exit();
    };
    std::atomic<int> ticks = 0;
    wxTimer clock;
    clock.Bind(wxEVT_TIMER, [&ticks](wxTimerEvent&) { ++ticks; });
    clock.Start(10);
    win::WhileRepainting([&ticks] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ticks < 100 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    });
    clock.Stop();
    EXPECT_GE(ticks, 100);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(image.VW[3], 0);

    RunUntilDelivered();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(image.VW[3], 42);
}

}  // namespace
