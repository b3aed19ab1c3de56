#include "tests/support/xbuttons.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Opens the display, acts on it through `press` and flushes everything at once.
bool PressOnServer(const std::function<void(Display*)>& press) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    const bool ok = XTestQueryExtension(display, &event, &error, &major, &minor);
    if (ok) {
        press(display);
    }
    XFlush(display);
    XCloseDisplay(display);
    return ok;
}

void Click(Display* display, unsigned button) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
}

}  // namespace

bool TurnMouseWheel(int notches) {
    const unsigned button = notches > 0 ? 4 : 5;
    return PressOnServer([&](Display* display) {
        for (int i = 0; i < std::abs(notches); ++i) {
            Click(display, button);
        }
    });
}

bool DoubleClickLeftButton() {
    // GTK takes a press within twice its double-click time (400 ms unless set otherwise) of an
    // earlier double click's first press at the same place for a triple click, and a triple
    // click opens nothing.
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lastDoubleClick;
    std::this_thread::sleep_until(lastDoubleClick + std::chrono::milliseconds(1000));
    lastDoubleClick = Clock::now();
    return PressOnServer([](Display* display) {
        Click(display, 1);
        Click(display, 1);
    });
}

bool LetKeyboardFollowPointer() {
    return PressOnServer([](Display* display) {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    });
}
