/*
 * Works out a label's geometry on screen. It places the page and its rulers in a window, places
 * turned texts and barcodes within an item's rect, picks the value an item shows, and gives the
 * scales from millimetres to screen pixels and printer dots. LayoutPage produces the rulers that
 * the tick functions take. The rotation helpers share one rule: quarter turns from 0 to 3.
 */
#include "labelsmith/pagelayout.h"

#include <algorithm>

#include "labelsmith/barcodevalue.h"
#include "labelsmith/postekprinting.h"

namespace {

constexpr int kMinClientHeight = 20;
constexpr double kMmPerInch = 25.4;

// Checks only the upper bound; every caller rules out a negative index first.
bool HasValue(const CLabelItem& item, const std::vector<std::string>& values) {
    return item.FieldIndex < static_cast<int>(values.size());
}

// How far along the ruler's depth a tick of millimetre n starts: quarters from its far edge.
int TickQuarters(int n) {
    // Example: millimetre 10 starts one quarter from the far edge and gives the longest tick; 5
    // starts two quarters in, and any other three.
    return n % 10 == 0 ? 1 : n % 5 == 0 ? 2 : 3;
}

}  // namespace

PageLayout LayoutPage(int cx, int cy, float widthMm, float heightMm) {
    // A zero height would divide by zero in the ratio below.
    if (cy == 0) {
        cy = kMinClientHeight;
    }
    PageLayout layout;
    LabelRect& page = layout.Page;
    page = {0, 0, cx, cy};
    // Example: a 400x300 client and a 100x50 mm label give ratio 2, above 1.33, so 50 pixels go
    // off the top and the bottom for a 400x200 page. The 5% margins of 20 and 10 then give
    // {20,60,380,240}, with 5-pixel rulers above it and to its left.
    if (widthMm > 0 && heightMm > 0) {
        const float ratio = widthMm / heightMm;
        if (float(cx) / float(cy) < ratio) {
            const int d = static_cast<int>((cy - cx / ratio) / 2 + 0.5f);
            page.Top += d;
            page.Bottom -= d;
        } else {
            const int d = static_cast<int>((cx - cy * ratio) / 2 + 0.5f);
            page.Left += d;
            page.Right -= d;
        }
    }
    const int mx = page.Width() / 20;
    const int my = page.Height() / 20;
    page = {page.Left + mx, page.Top + my, page.Right - mx, page.Bottom - my};
    const int t = std::min(mx, my) / 2;
    layout.HorizontalRuler = {page.Left, page.Top - t, page.Right, page.Top - 1};
    layout.VerticalRuler = {page.Left - t, page.Top, page.Left - 1, page.Bottom};
    return layout;
}

std::vector<TickLine> HorizontalRulerTicks(const LabelRect& ruler, float widthMm) {
    std::vector<TickLine> ticks;
    // Pixels per millimetre. Ticks cover millimetres 1 up to one short of the whole size, so the
    // page edges get none; 360 pixels for 100 mm puts millimetre 10 at Left plus 36.
    const float step = ruler.Width() / widthMm;
    const int quarter = ruler.Height() / 4;
    for (int i = 1; i < static_cast<int>(widthMm); ++i) {
        const int x = static_cast<int>(i * step) + ruler.Left;
        // Each tick starts at the edge next to the page and runs toward the far edge as far as
        // TickQuarters allows.
        ticks.push_back({{x, ruler.Bottom}, {x, ruler.Top + TickQuarters(i) * quarter}});
    }
    return ticks;
}

std::vector<TickLine> VerticalRulerTicks(const LabelRect& ruler, float heightMm) {
    std::vector<TickLine> ticks;
    const float step = ruler.Height() / heightMm;
    const int quarter = ruler.Width() / 4;
    for (int j = 1; j < static_cast<int>(heightMm); ++j) {
        const int y = static_cast<int>(j * step) + ruler.Top;
        ticks.push_back({{ruler.Left + TickQuarters(j) * quarter, y}, {ruler.Right, y}});
    }
    return ticks;
}

