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

// The digits a barcode bound to a field shows: the 13 digits of its value; none when the field
// has no value or its value is no EAN-13 code (IsUnprintableBarcode). An unbound barcode shows
// its own text.
std::optional<std::string> ShownBarcodeText(const CLabelItem& item,
                                            const std::vector<std::string>& values);

// A barcode whose sample value is no EAN-13 code (Ean13Code): it would print another number.
bool IsUnprintableBarcode(const CLabelItem& item, const std::vector<std::string>& values);
// The first such sample value of the layout; none when every barcode can print.
std::optional<std::string> UnprintableBarcodeValue(const CPrintTemplate& layout,
                                                   const std::vector<std::string>& values);

// Pixels a millimetre of the label, across and down, on a screen or a printer.
struct LabelScale {
    double X = 0;
    double Y = 0;
};
// The label as the page shows it.
LabelScale ScreenScale(const CPrintTemplate& layout);
LabelScale PrinterScale(double dpx, double dpy);

// The module of a barcode item's symbol in pixels, along its bars' axis: the printer's, so that
// the symbol shows as wide as it prints.
double BarcodeModulePixels(const CLabelItem& item, LabelScale scale);

// The item relative to the label, scaled to a printer of dpx x dpy dots an inch so that the label
// prints at its true size; none when the label rect is empty.
std::optional<CLabelItem> ScaleForPrinter(const CPrintTemplate& layout, const CLabelItem& item,
                                          double dpx, double dpy);
