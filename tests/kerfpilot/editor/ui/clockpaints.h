#pragma once
// What the tests of long work on the editor screens share: the station's clock, drawn on behind
// the work's progress dialog, and the dialog's 取消 clicked as the operator clicks it.

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "kerfpilot/controls/ui/statusrow.h"

// Counts the paints of the station's clock while a progress dialog is up, and answers the dialog
// with a click on its 取消 once the clock has been drawn anew twice (or, failing that, after
// some seconds).
class ClockPaintsBehindProgress : public wxEventFilter {
public:
    explicit ClockPaintsBehindProgress(wxWindow& station) : station_(station) {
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
    wxProgressDialog* progress_ = nullptr;
    wxStopWatch shown_;
    int clockPaints_ = 0;
    bool clicked_ = false;
};
