#pragma once
// Drawing a label layout on a window's off-screen context or on a printer.

#include <wx/dc.h>

#include <optional>
#include <string>
#include <vector>

#include "labelsmith/labeleditor.h"

// What a barcode shows whose value does not fit its symbology.
constexpr const char* kUnprintableBarcodeText = "条码值无效，不能打印";

// The whole client area: background, rulers, label, items, grips. An item that reaches past the
// label's edges, as it would print, is drawn in red; returns how many do.
// Barcodes show as a printer of that resolution prints them (0: the layout's own dots).
int DrawScene(wxDC& dc, const wxSize& client, LabelEditor& editor, int printerDotsPerInch);

// The band of a drawing drag, over the scene.
void DrawRubberBand(wxDC& dc, const LabelEditor::RubberBand& band);

// One item as the screen shows it, at that many pixels a millimetre of the label. A barcode bound
// to a field takes that field's digits as its own text.
void DrawItem(wxDC& dc, CLabelItem& item, const std::vector<std::string>& values, LabelScale scale,
              const wxColour& ink);

// The pixels an item covers when drawn; none when it draws nothing.
std::optional<LabelRect> DrawnExtent(wxDC& dc, const CLabelItem& item,
                                     const std::vector<std::string>& values, LabelScale scale);

// The items at the label's true size on a printer of dpx x dpy dots an inch, without the
// background, rulers or grips, the barcodes' modules whole dots of a label printer of that
// resolution (0: the layout's own dots). False when the label rect is empty and nothing was drawn.
bool DrawPrinter(wxDC& dc, const CPrintTemplate& layout, const std::vector<std::string>& values,
                 double dpx, double dpy, int labelPrinterDotsPerInch);
