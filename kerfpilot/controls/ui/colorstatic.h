#pragma once
// A text label that paints its own text in its own font and colours, independent of the system
// colours: the status lines, clocks and warnings of the screens.

#include <wx/control.h>

#include <string>
#include <string_view>
#include <vector>

class CColorStatic : public wxControl {
public:
    static constexpr int kDefaultFontHeight = 12;
    static constexpr int kDefaultFontWeight = 500;
    static inline const wxColour kDefaultBackground{35, 255, 235};

    CColorStatic(wxWindow* parent, int id, std::string_view text, const wxPoint& pos,
                 const wxSize& size);

    void SetText(std::string_view text);
    // The language files set texts through this; the label repaints.
    void SetLabel(const wxString& label) override;
    std::string Text() const;
    void SetColors(const wxColour& textColour, const wxColour& background);
    void SetFontHeight(int height);
    // Wraps at words from the top left instead of one vertically centred line.
    void SetMultiLine(bool multiLine);
    // The height the text takes wrapped at the width.
    int WrappedTextHeight(int width) const;

    // A label is never a stop of the Tab key.
    bool AcceptsFocus() const override { return false; }
    const wxColour& TextColour() const { return textColour_; }
    const wxColour& Background() const { return background_; }
    int FontHeight() const { return fontHeight_; }

    // The label's picture over the rectangle; the paint handler draws it off-screen.
    void Draw(wxDC& dc, const wxRect& rect) const;

private:
    void OnPaint(wxPaintEvent& event);
    wxFont LabelFont() const;
    void DrawWrapped(wxDC& dc, const wxRect& rect, const wxString& text) const;
    static std::vector<wxString> WrapLines(const wxDC& dc, const wxString& text, int width,
                                           int maxLines);

    int fontHeight_ = kDefaultFontHeight;
    wxColour textColour_ = *wxBLACK;
    wxColour background_ = kDefaultBackground;
    bool multiLine_ = false;
};

// A COLORREF value (0x00BBGGRR) as the layouts give colours.
wxColour ColourFromRef(unsigned long colourRef);
