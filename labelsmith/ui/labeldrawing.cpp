/*
 * Paints a label layout with wxWidgets, both on the editor's window and on a printer. DrawScene
 * fills the client area, draws the rulers and the rounded page, then measures each item with
 * DrawnExtent before drawing it, in red when it runs off the label. It then adds solid grips for
 * the current item and dashed ones for the rest of the multi-selection. DrawItem dispatches on the
 * item kind: texts go through a temporary font that is restored afterwards, and barcodes are laid
 * out into bars and text runs before being placed on the item's turned box. DrawPrinter reuses
 * DrawItem on copies of the items scaled to printer units.
 */
#include "labelsmith/ui/labeldrawing.h"

#include <wx/dcclient.h>

#include "labelsmith/barcodevalue.h"
#include "platform/win/fonts.h"

namespace {

const wxColour kBackground(128, 128, 128);
const wxColour kDashedGrip(128, 128, 128);
const wxColour kOffLabelInk(220, 0, 0);
constexpr const char* kTextFace = "Arial";
// The label printer's face, so that a barcode's texts look on the screen as they print.
constexpr const char* kBarcodeFontFace = "WenQuanYi Micro Hei";

wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.data(), text.size());
}

wxRect ToWx(const LabelRect& r) {
    return {r.Left, r.Top, r.Width(), r.Height()};
}

wxPoint ToWx(LabelPoint p) {
    return {p.X, p.Y};
}

// Keeps the font of the context and gives it back when done.
class FontSelection {
public:
    // The context's font is saved before the new one is set and restored in the destructor. A
    // drawing step that returns early therefore still leaves the font as it was.
    FontSelection(wxDC& dc, const wxFont& font) : dc_(dc), previous_(dc.GetFont()) {
        dc.SetFont(font);
    }
    ~FontSelection() { dc_.SetFont(previous_); }

private:
    wxDC& dc_;
    wxFont previous_;
};

// The text of an item in its font, the previous font back when done.
class TextInFont {
public:
    // The FontSelection member is built first, so the item's font is already in the context when
    // the caller measures or draws the text.
    TextInFont(wxDC& dc, const CLabelItem& item, const std::string& shown)
        : font_(dc, win::MakeFont(kTextFace, TextFontHeight(item))), text_(FromUtf8(shown)) {}
    const wxString& Text() const { return text_; }

private:
    FontSelection font_;
    wxString text_;
};

bool HasTextToDraw(const CLabelItem& item) {
    // Rotation counts quarter turns. Only values 0 to 3 with a positive font height draw anything,
    // so DrawText and TextExtent give nothing otherwise.
    return TextFontHeight(item) > 0 && item.Rotation >= 0 && item.Rotation <= 3;
}

void DrawText(wxDC& dc, const CLabelItem& item, const std::string& shown, bool clip,
              const wxColour& ink) {
    if (!HasTextToDraw(item)) {
        return;
    }
    const TextInFont font(dc, item, shown);
    dc.SetTextForeground(ink);
    if (item.Rotation == 0) {
        const int align = (item.TextFormat & kTextCentred) ? wxALIGN_CENTRE_HORIZONTAL : 0;
        const wxRect box = ToWx(item.Rect.Ordered());
        if (clip) {
            // The clipper lives only inside this block, so clipping to the item's box ends as soon
            // as the label is drawn.
            wxDCClipper clipper(dc, box);
            dc.DrawLabel(font.Text(), box, align | wxALIGN_TOP);
        } else {
            dc.DrawLabel(font.Text(), box, align | wxALIGN_TOP);
        }
        return;
    }
    // A turned text starts at the point RotatedTextStart works out from the measured width. It
    // draws nothing when no start is given.
    if (const auto start = RotatedTextStart(item, dc.GetTextExtent(font.Text()).x)) {
        dc.DrawRotatedText(font.Text(), ToWx(*start), item.Rotation * 90.0);
    }
}