int TextFontHeight(const CLabelItem& item) {
    // Quarter turns 1 and 3 run the text along the height, so the glyph height is the rect's
    // width.
    return item.Rotation % 2 == 0 ? item.Rect.Height() : item.Rect.Width();
}

std::optional<LabelPoint> RotatedTextStart(const CLabelItem& item, int textWidth) {
    const auto [l, t, r, b] = item.Rect;
    const bool centred = (item.TextFormat & kTextCentred) != 0;
    // Rotation 2 runs along the width, and 1 and 3 along the height; f is the centring offset
    // along that run.
    const int along = item.Rotation == 2 ? item.Rect.Width() : item.Rect.Height();
    const int f = centred ? (along - textWidth) / 2 : 0;
    // Not centred, the label printer sets a turned text at its box's top-left corner, whatever
    // end the text starts at: the screen shows it there too.
    switch (item.Rotation) {
        case 1:
            // Example: rect {0,0,20,100}, rotation 1, text 60 wide. Centred, f is 20 and the start
            // is {0,80}; otherwise the start is {0,60}, and the text ends at the top edge.
            return LabelPoint{l, centred ? b - f : t + textWidth};
        case 2:
            return LabelPoint{centred ? r - f : l + textWidth, b};
        case 3:
            return LabelPoint{r, t + f};
        default:
            return std::nullopt;
    }
}

std::optional<LabelRect> TextBox(const CLabelItem& item, int textWidth, int textHeight) {
    // Rotation 0 is placed here directly; rotations other than 1 to 3 get nothing from
    // RotatedTextStart.
    if (item.Rotation == 0) {
        const LabelRect box = item.Rect.Ordered();
        const bool centred = (item.TextFormat & kTextCentred) != 0;
        const int left = centred ? box.Left + (box.Width() - textWidth) / 2 : box.Left;
        return LabelRect{left, box.Top, left + textWidth, box.Top + textHeight};
    }
    const auto start = RotatedTextStart(item, textWidth);
    if (!start) {
        return std::nullopt;
    }
    const auto [x, y] = *start;
    switch (item.Rotation) {
        case 1:  // reading upwards, the glyphs' feet to the right
            return LabelRect{x, y - textWidth, x + textHeight, y};
        case 2:  // upside down, reading leftwards
            return LabelRect{x - textWidth, y - textHeight, x, y};
        default:  // reading downwards, the glyphs' feet to the left
            return LabelRect{x - textHeight, y, x, y + textWidth};
    }
}

bool RunsOffLabel(const LabelRect& drawn, const LabelRect& label) {
    const LabelRect r = drawn.Ordered();
    return r.Left < label.Left || r.Top < label.Top || r.Right > label.Right ||
           r.Bottom > label.Bottom;
}

std::optional<std::string> ShownText(const CLabelItem& item,
                                     const std::vector<std::string>& values) {
    // Static texts and dynamic texts without a field show their own text. A bound field with no
    // value gives nullopt, which differs from an empty value.
    if (item.Kind != ItemKind::DynamicText || item.FieldIndex < 0) {
        return item.Text;
    }
    if (!HasValue(item, values)) {
        return std::nullopt;
    }
    return values[item.FieldIndex];
}

std::optional<std::string> ShownBarcodeText(const CLabelItem& item,
                                            const std::vector<std::string>& values) {
    if (item.FieldIndex < 0) {
        return item.Text;
    }
    if (!HasValue(item, values) || !BarcodeValueFits(item.Symbology, values[item.FieldIndex])) {
        return std::nullopt;
    }
    return values[item.FieldIndex];
}

