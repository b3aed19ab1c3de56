#pragma once
// Waiting on something slow (the printing system, which may take a second or two) without
// holding up the windows: the wait runs on a thread of its own while the windows go on
// repainting. They take no input until it ends, and the program's timers hold their ticks.

#include <chrono>
#include <functional>
#include <future>

namespace win {

// Repaints the windows that need it, and nothing else, until ended says so: input waits.
void RepaintUntil(const std::function<bool()>& ended);

// Whether the windows' thread is in such a wait. GTK fires the timers inside it all the same;
// a timer's tick must not run there (it could start another wait, or act on input that waits):
// the ticks of a periodic timer are skipped until the wait ends.
bool TimersHeld();

// Runs the job on a thread of its own while the windows go on repainting.
template <typename Job>
auto WhileRepainting(Job job) -> decltype(job()) {
    auto running = std::async(std::launch::async, std::move(job));
    RepaintUntil([&running] {
        return running.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
    });
    return running.get();
}

}  // namespace win