std::optional<LabelRect> TextExtent(wxDC& dc, const CLabelItem& item, const std::string& shown,
                                    bool clip) {
    if (!HasTextToDraw(item)) {
        return std::nullopt;
    }
    const TextInFont font(dc, item, shown);
    // The multi-line extent measures every line of the text, as DrawLabel lays them out.
    const wxSize size = dc.GetMultiLineTextExtent(font.Text());
    const auto box = TextBox(item, size.x, size.y);
    if (box && clip) {
        // A clipped text covers no more than its own rect, so only the part that shows can count
        // as running off the label.
        return box->ClippedTo(item.Rect);
    }
    return box;
}

// The symbol at the module it prints with, as the label printer lays it out.
std::optional<postek::BarcodeSymbol> SymbolFor(const CLabelItem& item, const std::string& text,
                                               LabelScale scale) {
    postek::BarcodeSymbol symbol;
    // A value that cannot be laid out yields no symbol, so the item then draws and measures as
    // nothing.
    if (!LayOutItemBarcode(item.Symbology, text, BarcodeModulePixels(item, scale),
                           BarcodeHeight(item), item.DigitsFlag == kBarcodeDigitsShown, symbol)) {
        return std::nullopt;
    }
    return symbol;
}

// The pixels of the upright symbol's box, rounded as every target rounds them.
LabelRect UprightBox(const postek::BarcodeSymbol& symbol) {
    // The box starts at the symbol's own origin, so PlaceBoxOnItem turns and moves it the same way
    // as the bars.
    return {0, 0, postek::Edge(symbol.Width), symbol.Height};
}

// Bars as filled rectangles on whole pixels, so that the symbol stays sharp; each text centred
// on its place along the symbol, turned with it.
void DrawBarcode(wxDC& dc, const CLabelItem& item, const postek::BarcodeSymbol& symbol,
                 const LabelScale& scale, const wxColour& ink) {
    // A position is rounded in label-printer dots and then turned back into pixels. With
    // PixelsPerDot 4, position 10 becomes Edge(2.5) times 4, which is a multiple of 4, so bars
    // start on dot boundaries.
    const auto edge = [&scale](double position) {
        return postek::Edge(position / scale.PixelsPerDot) * scale.PixelsPerDot;
    };
    // Each bar is narrowed by BarInset on both sides after rounding.
    const int inset = scale.BarInset;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ink));
    for (const postek::SymbolBar& bar : symbol.Bars) {
        const LabelRect upright{edge(bar.Left) + inset, postek::Edge(bar.Top),
                                edge(bar.Right) - inset, postek::Edge(bar.Bottom)};
        dc.DrawRectangle(ToWx(PlaceBoxOnItem(item, upright)));
    }
    dc.SetTextForeground(ink);
    // The number of quarter turns picks both the back offset below and the drawing angle, at 90
    // degrees each.
    const int quarterTurns = item.Rotation % 4;
    for (const postek::SymbolText& run : symbol.Texts) {
        const FontSelection font(dc, win::MakeFont(kBarcodeFontFace, run.Height));
        const wxString text = FromUtf8(run.Text);
        // Half the run's width in its own font, so the run is centred on run.Centre rather than
        // starting there.
        const int half = dc.GetTextExtent(text).x / 2;
        // Back by half the text along the symbol, which runs up, left or down when turned.
        const wxPoint back[] = {{-half, 0}, {0, half}, {half, 0}, {0, -half}};
        const LabelPoint start = PlaceOnItem(item, postek::Edge(run.Centre), run.Top);
        dc.DrawRotatedText(text, ToWx(start) + back[quarterTurns], quarterTurns * 90.0);
    }
}

// A dynamic text showing its own text keeps within its box.
bool ClipsText(const CLabelItem& item) {
    // A dynamic text bound to a field (FieldIndex 0 or more) is not clipped, and neither is a
    // static text.
    return item.Kind == ItemKind::DynamicText && item.FieldIndex < 0;
}

// A barcode whose sample value is no EAN-13 code: crossed out and said, not another number.
void DrawUnprintable(wxDC& dc, const LabelRect& r) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(ToWx(r));
    dc.DrawLine(r.Left, r.Top, r.Right, r.Bottom);
    dc.DrawLine(r.Left, r.Bottom, r.Right, r.Top);
    const FontSelection font(dc, win::MakeFont("WenQuanYi Micro Hei", -14));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawLabel(FromUtf8(kUnprintableBarcodeText), ToWx(r), wxALIGN_CENTER);
}