bool IsUnprintableBarcode(const CLabelItem& item, const std::vector<std::string>& values) {
    if (item.Kind != ItemKind::Barcode) {
        return false;
    }
    // A bound barcode counts only when its value exists and does not fit; a missing value is not
    // reported here.
    if (item.FieldIndex >= 0) {
        return HasValue(item, values) && !BarcodeValueFits(item.Symbology, values[item.FieldIndex]);
    }
    postek::BarcodeSymbol symbol;
    // An unbound barcode is tested by laying out its fixed text, and a failed layout marks it
    // unprintable.
    return !LayOutItemBarcode(item.Symbology, item.Text, 1, 100, false, symbol);
}

std::optional<std::string> UnprintableBarcodeValue(const CPrintTemplate& layout,
                                                   const std::vector<std::string>& values) {
    for (const CLabelItem& item : layout.Items) {
        if (IsUnprintableBarcode(item, values)) {
            // IsUnprintableBarcode is true for a bound item only when its value exists, so this
            // index is in range; the first such item in layout order is reported.
            return item.FieldIndex >= 0 ? values[item.FieldIndex] : item.Text;
        }
    }
    return std::nullopt;
}

int BarcodeHeight(const CLabelItem& item) {
    const LabelRect box = item.Rect.Ordered();
    return item.Rotation % 2 == 0 ? box.Height() : box.Width();
}

LabelPoint PlaceOnItem(const CLabelItem& item, int across, int down) {
    const auto [l, t, r, b] = item.Rect.Ordered();
    // Maps a point given across and down from the upright top-left into the rect for each
    // rotation: at rotation 1, rect {0,0,20,100} puts across 10, down 5 at {5,90}.
    switch (item.Rotation) {
        case 1:
            return {l + down, b - across};
        case 2:
            return {r - across, b - down};
        case 3:
            return {r - down, t + across};
        default:
            return {l + across, t + down};
    }
}

LabelRect PlaceBoxOnItem(const CLabelItem& item, const LabelRect& upright) {
    const LabelPoint a = PlaceOnItem(item, upright.Left, upright.Top);
    const LabelPoint b = PlaceOnItem(item, upright.Right, upright.Bottom);
    // The mapped corners may come out in any order, so the rect is ordered.
    return LabelRect{a.X, a.Y, b.X, b.Y}.Ordered();
}

LabelScale ScreenScale(const CPrintTemplate& layout, int printerDotsPerInch) {
    const LabelRect& label = layout.LabelRectangle;
    // A non-positive size gives the default scale instead of dividing by zero.
    if (layout.Width <= 0 || layout.Height <= 0) {
        return {};
    }
    return {label.Width() / double(layout.Width), label.Height() / double(layout.Height),
            printerDotsPerInch};
}

LabelScale PrinterScale(double dpx, double dpy, int labelPrinterDotsPerInch) {
    return {dpx / kMmPerInch, dpy / kMmPerInch, labelPrinterDotsPerInch};
}

double BarcodeModulePixels(const CLabelItem& item, LabelScale scale) {
    // A quarter turn lays the modules along the vertical, so the vertical scale applies.
    const bool turned = item.Rotation == 1 || item.Rotation == 3;
    return postek::ModuleMm(kBarcodeModuleDots, scale.DotsPerInch) * (turned ? scale.Y : scale.X);
}

std::optional<CLabelItem> ScaleForPrinter(const CPrintTemplate& layout, const CLabelItem& item,
                                          double dpx, double dpy) {
    const LabelRect& label = layout.LabelRectangle;
    // An empty label rect would leave nothing to divide by below.
    if (label.IsEmpty()) {
        return std::nullopt;
    }
    CLabelItem scaled = PrintedItem(layout, item);
    // Printer dots per screen pixel: a 100 mm label 400 pixels wide at 600 dots per inch gives
    // about 5.9. Edges are then cut toward zero, not rounded.
    const double sx = layout.Width / kMmPerInch * dpx / label.Width();
    const double sy = layout.Height / kMmPerInch * dpy / label.Height();
    LabelRect& r = scaled.Rect;
    r = {static_cast<int>(r.Left * sx), static_cast<int>(r.Top * sy),
         static_cast<int>(r.Right * sx), static_cast<int>(r.Bottom * sy)};
    return scaled;
}
