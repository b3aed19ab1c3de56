#pragma once
// What the tests of long work on the editor screens share: the station's clock, drawn on behind
// the work's progress dialog, and the dialog's 取消 clicked as the operator clicks it.

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "kerfpilot/controls/ui/statusrow.h"

// Counts the paints of the station's clock while a progress dialog is up, and answers the dialog
// with a click on its 取消 once the clock has been drawn anew twice (or, failing that, after
// some seconds). A shot of the screen, when named, is taken just before the click.
class ClockPaintsBehindProgress : public wxEventFilter {
public:
    explicit ClockPaintsBehindProgress(wxWindow& station, std::string shot = {})
        : station_(station), shot_(std::move(shot)) {
        wxEvtHandler::AddFilter(this);
    }
    ~ClockPaintsBehindProgress() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (event.GetEventType() != wxEVT_PAINT || !window || clicked_) {
            return Event_Skip;
        }
        wxWindow* top = wxGetTopLevelParent(window);
        if (auto* dialog = dynamic_cast<wxProgressDialog*>(top)) {
            if (!progress_) {
                progress_ = dialog;
                shown_.Start();
            }
        } else if (progress_ && top == &station_ && window->GetId() == status_row::kClockLineId) {
            ++clockPaints_;
        }
        if (progress_ && (clockPaints_ >= 2 || shown_.Time() > kLongestWaitMs)) {
            clicked_ = true;
            if (!shot_.empty()) {
                EXPECT_EQ(std::system(("import -window root '" + shot_ + "'").c_str()), 0);
            }
            auto* cancel = dynamic_cast<wxButton*>(progress_->FindWindow(wxID_CANCEL));
            wxUIActionSimulator mouse;
            mouse.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
            mouse.MouseClick();
        }
        return Event_Skip;
    }

    bool Clicked() const { return clicked_; }
    int ClockPaints() const { return clockPaints_; }

private:
    static constexpr long kLongestWaitMs = 6000;

    wxWindow& station_;
    std::string shot_;
    wxProgressDialog* progress_ = nullptr;
    wxStopWatch shown_;
    int clockPaints_ = 0;
    bool clicked_ = false;
};
