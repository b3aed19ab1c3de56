#pragma once
// The system's printing in a test: GTK's print dialog answered as a user does, and its printing
// to a file into the test's folder with no system printer about.

#include <wx/cmndata.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "labelsmith/ui/labelprinting.h"

// Confirms GTK's print dialog with Return once it is up, the pointer over it (the X server
// without a window manager gives the keys to the window under the pointer), after saving a
// screenshot of it; gives up with Escape after some tries.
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
        // A dialog that will not print (no printer selected) is cancelled, so that the test
        // fails instead of waiting for ever.
        keys.Char(presses_ > kMaxPresses ? WXK_ESCAPE : WXK_RETURN);
    }

    static constexpr int kMaxPresses = 8;

    wxTimer timer_;
    int presses_ = 0;
};

// The folder becomes the current one, where GTK's print-to-file writes, and the system has no
// printer; all put back, with the print settings, when it goes.
class PrintingIntoFolder {
public:
    explicit PrintingIntoFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
        unsetenv("PRINTER");
        setenv("CUPS_SERVER", "/nonexistent/socket", 1);
        ConfirmPrintData(wxPrintDialogData());
    }
    ~PrintingIntoFolder() {
        std::filesystem::current_path(previous_);
        unsetenv("PRINTER");
        ConfirmPrintData(wxPrintDialogData());
    }
    PrintingIntoFolder(const PrintingIntoFolder&) = delete;
    PrintingIntoFolder& operator=(const PrintingIntoFolder&) = delete;

private:
    std::filesystem::path previous_;
};
