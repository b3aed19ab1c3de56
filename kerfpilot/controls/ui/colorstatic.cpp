#include "kerfpilot/controls/ui/colorstatic.h"

#include <algorithm>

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
    // No character is narrower than a pixel: what lies past the width never shows.
    const wxString shown = text.Left(static_cast<size_t>(std::max(rect.width, 1)));
    const int textHeight = dc.GetTextExtent(shown).y;
    dc.DrawText(shown, rect.x, rect.y + (rect.height - textHeight) / 2);
}

wxFont CColorStatic::LabelFont() const {
    return win::MakeFont(kFaceName, fontHeight_, kDefaultFontWeight);
}

int CColorStatic::WrappedTextHeight(int width) const {
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(LabelFont());
    const int lineHeight = std::max(dc.GetCharHeight(), 1);
    // Never taller than the screen, however long the text.
    const int maxLines = wxGetDisplaySize().y / lineHeight + 1;
    return static_cast<int>(WrapLines(dc, GetLabel(), width, maxLines).size()) * lineHeight;
}

void CColorStatic::DrawWrapped(wxDC& dc, const wxRect& rect, const wxString& text) const {
    const int lineHeight = std::max(dc.GetCharHeight(), 1);
    const int maxLines = rect.height / lineHeight + 1;
    int y = rect.y;
    for (const wxString& line : WrapLines(dc, text, rect.width, maxLines)) {
        if (y >= rect.GetBottom()) {
            break;
        }
        dc.DrawText(line, rect.x, y);
        y += lineHeight;
    }
}

// Breaks after the last space that fits, or inside a word (Chinese has no spaces) when none does.
// Only the lines that can show are made, from one measuring of the characters they can hold, so
// a text of any length costs no more than the label's size.
std::vector<wxString> CColorStatic::WrapLines(const wxDC& dc, const wxString& text, int width,
                                              int maxLines) {
    std::vector<wxString> lines;
    // No character is narrower than a pixel.
    const size_t shownLength = static_cast<size_t>(std::max(width, 1)) * std::max(maxLines, 0);
    for (const wxString& whole : wxSplit(text, '\n', '\0')) {
        const wxString paragraph = whole.Left(shownLength);
        wxArrayInt ends;  // ends[i]: the width of the paragraph's first i + 1 characters
        if (!dc.GetPartialTextExtents(paragraph, ends) || ends.size() != paragraph.length()) {
            lines.push_back(paragraph);  // unmeasured: one line, cut by the clipping
            continue;
        }
        size_t start = 0;
        do {
            if (std::ssize(lines) >= maxLines) {
                return lines;
            }
            const int before = start == 0 ? 0 : ends[start - 1];
            size_t fits = 1;
            while (start + fits < paragraph.length() && ends[start + fits] - before <= width) {
                ++fits;
            }
            size_t end = fits;
            if (start + fits < paragraph.length()) {
                const size_t space = paragraph.Mid(start, fits + 1).find_last_of(' ');
                if (space != wxString::npos && space > 0) {
                    end = space;
                }
            }
            lines.push_back(paragraph.Mid(start, end));
            start += end;
            while (start < paragraph.length() && wxIsspace(paragraph[start])) {
                ++start;
            }
        } while (start < paragraph.length());
    }
    return lines;
}
