#pragma once
// A worker thread that asks the user-interface thread for things and waits for the answer, as a
// sent window message does. Whoever waits for the worker to end serves its requests meanwhile,
// so a worker blocked in a request never deadlocks the wait.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class WorkerThread {
public:
    using RequestHandler = std::function<void(int code)>;
    // The handler runs on the serving thread; wake asks that thread to call ServeRequests soon
    // (it may come after the requests were served).
    WorkerThread(RequestHandler handler, std::function<void()> wake);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Joins a previous worker first.
    void Start(std::function<void()> body);
    // Worker side: blocks until the request was handled.
    void Send(int code);
    // Serving side: handles every request that waits, in order.
    void ServeRequests();
    // Serving side: waits until the worker has ended, handling its requests meanwhile.
    void Join();
    bool Joinable() const { return thread_.joinable(); }

private:
    RequestHandler handler_;
    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> pending_;
    std::uint64_t sent_ = 0;
    std::uint64_t handled_ = 0;
    bool finished_ = false;
    std::thread thread_;
};
