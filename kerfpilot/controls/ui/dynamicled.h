#pragma once
// The round (or square) status lamp of the screens: a steady or blinking shade of one of four
// colours. The control squares itself on its shorter side, anchored at its top left corner.

#include <wx/control.h>
#include <wx/timer.h>

#include "kerfpilot/controls/ledstate.h"

class CDynamicLed : public wxControl {
public:
    static constexpr int kBlinkTimerId = 1001;

    CDynamicLed(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    // Colour, shape and blink period (0 or less: steady); the period is also saved.
    void SetLed(int colourCode, int shapeCode, int periodMs);
    // The same without saving the period; a steady lamp shows the change at once.
    void UpdateLed(int colourCode, int shapeCode, int periodMs);

    // A lamp is never a stop of the Tab key.
    bool AcceptsFocus() const override { return false; }
    const LedState& State() const { return state_; }
    bool IsBlinking() const { return timer_.IsRunning(); }

    // The lamp in its shown shade over the square; ticks draw their glint a quarter in.
    void Draw(wxDC& dc, const wxRect& square, bool tickGlint) const;
    void OnBlinkTick();

private:
    void Apply(LedAction action);
    void OnPaint(wxPaintEvent& event);
    wxRect Square() const;
    void DrawRound(wxDC& dc, const wxRect& square, bool tickGlint) const;
    void DrawSquare(wxDC& dc, const wxRect& square) const;

    LedState state_;
    wxTimer timer_;
    bool drawnByTick_ = false;
};
