#pragma once
// One barcode symbol laid out for every target that draws it: a window, a system printer and the
// label printer take the same bars and texts and only round them to their own pixels, so that
// the symbol shown is the symbol printed. Symbols are laid out upright, their top-left corner at
// (0, 0), in the target's pixels (or dots). A printer takes a module of whole dots (ModuleDots):
// every bar and space of a symbol is then whole dots, and each wide one the same multiple of the
// narrow, as a label printer's own barcode commands print them; the screen shows that module.

#include <cmath>
#include <string>
#include <vector>

namespace postek {

// The layouts' dot: the programs lay labels out in 0.085 mm dots.
constexpr double kMmPerLabelDot = 0.085;
constexpr double kMmPerInch = 25.4;

// A module of that many layout dots as whole dots of a printer at dotsPerInch: the nearest, and
// at least two, since symbols of one-dot modules do not read reliably. (Rounding each bar on its
// own instead gives a 0.34 mm module at 203 dpi, 2.7 dots, narrow bars of 2 or 3 dots and wide ones
// of 5 or 6, which a reader cannot tell apart.)
int ModuleDots(int labelDots, int dotsPerInch);
// The millimetres that module prints; without a printer's resolution (0) the layout's own.
double ModuleMm(int labelDots, int dotsPerInch);

// The pixel an edge at a fractional position falls on; every target rounds alike.
inline int Edge(double position) {
    return static_cast<int>(std::floor(position + 0.5));
}

struct SymbolBar {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// A human-readable text: its cell (ascent plus descent) Height high with its top at Top, centred
// along the symbol on Centre.
struct SymbolText {
    double Centre = 0;
    int Top = 0;
    int Height = 0;
    std::string Text;  // UTF-8
};

struct BarcodeSymbol {
    double Width = 0;
    int Height = 0;
    std::vector<SymbolBar> Bars;
    std::vector<SymbolText> Texts;
};

// The symbol of a printer type code ("E30" EAN-13, "1" Code 128 AUTO, ...; an unknown code is
// Code 128) for the data, `module` pixels a narrow bar, `height` pixels high with its texts.
// EAN, UPC and Postnet take the digits of the data, cut or padded with '0' to their length, and
// add their own check digit. False with a reason when the data does not fit the symbology.
bool LayOutBarcode(const std::string& typeCode, const std::string& data, double module, int height,
                   bool humanReadable, BarcodeSymbol& symbol, std::string& error);

}  // namespace postek
