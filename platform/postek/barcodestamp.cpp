/*
 * Turns a barcode request into a stamp of dots. RenderBarcode clamps the module to 1..64 dots and
 * has LayOutBarcode place the bars and texts. Upright then rounds every edge with Edge, fills the
 * bars and stencils each rendered text centred on its Centre. The result is rotated last. When the
 * layout fails, the stamp is left untouched and the error carries the reason.
 */
#include <algorithm>

#include "platform/postek/barcodesymbol.h"
#include "platform/postek/stamp.h"
#include "platform/text/encoding.h"

namespace postek {
namespace {

constexpr int kMaxModuleDots = 64;

// Ink on the stamp's dots x..x+w, y..y+h, cut at its edges.
void Fill(Stamp& stamp, int x, int y, int w, int h) {
    // Parts outside the stamp are cut off. For example, x = -2 with w = 5 inks only columns 0..2.
    for (int row = std::max(y, 0); row < std::min(y + h, stamp.Height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + w, stamp.Width); ++column) {
            stamp.Dots[static_cast<std::size_t>(row) * stamp.Width + column] = 1;
        }
    }
}

void Stencil(Stamp& stamp, const Stamp& piece) {
    for (int y = 0; y < piece.Height; ++y) {
        for (int x = 0; x < piece.Width; ++x) {
            if (piece.IsBlack(x, y)) {
                Fill(stamp, piece.Left + x, piece.Top + y, 1, 1);
            }
        }
    }
}

// The symbol upright, its top-left corner at (0, 0), in the dots every target rounds it to.
Stamp Upright(const BarcodeSymbol& symbol) {
    Stamp stamp;
    // The stamp is at least 1x1 even for an empty symbol.
    stamp.Width = std::max(1, Edge(symbol.Width));
    stamp.Height = std::max(1, symbol.Height);
    stamp.Dots.assign(static_cast<std::size_t>(stamp.Width) * stamp.Height, 0);
    for (const SymbolBar& bar : symbol.Bars) {
        const int left = Edge(bar.Left);
        const int top = Edge(bar.Top);
        // Both edges are rounded, not the width, so neighbouring bars meet without gaps. For
        // example, a bar from 2.5 to 4.5 covers dots 3 and 4.
        Fill(stamp, left, top, Edge(bar.Right) - left, Edge(bar.Bottom) - top);
    }
    for (const SymbolText& text : symbol.Texts) {
        Stamp run = RenderText(ToCodePoints(text::Utf8ToUtf16(text.Text)), text.Height);
        // Integer halving sets the left edge: a 7-dot run centred on 20 starts at 17.
        run.Left = Edge(text.Centre) - run.Width / 2;
        run.Top = text.Top;
        Stencil(stamp, run);
    }
    return stamp;
}

}  // namespace

bool RenderBarcode(const std::string& typeCode, const std::string& data, int moduleDots,
                   int barHeight, bool humanReadable, int clockwiseQuarterTurns, Stamp& stamp,
                   std::string& error) {
    // Any count, negative included, becomes 0..3. For example, -1 gives 3, and Rotated then
    // receives (4 - 3) % 4 = 1.
    const int turns = ((clockwiseQuarterTurns % 4) + 4) % 4;
    BarcodeSymbol symbol;
    if (!LayOutBarcode(typeCode, data, std::clamp(moduleDots, 1, kMaxModuleDots), barHeight,
                       humanReadable, symbol, error)) {
        return false;
    }
    stamp = Rotated(Upright(symbol), (4 - turns) % 4);
    return true;
}

}  // namespace postek
