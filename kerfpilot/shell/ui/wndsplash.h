#pragma once
// The window shown while the station starts: the program's picture with a status line.

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <string>

class CWndSplash : public wxFrame {
public:
    // Centred on the screen, not yet shown.
    CWndSplash();

    using wxFrame::SetStatusText;
    // Drawn at once: start-up does its work before the window gets to paint again.
    void SetStatusText(const std::string& text);
    const std::string& StatusText() const { return statusText_; }

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap picture_;
    std::string statusText_;
};
