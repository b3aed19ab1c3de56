#pragma once
// The pieces a label picture is made of: 1-bit stamps placed on the label in dots.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/postek/barcodesymbol.h"

namespace postek {

struct Stamp {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    // One byte a dot, 1 black; empty for a solid black box.
    std::vector<std::uint8_t> Dots;

    bool IsBlack(int x, int y) const { return Dots.empty() || Dots[y * Width + x] != 0; }
};

// The stamp turned by quarter turns counter-clockwise about its own top-left corner region:
// the result keeps Left and Top and swaps the size for odd turns.
Stamp Rotated(const Stamp& stamp, int quarterTurnsCounterClockwise);

// The library's dot is the layouts' (kMmPerLabelDot). (A 300-dpi printer's dot is 0.0847 mm:
// taking the two as one would print every label 0.39 % short.)
// The resolution a queue that names none is taken to have.
constexpr int kDefaultDotsPerInch = 300;

// A length in the library's dots as whole dots at a printer's resolution, at least one.
int DotsAt(int labelDots, int dotsPerInch);
// A position in the library's dots as the nearest dot at a printer's resolution.
int PositionAt(int labelDots, int dotsPerInch);

// The blank rows of dots around a label drawn for a printer, one above it and one below: CUPS's
// image filter prints a picture one row up and repeats its last row, which would lose the
// label's first row of dots and double its last.
constexpr int kBlankRowsAround = 2;

// A label of width x height dots with the stamps drawn on it, clipped, as a 1-bit PNG that
// carries its resolution; empty for a label without area. Without a printer's resolution the
// picture has the label's own dots, 0.085 mm each; drawn at one, it has
// DotsAt(width, dotsPerInch) x DotsAt(height, dotsPerInch) dots, with kBlankRowsAround, and keeps
// the label's size in millimetres; printerStamps, laid out in the printer's own dots (barcodes),
// are drawn on it as they are.
std::vector<std::uint8_t> EncodeLabelPicture(int width, int height,
                                             const std::vector<Stamp>& stamps, int dotsPerInch = 0,
                                             const std::vector<Stamp>& printerStamps = {});
// The same picture written into a file.
bool WriteLabelPicture(const std::filesystem::path& file, int width, int height,
                       const std::vector<Stamp>& stamps);

// UTF-16 text as code points, surrogate pairs joined.
std::u32string ToCodePoints(const std::u16string& units);

// Text drawn with the Chinese face in a cell `height` dots high (ascent plus descent) and as
// wide as its advances; an empty stamp when nothing to draw.
Stamp RenderText(const std::u32string& text, int height);

// A barcode of the printer's type code; false with a reason when the data does not fit it.
bool RenderBarcode(const std::string& typeCode, const std::string& data, int moduleDots,
                   int barHeight, bool humanReadable, int clockwiseQuarterTurns, Stamp& stamp,
                   std::string& error);

}  // namespace postek
