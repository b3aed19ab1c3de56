#pragma once
// A window manager on the test's X server, as an office desktop has one: Debian's openbox,
// started on the test's display for the test's length.

#include <sys/types.h>

class WindowManager {
public:
    // Started and managing the screen; Running() says whether it came up.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};
