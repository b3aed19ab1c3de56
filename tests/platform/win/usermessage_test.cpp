/*
 * Tests a message facility on wxEvtHandler targets, in which each message id is bound to a handler
 * that returns a result, and a message is either sent and answered at once or posted to the
 * application's event queue. RecordingScreen binds two ids, one through a member function and one
 * through a lambda, and records every call it handles. The tests check routing to the right
 * handler, full-width parameters, queue order, rebinding, and sends from a worker thread. For
 * those sends, WaitFor and ProcessUntil keep the main thread draining pending events until the
 * worker is done, and abort the program after 30 s.
 */
#include "platform/win/usermessage.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using win::LParam;
using win::LResult;
using win::WParam;

constexpr win::MessageId kPlcUpdate = 0x464;
constexpr win::MessageId kClockTick = 0x46A;

struct Call {
    win::MessageId message;
    WParam wParam;
    LParam lParam;
    // The defaulted comparison checks all three fields, so comparing vectors of calls checks both
    // the order and every parameter.
    bool operator==(const Call&) const = default;
};

// Records the messages it handles and answers each with a result of its own.
class RecordingScreen : public wxEvtHandler {
public:
    RecordingScreen() {
        win::BindMessage(*this, kPlcUpdate, &RecordingScreen::OnPlcUpdate, this);
        win::BindMessage(*this, kClockTick, [this](WParam wParam, LParam lParam) {
            calls.push_back({kClockTick, wParam, lParam});
            return LResult{0};
        });
    }

    std::vector<Call> calls;
    std::thread::id handlerThread;

private:
    LResult OnPlcUpdate(WParam wParam, LParam lParam) {
        handlerThread = std::this_thread::get_id();
        calls.push_back({kPlcUpdate, wParam, lParam});
        // The answer is derived from wParam: 255 gives 1255 in the first test, and 2 gives 1002 in
        // the worker test.
        return static_cast<LResult>(wParam) + 1000;
    }
};

void ProcessQueuedMessages() {
    wxTheApp->ProcessPendingEvents();
}

TEST(UserMessage, SentMessageReachesOnlyItsHandlerAndReturnsItsResult) {
    RecordingScreen screen;
    EXPECT_EQ(win::SendMessage(&screen, kPlcUpdate, 255, -7), 1255);
    // A message id with no handler answers 0 and is not recorded, which the next line confirms.
    EXPECT_EQ(win::SendMessage(&screen, 0x470, 1, 2), 0);  // no handler for it
    EXPECT_EQ(screen.calls, (std::vector<Call>{{kPlcUpdate, 255, -7}}));
    // A null target answers 0 without reaching any handler.
    EXPECT_EQ(win::SendMessage(nullptr, kPlcUpdate, 1, 1), 0);
}

TEST(UserMessage, ParametersCarryPointersAndFullWidthValues) {
    RecordingScreen screen;
    const char16_t line[] = u"OPT";
    const auto pointer = reinterpret_cast<LParam>(line);
    // UINTPTR_MAX shows that wParam holds a full pointer-width unsigned value without truncation.
    win::SendMessage(&screen, kClockTick, UINTPTR_MAX, pointer);
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].wParam, UINTPTR_MAX);
    EXPECT_EQ(reinterpret_cast<const char16_t*>(screen.calls[0].lParam), line);
}

TEST(UserMessage, PostedMessagesWaitForTheQueueAndKeepTheirOrder) {
    RecordingScreen screen;
    EXPECT_TRUE(win::PostMessage(&screen, kClockTick, 1, 2));
    EXPECT_TRUE(win::PostMessage(&screen, kPlcUpdate, 3, 4));
    // The posts have already returned true, but no handler has run until the queue is processed.
    EXPECT_TRUE(screen.calls.empty());
    ProcessQueuedMessages();
    EXPECT_EQ(screen.calls, (std::vector<Call>{{kClockTick, 1, 2}, {kPlcUpdate, 3, 4}}));
    // Posting to a null target reports failure instead of queueing.
    EXPECT_FALSE(win::PostMessage(nullptr, kClockTick));
}

TEST(UserMessage, LaterBindingOfTheSameMessageTakesPrecedence) {
    RecordingScreen screen;
    // This rebinds kPlcUpdate over the member handler, so the answer is 42 rather than wParam +
    // 1000.
    win::BindMessage(screen, kPlcUpdate, [](WParam, LParam) { return LResult{42}; });
    EXPECT_EQ(win::SendMessage(&screen, kPlcUpdate), 42);
}

// Runs the step until the condition holds. A regression that never lets it hold ends the program
// with a message rather than hanging it: a worker still blocked could not be joined.
void WaitFor(const std::function<bool()>& condition, const std::function<void()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("gave up waiting for the worker after 30 s\n", stderr);
            std::abort();
        }
        step();
    }
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Keeps the user-interface thread handling queued calls until the worker is done.
void ProcessUntil(const std::atomic<bool>& done) {
    WaitFor([&done] { return done.load(); },
            [] {
                ProcessQueuedMessages();
                Pause();
            });
}

TEST(UserMessage, SendFromWorkerThreadWaitsForTheUserInterfaceThread) {
    RecordingScreen screen;
    std::atomic<bool> done = false;
    // The worker writes this and the main thread reads it only after join, which orders the two
    // accesses.
    LResult result = 0;
    std::thread worker([&] {
        result = win::SendMessage(&screen, kPlcUpdate, 2, 3);
        win::PostMessage(&screen, kClockTick, 4, 5);
        done = true;
    });
    // The main thread has to process queued events while the worker is blocked in SendMessage,
    // because the handler runs here; otherwise neither thread could go on.
    ProcessUntil(done);
    worker.join();
    // The post made after the send may still be queued when the worker ends, so it is drained
    // before the calls are compared.
    ProcessQueuedMessages();
    EXPECT_EQ(result, 1002);
    EXPECT_EQ(screen.handlerThread, std::this_thread::get_id());
    EXPECT_EQ(screen.calls, (std::vector<Call>{{kPlcUpdate, 2, 3}, {kClockTick, 4, 5}}));
}

TEST(UserMessage, SendFromWorkerThreadToATargetDestroyedMeanwhileReturnsZero) {
    auto* screen = new RecordingScreen;
    ProcessQueuedMessages();  // so that the only queued event below is the worker's call
    std::atomic<bool> done = false;
    LResult result = -1;
    std::thread worker([&] {
        result = win::SendMessage(screen, kPlcUpdate, 2, 3);
        done = true;
    });
    // This waits until the worker's call is queued, then deletes the target without processing any
    // event, so the worker's send can return only because the target is gone; the join and the
    // expected result of 0 rely on that.
    WaitFor([] { return wxTheApp->HasPendingEvents(); }, Pause);
    delete screen;
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 0);
}

}  // namespace
