#pragma once
// Debian's openbox managing the test's own display (DISPLAY) while the session lives, as a
// desktop's window manager would; ended, and waited for, when the session ends.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/childprocess.h"

// Whether a window manager manages the display's first screen (owns its WM_S0 selection).
bool DisplayHasWindowManager();

class OpenboxSession {
public:
    // Returns once openbox manages the display, or gives up after a while (Running() tells).
    OpenboxSession();
    ~OpenboxSession();
    OpenboxSession(const OpenboxSession&) = delete;
    OpenboxSession& operator=(const OpenboxSession&) = delete;

    bool Running() const;
    // Ends openbox as a session's end does and waits until the display has no window manager.
    void Stop();

private:
    std::filesystem::path errorFile_;
    std::optional<ChildProgram> openbox_;
};

// Runs the body on the display alone, as a station's X server has it, then under openbox, as on a
// desktop; the body is told where ("alone", "under a window manager").
void AloneAndUnderAWindowManager(const std::function<void(const std::string& where)>& body);
