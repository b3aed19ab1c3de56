/*
 * Checks how WorkerThread hands a worker's Send requests to its handler. With a wake-up callback
 * that does nothing, Join itself runs the handler on the joining thread, in order, before each
 * Send returns. Start waits for the previous worker to end before it runs the next one.
 */
#include "kerfpilot/cutting/workerthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WorkerThread, AJoinServesTheRequestsOfAWorkerBlockedInThemInOrder) {
    std::vector<int> handled;
    const auto joiner = std::this_thread::get_id();
    std::atomic<bool> servedOnJoiner = true;
    // Nobody answers the wake-up: only the join can serve the requests.
    WorkerThread worker(
        [&](int code) {
            handled.push_back(code);
            servedOnJoiner = servedOnJoiner && std::this_thread::get_id() == joiner;
        },
        [] {});
    std::atomic<int> afterRequests = 0;
    worker.Start([&] {
        worker.Send(0);
        worker.Send(2);
        // Both requests have already been handled here, because each Send blocks until Join serves
        // it.
        afterRequests = static_cast<int>(handled.size());
    });
    worker.Join();
    EXPECT_EQ(handled, (std::vector<int>{0, 2}));
    EXPECT_EQ(afterRequests, 2);
    EXPECT_TRUE(servedOnJoiner);
    EXPECT_FALSE(worker.Joinable());
}

TEST(WorkerThread, ANewStartWaitsForThePreviousWorker) {
    std::atomic<int> ended = 0;
    WorkerThread worker([](int) {}, [] {});
    worker.Start([&] {
        worker.Send(0);
        ++ended;
    });
    // If the first worker were still running, ended would still be 0.
    worker.Start([&] { EXPECT_EQ(ended, 1); });
    worker.Join();
    EXPECT_EQ(ended, 1);
}

}  // namespace