void DrawRectangleEdges(wxDC& dc, const LabelRect& r, int width, const wxColour& ink) {
    dc.SetPen(wxPen(ink, width));
    // Four separate lines are drawn, so the current brush never fills the inside.
    dc.DrawLine(r.Left, r.Top, r.Right, r.Top);
    dc.DrawLine(r.Right, r.Top, r.Right, r.Bottom);
    dc.DrawLine(r.Right, r.Bottom, r.Left, r.Bottom);
    dc.DrawLine(r.Left, r.Bottom, r.Left, r.Top);
}

void DrawGrips(wxDC& dc, const CLabelItem& item) {
    // Only the first GripCount grips are drawn, with the pen and brush the caller set: solid for
    // the current item and dashed for the others.
    for (int i = 0; i < item.GripCount(); ++i) {
        dc.DrawRectangle(ToWx(item.Grips[i]));
    }
}

void DrawRulers(wxDC& dc, const PageLayout& page, const CPrintTemplate& layout) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(ToWx(page.HorizontalRuler));
    dc.DrawRectangle(ToWx(page.VerticalRuler));
    // The ticks come from the label's size in millimetres laid over each ruler's pixel rect.
    for (const TickLine& tick : HorizontalRulerTicks(page.HorizontalRuler, layout.Width)) {
        dc.DrawLine(ToWx(tick.From), ToWx(tick.To));
    }
    for (const TickLine& tick : VerticalRulerTicks(page.VerticalRuler, layout.Height)) {
        dc.DrawLine(ToWx(tick.From), ToWx(tick.To));
    }
}

}  // namespace

void DrawItem(wxDC& dc, CLabelItem& item, const std::vector<std::string>& values, LabelScale scale,
              const wxColour& ink) {
    switch (item.Kind) {
        case ItemKind::HorizontalLine:
        case ItemKind::VerticalLine:
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(ink));
            dc.DrawRectangle(ToWx(item.Rect.Ordered()));
            break;
        case ItemKind::Rectangle:
            DrawRectangleEdges(dc, item.Rect, item.BorderWidth, ink);
            break;
        case ItemKind::StaticText:
        case ItemKind::DynamicText:
            if (const auto shown = ShownText(item, values)) {
                DrawText(dc, item, *shown, ClipsText(item), ink);
            }
            break;
        case ItemKind::Barcode:
            if (IsUnprintableBarcode(item, values)) {
                DrawUnprintable(dc, item.Rect);
            } else if (const auto text = ShownBarcodeText(item, values)) {
                if (item.FieldIndex >= 0) {
                    // The data a field-bound barcode would print is stored back into the item,
                    // which is why DrawItem takes the item by non-const reference.
                    item.Text = PrintedBarcodeData(item.Symbology, *text);
                }
                if (const auto symbol = SymbolFor(item, *text, scale)) {
                    DrawBarcode(dc, item, *symbol, scale, ink);
                }
            }
            break;
        case ItemKind::Unset:
            break;
    }
}

std::optional<LabelRect> DrawnExtent(wxDC& dc, const CLabelItem& item,
                                     const std::vector<std::string>& values, LabelScale scale) {
    switch (item.Kind) {
        case ItemKind::HorizontalLine:
        case ItemKind::VerticalLine:
        case ItemKind::Rectangle:
            return item.Rect.Ordered();
        case ItemKind::StaticText:
        case ItemKind::DynamicText:
            if (const auto shown = ShownText(item, values)) {
                return TextExtent(dc, item, *shown, ClipsText(item));
            }
            return std::nullopt;
        case ItemKind::Barcode:
            if (IsUnprintableBarcode(item, values)) {
                return item.Rect.Ordered();
            }
            if (const auto text = ShownBarcodeText(item, values)) {
                if (const auto symbol = SymbolFor(item, *text, scale)) {
                    return PlaceBoxOnItem(item, UprightBox(*symbol));
                }
            }
            return std::nullopt;
        case ItemKind::Unset:
            break;
    }
    return std::nullopt;
}

