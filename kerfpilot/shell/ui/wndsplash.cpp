/*
 * Builds the borderless, always-on-top start-up window: a picture drawn once into a bitmap at
 * construction, with one status line over its lower left. SetStatusText paints at once through a
 * client DC and keeps the text, so that later paint events draw the same line again.
 */
#include "kerfpilot/shell/ui/wndsplash.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "platform/win/fonts.h"

namespace {

const wxSize kPictureSize(480, 280);
constexpr int kStatusMargin = 4;

wxBitmap DrawPicture() {
    wxBitmap picture(kPictureSize);
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(wxColour(0, 64, 128)));
    dc.Clear();
    dc.SetFont(win::MakeFont(win::kFallbackFace, -48));
    dc.SetTextForeground(*wxWHITE);
    const wxString name = wxASCII_STR("Kerfpilot");
    const wxSize extent = dc.GetTextExtent(name);
    // Centred by extent: a 200 x 56 text lands at ((480 - 200) / 2, (280 - 56) / 2) = (140, 112).
    dc.DrawText(name, (kPictureSize.x - extent.x) / 2, (kPictureSize.y - extent.y) / 2);
    return picture;
}

void DrawStatusLine(wxDC& dc, const wxRect& box, const std::string& text, const wxColour& colour) {
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(colour);
    dc.DrawLabel(wxString::FromUTF8(text), box, wxALIGN_BOTTOM | wxALIGN_LEFT);
}

}  // namespace

CWndSplash::CWndSplash()
    : wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, kPictureSize,
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP),
      picture_(DrawPicture()) {
    SetCursor(wxCursor(wxCURSOR_BLANK));
    Centre(wxBOTH);
    Bind(wxEVT_PAINT, &CWndSplash::OnPaint, this);
}

void CWndSplash::SetStatusText(const std::string& text) {
    wxClientDC dc(this);
    const wxSize size = GetClientSize();
    wxMemoryDC pictureDc(picture_);
    // The picture is blitted again first because the status line is drawn with a transparent
    // background: without it the new text would overlay the old one.
    dc.StretchBlit(0, 0, size.x, size.y, &pictureDc, 0, 0, picture_.GetWidth(),
                   picture_.GetHeight());
    // White as the painted line: black would vanish on the dark picture.
    DrawStatusLine(dc, wxRect(size).Deflate(kStatusMargin), text, *wxWHITE);
    statusText_ = text;
}

void CWndSplash::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(picture_, 0, 0);
    DrawStatusLine(dc, wxRect(GetClientSize()), statusText_, *wxWHITE);
}
