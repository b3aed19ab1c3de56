/*
 * Starts openbox as a child process, then waits up to about ten seconds, in 100 ms steps, for it
 * to announce itself on the root window. It then lets the wx application handle events for about
 * half a second. The destructor stops the child with SIGTERM and reaps it.
 */
#include "tests/support/windowmanager.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <wx/app.h>

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

// A window manager announces itself with a window named on the root window.
bool ManagerAnnounced() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The property must read back exactly one window. A missing property leaves data null or count
    // zero, which counts as not announced.
    const bool announced =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1;
    if (data) {
        XFree(data);
    }
    XCloseDisplay(display);
    return announced;
}

}  // namespace

WindowManager::WindowManager() {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    // When the spawn fails, pid_ is set to -1, so the destructor sends no signal and Running()
    // stays false.
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        pid_ = -1;
        return;
    }
    using namespace std::chrono_literals;
    for (int i = 0; i < 100 && !running_; ++i) {
        std::this_thread::sleep_for(100ms);
        running_ = ManagerAnnounced();
    }
    // The windows already shown get their frames.
    for (int i = 0; i < 10 && wxTheApp; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(50ms);
    }
}

WindowManager::~WindowManager() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // waitpid reaps the child so it does not linger as a zombie after the test.
        waitpid(pid_, nullptr, 0);
    }
}