int DrawScene(wxDC& dc, const wxSize& client, LabelEditor& editor, int printerDotsPerInch) {
    CPrintTemplate& layout = editor.Layout();
    const PageLayout& page = editor.Page();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kBackground));
    dc.DrawRectangle(wxPoint(0, 0), client);
    DrawRulers(dc, page, layout);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // The corner is a twentieth of the page width and the radius is half of that: 400 pixels give
    // a corner of 20 and a radius of 10.
    const int corner = page.Page.Width() / 20;
    dc.DrawRoundedRectangle(ToWx(page.Page), corner / 2.0);
    const LabelScale scale = ScreenScale(layout, printerDotsPerInch);
    const std::vector<std::string>& values = editor.Fields().Values;
    int offLabel = 0;
    for (CLabelItem& item : layout.Items) {
        const auto drawn = DrawnExtent(dc, item, values, scale);
        // An item that draws nothing has no extent and never counts as off the label.
        const bool off = drawn && RunsOffLabel(*drawn, layout.LabelRectangle);
        // The bool adds 0 or 1, so the result counts items, not pixels.
        offLabel += off;
        DrawItem(dc, item, values, scale, off ? kOffLabelInk : *wxBLACK);
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    if (const CLabelItem* current = layout.GetCurItem()) {
        DrawGrips(dc, *current);
    }
    dc.SetPen(wxPen(kDashedGrip, 1, wxPENSTYLE_SHORT_DASH));
    for (const int index : editor.MultiSelection()) {
        // Indices at or past the item count are skipped, and the current item, already drawn
        // solid, is left out.
        if (index != layout.Current && index < static_cast<int>(layout.Items.size())) {
            DrawGrips(dc, layout.Items[index]);
        }
    }
    return offLabel;
}

void DrawRubberBand(wxDC& dc, const LabelEditor::RubberBand& band) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const wxPoint from = ToWx(band.From);
    const wxPoint to = ToWx(band.To);
    switch (band.Tool) {
        case tool::kHorizontalLine:
            dc.DrawLine(from, wxPoint(to.x, from.y));
            break;
        case tool::kVerticalLine:
            dc.DrawLine(from, wxPoint(from.x, to.y));
            break;
        case tool::kRectangle:
            DrawRectangleEdges(dc, {from.x, from.y, to.x, to.y}, 1, *wxBLACK);
            break;
        default:
            // Other tools show the band as a white rectangle with a black edge.
            dc.DrawRectangle(wxRect(from, to));
            break;
    }
}

bool DrawPrinter(wxDC& dc, const CPrintTemplate& layout, const std::vector<std::string>& values,
                 double dpx, double dpy, int labelPrinterDotsPerInch) {
    LabelScale scale = PrinterScale(dpx, dpy, labelPrinterDotsPerInch);
    // Drawn in parts of a label printer's dots, items stand on whole dots and bars give up a
    // quarter of a dot on each side.
    const int unitsPerDot =
        labelPrinterDotsPerInch > 0 ? static_cast<int>(dpx / labelPrinterDotsPerInch) : 1;
    scale.PixelsPerDot = unitsPerDot;
    scale.BarInset = unitsPerDot / 4;
    for (const CLabelItem& stored : layout.Items) {
        auto scaled = ScaleForPrinter(layout, stored, dpx, dpy);
        if (!scaled) {
            return false;
        }
        LabelRect& r = scaled->Rect;
        // Integer division rounds each edge to a multiple of the unit: with 2 units, 7 becomes 6.
        r = {r.Left / unitsPerDot * unitsPerDot, r.Top / unitsPerDot * unitsPerDot,
             r.Right / unitsPerDot * unitsPerDot, r.Bottom / unitsPerDot * unitsPerDot};
        scaled->BorderWidth *= unitsPerDot;  // a border is that many of the printer's dots
        DrawItem(dc, *scaled, values, scale, *wxBLACK);
    }
    // The items are drawn even when the label rect is empty; only the result reports it.
    return !layout.LabelRectangle.IsEmpty();
}
