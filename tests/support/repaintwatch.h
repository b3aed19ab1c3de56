#pragma once
// Whether a window goes on repainting while its program is busy: the window is exposed over and
// over from a thread of the test's own, on a connection of its own to the X server, as windows
// moved across it expose it, and each paint is noted. A window whose thread is held up stops
// repainting until it is free again.

#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// How often a window that goes on repainting through a wait of a second or more paints at least
// while the wait lasts, on however loaded a machine: the watch exposes it every 50 ms. A window
// whose thread the wait holds up paints once at most, as the wait begins or ends.
inline constexpr int kPaintsThroughAWait = 5;

class RepaintWatch {
public:
    explicit RepaintWatch(wxWindow& window);
    ~RepaintWatch();
    RepaintWatch(const RepaintWatch&) = delete;
    RepaintWatch& operator=(const RepaintWatch&) = delete;

    // How often the window painted while the call ran. A call that holds up the window's thread
    // lets it paint no more until the call has returned, however long that takes.
    int PaintsDuring(const std::function<void()>& call) const;

    // The longest time the window went without painting, from the watch's start until now: a
    // figure for benchmarks, which a loaded machine can stretch at any moment.
    std::chrono::milliseconds LongestPause() const;

private:
    void OnPaint(wxPaintEvent& event);

    wxWindow& window_;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::chrono::steady_clock::time_point> paints_;
    std::atomic<bool> stop_ = false;
    std::thread exposer_;
};
