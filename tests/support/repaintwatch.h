#pragma once
// Whether a window goes on repainting while its program is busy: the window is exposed over and
// over from a thread of the test's own, on a connection of its own to the X server, as windows
// moved across it expose it, and each paint is noted. A window whose thread is held up stops
// repainting until it is free again.

#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class RepaintWatch {
public:
    explicit RepaintWatch(wxWindow& window);
    ~RepaintWatch();
    RepaintWatch(const RepaintWatch&) = delete;
    RepaintWatch& operator=(const RepaintWatch&) = delete;

    // The longest time the window went without painting, from the watch's start until now.
    std::chrono::milliseconds LongestPause() const;

private:
    void OnPaint(wxPaintEvent& event);

    wxWindow& window_;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::chrono::steady_clock::time_point> paints_;
    std::atomic<bool> stop_ = false;
    std::thread exposer_;
};
