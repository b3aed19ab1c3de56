/*
 * Fakes wheel turns through XTEST on a display connection opened and closed for each call; each
 * notch is one press and release of button 4 or 5.
 */
#include "tests/support/mousewheel.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

bool TurnMouseWheel(int notches) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    const bool ok = XTestQueryExtension(display, &event, &error, &major, &minor);
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; ok && i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    // Flushed before closing, so the faked events reach the server.
    XFlush(display);
    XCloseDisplay(display);
    return ok;
}
