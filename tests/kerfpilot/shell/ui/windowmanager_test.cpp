// The station's frame on a display with a window manager and without: started under one (as on a
// desktop), or with one started after it, its caption and its bottom edge both lie on the screen;
// once the window manager ends (the station's own X server again), the frame covers the whole
// screen, leaving no strips.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "kerfpilot/shell/ui/stationscreen.h"
#include "platform/win/dialogfit.h"
#include "tests/support/gtkcomplaints.h"
#include "tests/support/openboxsession.h"
#include "tests/support/tempappfolder.h"

namespace {

const wxRect kDisplay(0, 0, 1024, 768);

// Events are handled (the clock ticks among them) until the condition holds, or a while passes.
bool HandleEventsUntil(const std::function<bool()>& condition, int waitMs = 20000) {
    const wxLongLong until = wxGetLocalTimeMillis() + waitMs;
    while (!condition()) {
        if (wxGetLocalTimeMillis() > until) {
            return false;
        }
        wxYield();
        wxMilliSleep(20);
    }
    return true;
}

// Where the frame's window (menu bar and screen) lies on the display, as the X server has it.
wxRect FrameWindowOnDisplay(const CMainFrame& frame) {
    const int menuBar = frame.GetMenuBar()->GetSize().y;
    const wxPoint client = frame.ClientToScreen(wxPoint(0, 0));
    const wxSize size = frame.GetClientSize();
    return {client.x, client.y - menuBar, size.x, size.y + menuBar};
}

// The whole display, saved as name.png where KP_SCREENSHOT_DIR names a folder, for a look.
void SaveDisplay(const std::string& name) {
    const char* folder = std::getenv("KP_SCREENSHOT_DIR");
    if (!folder) {
        return;
    }
    wxBitmap shot(kDisplay.width, kDisplay.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, kDisplay.width, kDisplay.height, &screen, 0, 0);
    }
    shot.SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
}

class FramePlacement : public ::testing::Test {
protected:
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    // Decorated: the caption above the window, the borders around it, all on the display; then
    // saved for a look.
    void ExpectDecoratedInside(const std::string& screenshot) {
        const auto decoratedInside = [&] {
            const wxRect window = FrameWindowOnDisplay(*frame);
            return window.y > 0 && kDisplay.Contains(window) && window.GetBottom() >= 768 - 8 &&
                   window.width >= 1024 - 16;
        };
        EXPECT_TRUE(HandleEventsUntil(decoratedInside))
            << FrameWindowOnDisplay(*frame).y << " " << FrameWindowOnDisplay(*frame).GetBottom();
        const wxLongLong painted = wxGetLocalTimeMillis() + 500;
        HandleEventsUntil([&] { return wxGetLocalTimeMillis() > painted; });
        SaveDisplay(screenshot);
    }
    // The window manager ends: the frame covers the whole screen again.
    void ExpectWholeScreenAfter(OpenboxSession& openbox) {
        openbox.Stop();
        EXPECT_TRUE(HandleEventsUntil([&] { return FrameWindowOnDisplay(*frame) == kDisplay; }))
            << FrameWindowOnDisplay(*frame).x << "," << FrameWindowOnDisplay(*frame).y << " "
            << FrameWindowOnDisplay(*frame).width << "x" << FrameWindowOnDisplay(*frame).height;
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};

// Started under a window manager, the frame asks for no more room than the work area leaves
// under its caption: GTK has nothing to complain of.
TEST_F(FramePlacement, TheFrameFillsTheWorkAreaWithAWindowManagerAndAfterItEnds) {
    OpenboxSession openbox;
    ASSERT_TRUE(openbox.Running());
    const GtkComplaints complaints;
    frame = CreateStationWindows(document, StationScreens());
    ShowStationFrame(*frame);
    ExpectDecoratedInside("frame_under_window_manager");
    EXPECT_EQ(complaints.Messages(), "");
    ExpectWholeScreenAfter(openbox);
}

// The station started on its own X server, a window manager started later (`openbox &`): the
// frame takes its caption and borders and still lies whole on the screen. The window manager
// leaves the keyboard with nobody: the frame takes it back, and an F-key typed then switches the
// screen without a click first.
TEST_F(FramePlacement, AWindowManagerStartedLaterLeavesTheFrameWholeOnTheScreen) {
    ASSERT_FALSE(DisplayHasWindowManager());
    frame = CreateStationWindows(document, StationScreens());
    ShowStationFrame(*frame);
    ASSERT_TRUE(HandleEventsUntil([&] { return FrameWindowOnDisplay(*frame) == kDisplay; }));
    OpenboxSession openbox;
    ASSERT_TRUE(openbox.Running());
    ExpectDecoratedInside("frame_after_window_manager_started");
    wxUIActionSimulator user;
    user.MouseMove(512, 2);  // the caption: no click needed there, none made
    const auto switched = [&] { return frame->ActiveScreen()->Id() == station::ScreenId::F8; };
    EXPECT_TRUE(HandleEventsUntil([&] {
        user.Char(WXK_F8);
        return HandleEventsUntil(switched, 500);
    })) << "the F-keys do nothing";
    ExpectWholeScreenAfter(openbox);
}

TEST_F(FramePlacement, WithoutAWindowManagerTheFrameIsTheWholeScreen) {
    ASSERT_FALSE(DisplayHasWindowManager());
    const GtkComplaints complaints;
    frame = CreateStationWindows(document, StationScreens());
    ShowStationFrame(*frame);
    EXPECT_TRUE(HandleEventsUntil([&] { return FrameWindowOnDisplay(*frame) == kDisplay; }));
    EXPECT_EQ(win::ShownFrameRect(*frame), kDisplay);
    EXPECT_EQ(complaints.Messages(), "");
}

}  // namespace
