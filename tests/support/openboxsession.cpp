/*
 * Starts openbox as a child process on the test's display and waits until it owns the WM_S0
 * selection, which is how DisplayHasWindowManager tells a managed display. Stopping sends SIGTERM
 * and waits for the selection to go. AloneAndUnderAWindowManager runs a body without, then with,
 * such a session.
 */
#include "tests/support/openboxsession.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <wx/app.h>

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace {

// The one limit for every wait here: openbox taking or leaving the display, and its exit.
constexpr auto kPatience = std::chrono::seconds(20);

template <typename Condition>
bool WaitFor(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

bool DisplayHasWindowManager() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const Atom selection = XInternAtom(display, "WM_S0", False);
    const bool managed = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return managed;
}

OpenboxSession::OpenboxSession()
    : errorFile_(std::filesystem::temp_directory_path() /
                 ("kp-openbox-" + std::to_string(getpid()) + ".txt")) {
    // openbox's standard error goes to a file named after this process's id, removed by the
    // destructor.
    openbox_.emplace("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"},
                     std::map<std::string, std::string>{}, errorFile_);
    if (openbox_->Started()) {
        WaitFor(DisplayHasWindowManager);
    }
    // The windows already shown get their frames.
    for (int i = 0; i < 10 && wxTheApp; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

OpenboxSession::~OpenboxSession() {
    Stop();
    std::error_code error;
    std::filesystem::remove(errorFile_, error);
}

bool OpenboxSession::Running() const {
    return openbox_ && openbox_->Started() && DisplayHasWindowManager();
}

void OpenboxSession::Stop() {
    // A second call returns here, as when Stop ran before the destructor.
    if (!openbox_) {
        return;
    }
    openbox_->Signal(SIGTERM);
    openbox_->WaitForEnd(kPatience);
    // Reset first, so Running() is false from here even while the selection lingers.
    openbox_.reset();
    WaitFor([] { return !DisplayHasWindowManager(); });
}

void AloneAndUnderAWindowManager(const std::function<void(const std::string& where)>& body) {
    body("alone");
    const OpenboxSession manager;
    if (!manager.Running()) {
        ADD_FAILURE() << "openbox did not start";
        return;
    }
    body("under a window manager");
}
