/*
 * Lets a worker thread block on requests that the thread serving it answers, as a sent window
 * message does. Send queues a code, wakes the serving thread and waits until the handled count
 * reaches its ticket. ServeRequests runs the queued codes in order with the lock released. Join
 * keeps serving until the body has finished, then joins. One mutex guards all shared state, and
 * one condition variable signals every change.
 */
#include "kerfpilot/cutting/workerthread.h"

#include <utility>

WorkerThread::WorkerThread(RequestHandler handler, std::function<void()> wake)
    : handler_(std::move(handler)), wake_(std::move(wake)) {}

WorkerThread::~WorkerThread() {
    Join();
}

void WorkerThread::Start(std::function<void()> body) {
    Join();
    finished_ = false;
    // finished_ is set under the lock after the body returns, so a Join waiting on changed_ sees
    // it and stops serving.
    thread_ = std::thread([this, body = std::move(body)] {
        body();
        const std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    });
}

void WorkerThread::Send(int code) {
    std::unique_lock lock(mutex_);
    pending_.push_back(code);
    const std::uint64_t ticket = ++sent_;
    changed_.notify_all();  // a join that waits serves it
    lock.unlock();
    wake_();
    lock.lock();
    // Requests are handled in the order they were sent, so handled_ reaching this ticket means
    // this request is done.
    changed_.wait(lock, [&] { return handled_ >= ticket; });
}

void WorkerThread::ServeRequests() {
    std::unique_lock lock(mutex_);
    while (!pending_.empty()) {
        const int code = pending_.front();
        pending_.pop_front();
        lock.unlock();
        handler_(code);
        lock.lock();
        ++handled_;
        changed_.notify_all();
    }
}

void WorkerThread::Join() {
    if (!thread_.joinable()) {
        return;
    }
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished_ || !pending_.empty(); });
        if (pending_.empty()) {
            break;
        }
        lock.unlock();
        ServeRequests();
    }
    thread_.join();
}
