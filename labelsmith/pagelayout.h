#pragma once
// Where the editor shows a label in its window, the rulers beside it, and how items are placed
// when drawn on the screen or on a printer.

#include <optional>
#include <string>
#include <vector>

#include "labelsmith/printtemplate.h"

struct PageLayout {
    LabelRect Page;
    LabelRect HorizontalRuler;
    LabelRect VerticalRuler;
};

// Fits the label, keeping its proportions, into a client area of cx x cy pixels with a margin
// of a twentieth on each side; the rulers take half the smaller margin.
PageLayout LayoutPage(int cx, int cy, float widthMm, float heightMm);

struct TickLine {
    LabelPoint From;
    LabelPoint To;
};

// One tick a millimetre: long every 10, middle every 5.
std::vector<TickLine> HorizontalRulerTicks(const LabelRect& ruler, float widthMm);
std::vector<TickLine> VerticalRulerTicks(const LabelRect& ruler, float heightMm);

// A text's font height in pixels: the box's height, or its width when turned a quarter.
int TextFontHeight(const CLabelItem& item);
// Where a turned text (rotation 1..3) starts, given its measured width; none for rotation 0,
// which is formatted into its box, and for rotations outside 0..3.
std::optional<LabelPoint> RotatedTextStart(const CLabelItem& item, int textWidth);

// Where a text of that measured size lands: formatted into the box for rotation 0, else from
// RotatedTextStart; none for rotations outside 0..3.
std::optional<LabelRect> TextBox(const CLabelItem& item, int textWidth, int textHeight);

// True when what an item draws reaches past the label's edges.
bool RunsOffLabel(const LabelRect& drawn, const LabelRect& label);

// What a text item shows: a static text its own text; a dynamic text its own text without a
// field, the sample value of its field, or nothing when the field has no value.
std::optional<std::string> ShownText(const CLabelItem& item,
                                     const std::vector<std::string>& values);

// What a barcode shows and prints: its own text, or the value of its field; none when the field
// has no value or its value does not fit the item's symbology (IsUnprintableBarcode).
std::optional<std::string> ShownBarcodeText(const CLabelItem& item,
                                            const std::vector<std::string>& values);

// A barcode that cannot print what it names: a field value that does not fit its symbology
// (it would print another value, or nothing), or an own text its symbol cannot hold.
bool IsUnprintableBarcode(const CLabelItem& item, const std::vector<std::string>& values);
// The text of the first such barcode of the layout; none when every barcode can print.
std::optional<std::string> UnprintableBarcodeValue(const CPrintTemplate& layout,
                                                   const std::vector<std::string>& values);

// How long a barcode item's bars may be: its box's height, or its width when turned a quarter.
int BarcodeHeight(const CLabelItem& item);
// Where a point of an upright symbol (pixels from its top-left corner) lands for the item's
// rotation: the symbol's top-left corner at the rect's top-left (0), bottom-left (1, reading
// upwards), bottom-right (2) or top-right (3), as the label printer places it.
LabelPoint PlaceOnItem(const CLabelItem& item, int across, int down);
// An upright symbol's box of pixels placed so.
LabelRect PlaceBoxOnItem(const CLabelItem& item, const LabelRect& upright);

// Pixels a millimetre of the label, across and down, on a screen or a printer, and the resolution
// of the printer whose whole dots a barcode's module takes (0: the layout's own dots).
struct LabelScale {
    double X = 0;
    double Y = 0;
    int DotsPerInch = 0;
    // The pixels of one of the printer's dots, to whose borders bar edges are rounded, and the
    // pixels each bar gives up on both sides along the symbol, where a rasterizer inks every dot a
    // shape touches: a bar whose edges lay on the dots' borders would take a dot more.
    int PixelsPerDot = 1;
    int BarInset = 0;
};
// The label as the page shows it, its barcodes as a printer of that resolution prints them.
LabelScale ScreenScale(const CPrintTemplate& layout, int printerDotsPerInch = 0);
LabelScale PrinterScale(double dpx, double dpy, int labelPrinterDotsPerInch);

// The module of a barcode item's symbol in pixels, along its bars' axis: the printer's, whole
// dots of it, so that the symbol shows as wide as it prints.
double BarcodeModulePixels(const CLabelItem& item, LabelScale scale);

// The item relative to the label, scaled to a printer of dpx x dpy dots an inch so that the label
// prints at its true size; none when the label rect is empty.
std::optional<CLabelItem> ScaleForPrinter(const CPrintTemplate& layout, const CLabelItem& item,
                                          double dpx, double dpy);
