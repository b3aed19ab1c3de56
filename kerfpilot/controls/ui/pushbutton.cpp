/*
 * Paints the button with the native renderer and draws its bitmap centred on top. A press captures
 * the mouse. While the button is held, moving out of it and back toggles the selected look.
 * Releasing inside the client area sends wxEVT_BUTTON. Losing the capture ends the hold without a
 * click. pushed_ changes only through SetPushed; selected_ follows the mouse.
 */
#include "kerfpilot/controls/ui/pushbutton.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/renderer.h>

#include "kerfpilot/controls/ui/resourcebitmap.h"

namespace {

// The bitmap at constant alpha, as a disabled button fades it.
wxBitmap Faded(const wxBitmap& bitmap, unsigned char alpha) {
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha()) {
        image.InitAlpha();
    }
    unsigned char* pixels = image.GetAlpha();
    const int count = image.GetWidth() * image.GetHeight();
    for (int i = 0; i < count; ++i) {
        // Scales each alpha value: 255 becomes 255·96/255 = 96, and 128 becomes 12288/255 = 48.
        // The product is at most 65025, so the int arithmetic cannot overflow.
        pixels[i] = static_cast<unsigned char>(pixels[i] * alpha / 255);
    }
    return wxBitmap(image);
}

}  // namespace

CPushButton::CPushButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPushButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPushButton::OnLeftDown, this);
    // A quick second tap arrives as a double click instead of a left-down, and it starts a hold
    // all the same.
    Bind(wxEVT_LEFT_DCLICK, &CPushButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPushButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CPushButton::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndHold(); });
}

void CPushButton::SetBitmap(int bitmapId) {
    SetBitmap(LoadResourceBitmap(bitmapId));
}

void CPushButton::SetBitmap(const wxBitmap& bitmap) {
    bitmap_ = bitmap;
    // An invalid bitmap keeps the previous size, and Draw then skips the bitmap.
    if (bitmap_.IsOk()) {
        bitmapWidth_ = bitmap_.GetWidth();
        bitmapHeight_ = bitmap_.GetHeight();
    }
    Refresh();
}

void CPushButton::SetPushed(bool pushed) {
    if (pushed_ != pushed) {
        pushed_ = pushed;
        Refresh();
    }
}

void CPushButton::SetLatchMode(int mode) {
    latchMode_ = mode;
    Refresh();
}

bool CPushButton::ShowsPressedFrame() const {
    // Mode 1 shows the pushed flag; any other mode shows the mouse hold.
    return latchMode_ == 1 ? pushed_ : selected_;
}

void CPushButton::Draw(wxDC& dc, const wxRect& rect) const {
    const bool enabled = IsThisEnabled();
    // A disabled button never shows the pressed frame.
    int flags = ShowsPressedFrame() && enabled ? int{wxCONTROL_PRESSED} : 0;
    if (!enabled) {
        flags |= wxCONTROL_DISABLED;
    }
    // Fills with the parent's colour before the renderer draws, so any area the renderer leaves
    // unpainted matches the parent.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    // The const_cast is needed because DrawPushButton takes a non-const window.
    wxRendererNative::Get().DrawPushButton(const_cast<CPushButton*>(this), dc, rect, flags);
    if (!bitmap_.IsOk()) {
        return;
    }
    // Centred; for example, a 40-pixel rect and a 32-pixel bitmap give x = rect.x + 20 − 16 =
    // rect.x + 4.
    const int x = rect.x + rect.width / 2 - bitmapWidth_ / 2;
    const int y = rect.y + rect.height / 2 - bitmapHeight_ / 2;
    if (!enabled) {
        // A disabled bitmap is faded and shifted 1 pixel down. A pushed or held bitmap sits at the
        // centre. Otherwise it is shifted 1 pixel right and down.
        dc.DrawBitmap(Faded(bitmap_, kDisabledAlpha), x, y + 1, true);
    } else if (pushed_ || selected_) {
        dc.DrawBitmap(bitmap_, x, y, true);
    } else {
        dc.DrawBitmap(bitmap_, x + 1, y + 1, true);
    }
}

void CPushButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientRect());
}

void CPushButton::OnLeftDown(wxMouseEvent&) {
    // The mouse is captured once per hold, so the single ReleaseMouse in EndHold balances it even
    // after a double click.
    if (!holding_) {
        holding_ = true;
        CaptureMouse();
    }
    selected_ = true;
    Refresh();
}

void CPushButton::OnMotion(wxMouseEvent& event) {
    // Refreshes only when the pointer crosses the client edge.
    if (holding_ && selected_ != GetClientRect().Contains(event.GetPosition())) {
        selected_ = !selected_;
        Refresh();
    }
}

void CPushButton::OnLeftUp(wxMouseEvent& event) {
    if (!holding_) {
        return;
    }
    // The hit is tested before EndHold. The hold is cleared before the event is sent, so the
    // handler sees an idle button.
    const bool clicked = GetClientRect().Contains(event.GetPosition());
    EndHold();
    if (clicked) {
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        HandleWindowEvent(click);
    }
}

void CPushButton::EndHold() {
    // When the capture has been lost, the mouse is no longer captured and there is nothing to
    // release.
    if (HasCapture()) {
        ReleaseMouse();
    }
    holding_ = false;
    selected_ = false;
    Refresh();
}
