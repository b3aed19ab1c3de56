/*
 * Routes reports of refused site files to one listener, keeping lines in a process-wide state
 * while none is set. Setting a listener replays the waiting lines and empties the queue.
 */
#include "kerfpilot/base/refusedfiles.h"

#include <cerrno>
#include <mutex>
#include <vector>

#include "kerfpilot/base/fileerrortext.h"

namespace {

// Lines kept while no one listens; a program without an event log (Labelsmith) keeps no more.
constexpr std::size_t kMaxWaitingLines = 64;

struct Listening {
    std::mutex Lock;
    const void* Owner = nullptr;
    RefusedFileListener Listener;
    std::vector<std::string> Waiting;
};

Listening& State() {
    static Listening state;
    return state;
}

}  // namespace

void ReportRefusedSiteFile(const std::filesystem::path& path, const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory) {
        return;
    }
    const std::string line =
        FileFailureLine("文件无法读取，按缺少处理：", path, error, FileAccess::Read);
    Listening& state = State();
    RefusedFileListener listener;
    {
        const std::lock_guard lock(state.Lock);
        if (!state.Listener) {
            // Past 64 waiting lines, later ones are dropped, not queued.
            if (state.Waiting.size() < kMaxWaitingLines) {
                state.Waiting.push_back(line);
            }
            return;
        }
        // The listener is copied and called after the lock is released, so a listener that itself
        // reports a refused file does not block on the mutex.
        listener = state.Listener;
    }
    listener(line);
}

void ListenToRefusedSiteFiles(const void* owner, RefusedFileListener listener) {
    Listening& state = State();
    std::vector<std::string> waiting;
    {
        const std::lock_guard lock(state.Lock);
        state.Owner = owner;
        state.Listener = listener;
        waiting.swap(state.Waiting);
    }
    for (const std::string& line : waiting) {
        listener(line);
    }
}

void StopListeningToRefusedSiteFiles(const void* owner) {
    Listening& state = State();
    const std::lock_guard lock(state.Lock);
    // A stop from another owner leaves the current listener in place.
    if (state.Owner == owner) {
        state.Owner = nullptr;
        state.Listener = nullptr;
    }
}
