#include "kerfpilot/controls/ui/colorstatic.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "kerfpilot/controls/ui/memorydc.h"
#include "platform/win/fonts.h"

namespace {

constexpr char kFaceName[] = "宋体";

}  // namespace

wxColour ColourFromRef(unsigned long colourRef) {
    return wxColour(colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF);
}

CColorStatic::CColorStatic(wxWindow* parent, int id, std::string_view text, const wxPoint& pos,
                           const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetLabel(wxString::FromUTF8(text.data(), text.size()));
    Bind(wxEVT_PAINT, &CColorStatic::OnPaint, this);
}

void CColorStatic::SetText(std::string_view text) {
    SetLabel(wxString::FromUTF8(text.data(), text.size()));
}

void CColorStatic::SetLabel(const wxString& label) {
    wxControl::SetLabel(label);
    Refresh();
}

std::string CColorStatic::Text() const {
    return std::string(GetLabel().ToUTF8().data());
}

void CColorStatic::SetColors(const wxColour& textColour, const wxColour& background) {
    textColour_ = textColour;
    background_ = background;
    Refresh();
}

void CColorStatic::SetFontHeight(int height) {
    fontHeight_ = height;
    Refresh();
}

void CColorStatic::SetMultiLine(bool multiLine) {
    multiLine_ = multiLine;
    Refresh();
}

void CColorStatic::OnPaint(wxPaintEvent&) {
    wxPaintDC paint(this);
    CMemoryDC dc(paint, GetClientRect());
    Draw(dc, GetClientRect());
}

void CColorStatic::Draw(wxDC& dc, const wxRect& rect) const {
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetBrush(wxBrush(background_));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    const wxString text = GetLabel();
    if (text.empty()) {
        return;
    }
    dc.SetFont(LabelFont());
    dc.SetTextForeground(textColour_);
    wxDCClipper clip(dc, rect);
    if (multiLine_) {
        DrawWrapped(dc, rect, text);
        return;
    }
    const int textHeight = dc.GetTextExtent(text).y;
    dc.DrawText(text, rect.x, rect.y + (rect.height - textHeight) / 2);
}

wxFont CColorStatic::LabelFont() const {
    return win::MakeFont(kFaceName, fontHeight_, kDefaultFontWeight);
}

int CColorStatic::WrappedTextHeight(int width) const {
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(LabelFont());
    return static_cast<int>(WrapLines(dc, GetLabel(), width).size()) * dc.GetCharHeight();
}

void CColorStatic::DrawWrapped(wxDC& dc, const wxRect& rect, const wxString& text) const {
    const int lineHeight = dc.GetCharHeight();
    int y = rect.y;
    for (const wxString& line : WrapLines(dc, text, rect.width)) {
        if (y >= rect.GetBottom()) {
            break;
        }
        dc.DrawText(line, rect.x, y);
        y += lineHeight;
    }
}

// Breaks after the last space that fits, or inside a word (Chinese has no spaces) when none does.
std::vector<wxString> CColorStatic::WrapLines(const wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        wxString rest = paragraph;
        do {
            size_t fits = rest.length();
            while (fits > 1 && dc.GetTextExtent(rest.Left(fits)).x > width) {
                --fits;
            }
            size_t end = fits;
            if (fits < rest.length()) {
                const size_t space = rest.Left(fits + 1).find_last_of(' ');
                if (space != wxString::npos && space > 0) {
                    end = space;
                }
            }
            lines.push_back(rest.Left(end));
            rest = rest.Mid(end);
            rest.Trim(false);
        } while (!rest.empty());
    }
    return lines;
}
