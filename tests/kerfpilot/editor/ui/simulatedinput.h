#pragma once
// What the tests that drive the station by simulated keys and mouse share: time for the X
// server and the toolkit to deliver the input, and where their screenshots go.

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// Lets the X server and the toolkit catch up with the simulated input.
inline void Settle(int milliseconds = 400) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// A PNG beside the test programs in the build tree.
inline std::string ShotPath(const std::string& name) {
    const char* programDir = std::getenv("KP_PROGRAM_DIR");
    return (std::filesystem::path(programDir ? programDir : ".").parent_path() / (name + ".png"))
        .string();
}

// What opens a menu (a right click, a key), then the entry that many steps down chosen by
// keyboard as soon as the menu is up.
inline void ChooseFromMenu(wxUIActionSimulator& input, const std::function<void()>& open,
                           int steps) {
    wxTimer choose;
    choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (int i = 0; i < steps; ++i) {
            input.Char(WXK_DOWN);
        }
        input.Char(WXK_RETURN);
    });
    choose.StartOnce(600);
    open();
    Settle(1000);
}
