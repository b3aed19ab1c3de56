/*
 * Counts a wx window's paints: a bound paint handler timestamps each one in paints_, while a
 * thread on its own X connection exposes the top-level X window every 50 ms. PaintsDuring and
 * LongestPause read the timestamps; the destructor joins the thread before unbinding.
 */
#include "tests/support/repaintwatch.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kExposeStep = std::chrono::milliseconds(50);

// 0 when there is no top-level parent or it has no GdkWindow yet; the watch then forces no
// repaints.
unsigned long TopLevelXWindow(wxWindow& window) {
    wxWindow* top = wxGetTopLevelParent(&window);
    GdkWindow* gdk = top ? gtk_widget_get_window(top->GetHandle()) : nullptr;
    return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

}  // namespace

RepaintWatch::RepaintWatch(wxWindow& window) : window_(window), start_(Clock::now()) {
    window_.Bind(wxEVT_PAINT, &RepaintWatch::OnPaint, this);
    const unsigned long xWindow = TopLevelXWindow(window);
    exposer_ = std::thread([this, xWindow] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr || xWindow == 0) {
            return;
        }
        while (!stop_) {
            // Width and height 0 mean the whole window; True makes the server send Expose events.
            XClearArea(display, xWindow, 0, 0, 0, 0, True);
            XFlush(display);
            std::this_thread::sleep_for(kExposeStep);
        }
        XCloseDisplay(display);
    });
}

RepaintWatch::~RepaintWatch() {
    stop_ = true;
    exposer_.join();
    window_.Unbind(wxEVT_PAINT, &RepaintWatch::OnPaint, this);
}

int RepaintWatch::PaintsDuring(const std::function<void()>& call) const {
    const std::size_t before = paints_.size();
    call();
    return static_cast<int>(paints_.size() - before);
}

std::chrono::milliseconds RepaintWatch::LongestPause() const {
    Clock::duration longest{};
    Clock::time_point last = start_;
    for (const Clock::time_point paint : paints_) {
        longest = std::max(longest, paint - last);
        last = paint;
    }
    // The stretch since the last paint counts too, so a window that has stopped painting shows a
    // growing pause.
    longest = std::max(longest, Clock::now() - last);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

void RepaintWatch::OnPaint(wxPaintEvent& event) {
    paints_.push_back(Clock::now());
    event.Skip();
}
