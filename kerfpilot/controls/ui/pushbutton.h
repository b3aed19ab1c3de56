#pragma once
// The owner-drawn bitmap button of the F-key row and of the editor's tool and pattern buttons.
// In latch mode 1 its pressed look follows the pushed flag that the screen sets (the armed tool
// stays pressed); in mode 0 it follows the mouse. A click sends wxEVT_BUTTON with the button's id.

#include <wx/bitmap.h>
#include <wx/control.h>

class CPushButton : public wxControl {
public:
    static constexpr int kDisabledAlpha = 96;

    CPushButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    // From the program's bitmaps; the button shows nothing when the file is missing.
    void SetBitmap(int bitmapId);
    void SetBitmap(const wxBitmap& bitmap);
    void SetPushed(bool pushed);
    void SetLatchMode(int mode);

    bool IsPushed() const { return pushed_; }
    int LatchMode() const { return latchMode_; }
    // The mouse holds the button down over it.
    bool IsSelected() const { return selected_; }
    wxSize BitmapSize() const { return {bitmapWidth_, bitmapHeight_}; }

    void Draw(wxDC& dc, const wxRect& rect) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void EndHold();
    bool ShowsPressedFrame() const;

    wxBitmap bitmap_;
    int bitmapWidth_ = 32;
    int bitmapHeight_ = 32;
    bool pushed_ = false;
    int latchMode_ = 1;
    bool holding_ = false;
    bool selected_ = false;
};
