/*
 * Draws a native push button and turns mouse presses into posted wxEVT_BUTTON reports. A press
 * starts a hold: the mouse is captured and the client rectangle saved. Release ends the hold,
 * whether it comes from button-up, from leaving that rectangle in press-and-hold mode, or from
 * losing the capture. In press-and-hold mode ready_ blocks a new press until Release, and both the
 * press and the release are reported. In ordinary mode only a button-up inside the saved rectangle
 * reports.
 */
#include "kerfpilot/controls/ui/continuebutton.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>

CContinueButton::CContinueButton(wxWindow* parent, int id, std::string_view label,
                                 const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    SetLabel(wxString::FromUTF8(label.data(), label.size()));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CContinueButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CContinueButton::OnLeftDown, this);
    // A double-click counts as a second press, so quick repeated clicks are not lost.
    Bind(wxEVT_LEFT_DCLICK, &CContinueButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CContinueButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CContinueButton::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (holding_) {
            Release();
        }
    });
}

void CContinueButton::SetLabel(const wxString& label) {
    if (label != GetLabel()) {
        wxControl::SetLabel(label);
        Refresh();
    }
}

void CContinueButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // The paint background style leaves all erasing to this handler, so the parent's colour is
    // filled first.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxRect rect = GetClientRect();
    int flags = holding_ ? int{wxCONTROL_PRESSED} : 0;
    if (!IsThisEnabled()) {
        flags |= wxCONTROL_DISABLED;
    }
    wxRendererNative::Get().DrawPushButton(this, dc, rect, flags);
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsThisEnabled() ? GetForegroundColour() : *wxLIGHT_GREY);
    dc.DrawLabel(GetLabel(), rect, wxALIGN_CENTRE);
}

void CContinueButton::OnLeftDown(wxMouseEvent&) {
    if (holding_ || (mode_ == kPressAndHold && !ready_)) {
        return;
    }
    holding_ = true;
    CaptureMouse();
    pressRect_ = GetClientRect();
    if (mode_ == kPressAndHold) {
        ready_ = false;
        pressed_ = true;
        Notify(true);
    }
    Refresh();
}

void CContinueButton::OnLeftUp(wxMouseEvent& event) {
    if (!holding_) {
        return;
    }
    // Read before Release; the capture delivers the button-up even when the mouse is released
    // outside the button.
    const bool inside = pressRect_.Contains(event.GetPosition());
    Release();
    if (mode_ == kOrdinary && inside) {
        Notify(false);
    }
}

void CContinueButton::OnMotion(wxMouseEvent& event) {
    // Leaving a held button ends the hold at once; the later button-up reports nothing.
    if (holding_ && mode_ == kPressAndHold && !pressRect_.Contains(event.GetPosition())) {
        Release();
    }
}

void CContinueButton::Release() {
    if (HasCapture()) {
        ReleaseMouse();
    }
    holding_ = false;
    if (mode_ == kPressAndHold) {
        ready_ = true;
        pressed_ = false;
        Notify(false);
    }
    Refresh();
}

void CContinueButton::Notify(bool pressed) {
    // QueueEvent takes ownership of the heap event and delivers it later, outside the mouse
    // handler.
    auto* report = new wxCommandEvent(wxEVT_BUTTON, GetId());
    report->SetEventObject(this);
    report->SetInt(pressed ? 1 : 0);
    GetEventHandler()->QueueEvent(report);
}
