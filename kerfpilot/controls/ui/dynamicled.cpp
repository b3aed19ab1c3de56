/*
 * Paints a status lamp from a LedState. SetLed and UpdateLed pass the codes to the state, which
 * answers with one LedAction, and Apply starts or stops the blink timer or repaints at once. Each
 * timer tick asks the state again, and drawnByTick_ records whether that tick asked for a repaint;
 * OnPaint uses it to place the glint. The drawn shape fits a square on the shorter client side.
 */
#include "kerfpilot/controls/ui/dynamicled.h"

#include <wx/dcbuffer.h>

#include <algorithm>

namespace {

const wxColour kLightGrey(192, 192, 192);
const wxColour kDarkGrey(128, 128, 128);
constexpr int kGlintOffset = 4;
constexpr int kGlintSize = 2;

wxColour ToColour(const LedRgb& rgb) {
    return wxColour(rgb.Red, rgb.Green, rgb.Blue);
}

}  // namespace

CDynamicLed::CDynamicLed(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, wxDefaultSize, wxBORDER_NONE), timer_(this, kBlinkTimerId) {
    // The base gets the default size, and the square's side is the shorter of the two requested;
    // for example, 20 x 16 gives 16 x 16 at pos.
    const int side = std::min(size.x, size.y);
    SetSize(pos.x, pos.y, side, side);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CDynamicLed::OnPaint, this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnBlinkTick(); }, kBlinkTimerId);
    // Starts as a steady green round lamp, so no timer runs.
    SetLed(led::kGreen, led::kRound, 0);
}

void CDynamicLed::SetLed(int colourCode, int shapeCode, int periodMs) {
    Apply(state_.SetLed(colourCode, shapeCode, periodMs));
}

void CDynamicLed::UpdateLed(int colourCode, int shapeCode, int periodMs) {
    Apply(state_.UpdateLed(colourCode, shapeCode, periodMs));
}

void CDynamicLed::Apply(LedAction action) {
    switch (action) {
        case LedAction::StartTimer:
            // The period comes from the state, not from the caller's argument.
            timer_.Start(state_.PeriodMs());
            break;
        case LedAction::StopTimer:
            timer_.Stop();
            break;
        case LedAction::RedrawNow:
            // Update paints synchronously instead of waiting for the next paint event.
            Refresh();
            Update();
            break;
        case LedAction::None:
            break;
    }
}

void CDynamicLed::OnBlinkTick() {
    const LedAction action = state_.OnTimerTick();
    // Reset on every tick, so a tick that needs no repaint leaves later paints with the fixed
    // glint.
    drawnByTick_ = action == LedAction::RedrawNow;
    Apply(action);
}

wxRect CDynamicLed::Square() const {
    const wxSize client = GetClientSize();
    const int side = std::min(client.x, client.y);
    return wxRect(0, 0, side, side);
}

void CDynamicLed::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    // A steady lamp is painted bright; a blinking one keeps the shade its last tick chose.
    const bool steady = state_.PaintBright();
    Draw(dc, Square(), !steady && drawnByTick_);
}

void CDynamicLed::Draw(wxDC& dc, const wxRect& square, bool tickGlint) const {
    const auto colour = state_.ShownColour();
    // With no shown colour, only the cleared background remains.
    if (!colour) {
        return;
    }
    dc.SetPen(wxPen(ToColour(*colour)));
    dc.SetBrush(wxBrush(ToColour(*colour)));
    if (state_.ShapeCode() == led::kSquare) {
        DrawSquare(dc, square);
    } else {
        DrawRound(dc, square, tickGlint);
    }
}

void CDynamicLed::DrawRound(wxDC& dc, const wxRect& square, bool tickGlint) const {
    dc.DrawEllipse(square);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(kLightGrey));
    dc.DrawEllipse(square);
    // A highlight along the lower right rim, from the bottom round to the upper right.
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawEllipticArc(square.x, square.y, square.width, square.height, -90, 45);
    // For example, a 24 pixel lamp puts a tick's glint 6 pixels in and any other paint's glint 4;
    // at 16 pixels both are 4.
    const int offset = tickGlint ? square.width / 4 : kGlintOffset;
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawEllipse(square.x + offset, square.y + offset, kGlintSize, kGlintSize);
}

void CDynamicLed::DrawSquare(wxDC& dc, const wxRect& square) const {
    dc.DrawRectangle(square);
    const wxPoint topLeft = square.GetTopLeft();
    const wxPoint topRight = square.GetTopRight();
    const wxPoint bottomLeft = square.GetBottomLeft();
    const wxPoint bottomRight = square.GetBottomRight();
    // Dark grey on the left and top and light grey on the right and bottom give a bevelled edge.
    dc.SetPen(wxPen(kDarkGrey));
    dc.DrawLine(bottomLeft, topLeft);
    dc.DrawLine(topLeft, topRight);
    dc.SetPen(wxPen(kLightGrey));
    dc.DrawLine(topRight, bottomRight);
    dc.DrawLine(bottomRight, bottomLeft);
}
