// A session's end inside a process running its main loop, as a program does: work that shows its
// progress is stopped as its 取消 stops it, and the window closes only once the work has returned.

#include "platform/win/session.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <csignal>
#include <optional>

namespace {

TEST(SessionEnd, WorkShowingItsProgressIsCancelledAndTheWindowClosesOnceItReturned) {
    constexpr int kMostSteps = 2000;
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("会话"));
    frame->Show();
    win::SessionEnd session;
    session.SetWindow(frame);
    bool working = false;
    bool closed = false;
    bool closedWhileWorking = false;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closed = true;
        closedWhileWorking = working;
        event.Skip();
    });
    int steps = 0;
    frame->CallAfter([&] {
        working = true;
        wxProgressDialog progress(wxString::FromUTF8("工作"), wxString::FromUTF8("进行中"), 100,
                                  frame, wxPD_APP_MODAL | wxPD_CAN_ABORT);
        for (; steps < kMostSteps && progress.Update(steps % 100); ++steps) {
            if (steps == 5) {
                std::raise(SIGTERM);
            }
            // As the station's work lets its clock tick on.
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_TIMER | wxEVT_CATEGORY_UI);
            wxMilliSleep(5);
        }
        working = false;
    });
    // Should the session's end never close it, the test still ends.
    wxTimer lastResort;
    lastResort.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!closed) {
            frame->Close(true);
        }
    });
    lastResort.StartOnce(30000);
    wxTheApp->SetExitOnFrameDelete(true);
    wxTheApp->MainLoop();  // until the window has gone

    EXPECT_LT(steps, kMostSteps) << "the work was not cancelled";
    EXPECT_TRUE(closed);
    EXPECT_FALSE(closedWhileWorking);
}

// A command still queued when the session ended opens its dialog, a stack object whose parent is
// the closing window: it is cancelled before it shows, for in its modal loop the window's
// deletion would delete the dialog too, under its caller.
TEST(SessionEnd, ADialogOpenedOnceTheSessionEndedIsCancelledBeforeItShows) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("会话"));
    auto* panel = new wxPanel(frame);
    frame->Show();
    win::SessionEnd session;
    session.SetWindow(frame);
    std::optional<int> answer;
    wxTimer lastResort;  // should the dialog show after all, the test still ends
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        wxTheApp->CallAfter([&, panel] {
            wxDialog dialog(panel, wxID_ANY, wxString::FromUTF8("对话框"));
            lastResort.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.EndModal(wxID_OK); });
            lastResort.StartOnce(10000);
            answer = dialog.ShowModal();
            lastResort.Stop();
        });
        event.Skip();
    });
    frame->CallAfter([] { std::raise(SIGTERM); });
    wxTheApp->SetExitOnFrameDelete(true);
    wxTheApp->MainLoop();  // until the window has gone
    EXPECT_EQ(answer, wxID_CANCEL);
}

}  // namespace
