#include "kerfpilot/plc/ui/simulatedplcserver.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <thread>

#include "tests/kerfpilot/plc/plclink.h"

namespace {

TEST(SimulatedPlcServer, DeliversDataChangesOnTheUserInterfaceThread) {
    TempAppFolder folder;
    SimulatedPlcServer server;
    server.Plc().SetWord(6, 42);
    RecordingNotifyWindow frame;
    PlcImage image;
    CuttingJob job;
    std::int32_t downloadActive = 0;
    COPCClient client;
    ASSERT_EQ(client.Init(&frame, {&image, &job, &downloadActive, folder.Path()}), 1);

    wxEventLoop loop;
    std::thread::id deliveredOn;
    frame.OnMessage = [&](const SentMessage&) {
        deliveredOn = std::this_thread::get_id();
        loop.Exit();
    };
    // Fails the test instead of hanging it when nothing arrives.
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    watchdog.StartOnce(5000);
    loop.Run();

    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(image.VW[3], 42);
    EXPECT_EQ(client.Disconnect(), 1);
}

}  // namespace
