#pragma once
// Answers GTK's own print dialog as a user does.

#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Confirms GTK's print dialog with Return once it is up, the pointer over it (the X server
// without a window manager gives the keys to the window under the pointer), after saving a
// screenshot of it.
class PrintDialogDriver {
public:
    PrintDialogDriver() {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Confirm(); });
        timer_.Start(1500);
    }
    ~PrintDialogDriver() { timer_.Stop(); }
    int Presses() const { return presses_; }

private:
    void Confirm() {
        if (presses_++ == 0) {
            if (const char* folder = std::getenv("KP_SCREENSHOT_DIR"); folder && *folder) {
                const std::filesystem::path shot =
                    std::filesystem::path(folder) / "print-dialog.png";
                std::system(("xwd -root -silent | convert xwd:- '" + shot.string() + "'").c_str());
            }
        }
        wxUIActionSimulator keys;
        keys.MouseMove(512, 384);
        wxMilliSleep(100);
        keys.Char(WXK_RETURN);
    }

    wxTimer timer_;
    int presses_ = 0;
};
