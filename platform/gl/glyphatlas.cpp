/*
 * Turns texts into textured quads. Place sets each glyph's origin along the transformed baseline.
 * RasterOutlines draws the glyphs' closed contours, as GL would draw 1-pixel lines, into a bitmap
 * just large enough for them. Store packs that bitmap onto shelves of a one-byte-per-texel atlas.
 * CellOf caches the result per text, transform and quarter-pixel phase, so LayOut rasterises a
 * text only the first time it meets that key and otherwise emits one quad pointing at the stored
 * cell. A bitmap too big for a cell or for the atlas comes back as line segments instead. Bind
 * uploads the atlas and sets the texel-counting texture matrix, so it must come before the quads
 * are drawn.
 */
#include "platform/gl/glyphatlas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace gl {
namespace {

// The atlas is always this wide and grows only in height, doubling from kFirstHeight up to
// kAtlasMaxHeight texels.
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasMaxHeight = 2048;
constexpr int kFirstHeight = 256;
// A text larger than this (pixels either way) is drawn as lines rather than kept.
constexpr int kLargestCell = 512;
// A text is drawn for this many positions within a pixel each way, so that it stands within a
// fraction of a pixel of where GL would draw it.
constexpr int kPhases = 4;

struct PixelPoint {
    double X, Y;
};

// Glyph units become ems (2048 to the em), then pass through the 2x2 transform with no
// translation, so the result is relative to the glyph's origin: (1024, 0) at 20 pixels per em
// gives (10, 0).
PixelPoint Transformed(const GlyphOutline::Point& p, const GlyphTransform& t) {
    const double x = p[0] / GlyphOutline::kUnitsPerEm;
    const double y = p[1] / GlyphOutline::kUnitsPerEm;
    return {t.XX * x + t.XY * y, t.YX * x + t.YY * y};
}

// Calls edge(from, to) for every line of the glyph's contours, in pixels from its origin.
template <class Edge>
void ForEachEdge(const GlyphOutline& glyph, const GlyphTransform& t, Edge edge) {
    for (const auto& contour : glyph.Contours) {
        if (contour.size() < 3) {
            continue;  // nothing that GL would draw
        }
        for (std::size_t i = 0; i < contour.size(); ++i) {
            // The modulo closes the contour: the last point joins the first, so each point starts
            // exactly one edge.
            edge(Transformed(contour[i], t), Transformed(contour[(i + 1) % contour.size()], t));
        }
    }
}

// Lights the pixels of the line as GL does: the pixel nearest the line in each column (x-major)
// or row (y-major) whose centre the line passes, the line's end left open.
void RasterLine(PixelPoint a, PixelPoint b, GlyphBitmap& bitmap) {
    // Pixels outside the bitmap are dropped; Pixels holds rows of Width from the bottom.
    const auto light = [&](long x, long y) {
        if (x >= 0 && y >= 0 && x < bitmap.Width && y < bitmap.Height) {
            bitmap.Pixels[static_cast<std::size_t>(y) * bitmap.Width + x] = 255;
        }
    };
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    // Ties go to x-major. For a y-major line dy is therefore never 0, so dx / dy below is defined.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const double major0 = xMajor ? a.X : a.Y;
    const double major1 = xMajor ? b.X : b.Y;
    const double minor0 = xMajor ? a.Y : a.X;
    // dx is 0 here only for a line of no length, whose first and last below are equal, so it
    // lights nothing.
    const double slope = xMajor ? (dx == 0 ? 0 : dy / dx) : dx / dy;
    // Pixel centres c + 0.5 from the start up to, not including, the end.
    const auto first = static_cast<long>(std::ceil(std::min(major0, major1) - 0.5));
    // The lit coordinates are those whose centre i + 0.5 lies in [min, max) of the line's span,
    // whichever way the line runs: from x 0.2 to 2.7, first is 0 and last is 3, so columns 0, 1
    // and 2 light.
    const auto last = static_cast<long>(std::ceil(std::max(major0, major1) - 0.5));
    for (long i = first; i < last; ++i) {
        // This is the line's minor coordinate at that centre, floored to its pixel: from (0.2,
        // 0.1) to (2.7, 1.1) the slope is 0.4, and column 2 gives 0.1 + 2.3 × 0.4 = 1.02, so row 1
        // lights.
        const double minor = minor0 + (i + 0.5 - major0) * slope;
        const auto j = static_cast<long>(std::floor(minor));
        xMajor ? light(i, j) : light(j, i);
    }
}

}  // namespace

GlyphBitmap RasterOutlines(std::span<const PlacedGlyph> glyphs, const GlyphTransform& toPixels) {
    // The bounds use each edge's start only: contours are closed, so every vertex is some edge's
    // start.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const PlacedGlyph& placed : glyphs) {
        ForEachEdge(*placed.Glyph, toPixels, [&](PixelPoint a, PixelPoint) {
            minX = std::min(minX, a.X + placed.X);
            maxX = std::max(maxX, a.X + placed.X);
            minY = std::min(minY, a.Y + placed.Y);
            maxY = std::max(maxY, a.Y + placed.Y);
        });
    }
    GlyphBitmap bitmap;
    // With no edge at all (an empty text, blanks, or contours under three points) the bitmap is
    // empty with Width 0, which CellOf takes as needing no atlas space.
    if (minX > maxX) {
        return bitmap;
    }
    // The lines light pixels from the one holding the lowest point to the one holding the
    // highest: not a pixel more, since every pixel of the quad costs when it is drawn.
    bitmap.OriginX = -static_cast<int>(std::floor(minX));
    bitmap.OriginY = -static_cast<int>(std::floor(minY));
    // Pixel columns floor(minX) .. floor(maxX) become 0 .. Width - 1: minX -1.3 and maxX 4.2 give
    // OriginX 2 and Width 4 + 2 + 1 = 7.
    bitmap.Width = static_cast<int>(std::floor(maxX)) + bitmap.OriginX + 1;
    bitmap.Height = static_cast<int>(std::floor(maxY)) + bitmap.OriginY + 1;
    bitmap.Pixels.assign(static_cast<std::size_t>(bitmap.Width) * bitmap.Height, 0);
    for (const PlacedGlyph& placed : glyphs) {
        // Shifting by the origin puts the lowest vertex in pixel row and column 0.
        const PixelPoint origin{bitmap.OriginX + placed.X, bitmap.OriginY + placed.Y};
        ForEachEdge(*placed.Glyph, toPixels, [&](PixelPoint a, PixelPoint b) {
            RasterLine({a.X + origin.X, a.Y + origin.Y}, {b.X + origin.X, b.Y + origin.Y}, bitmap);
        });
    }
    return bitmap;
}

GlyphAtlas::GlyphAtlas(std::string_view faceName) : faces_(faceName) {}

GlyphAtlas::~GlyphAtlas() {
    // A zero name means Bind never ran, so no GL call is made.
    if (texture_ != 0) {
        glDeleteTextures(1, &texture_);
    }
}

// After this the next Bind sees height_ 0 and uploads nothing until a text is stored again.
// textureHeight_ is kept, so an atlas that regrows to the same height is refreshed in place.
void GlyphAtlas::Clear() {
    cells_.clear();
    pixels_.clear();
    height_ = 0;
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    changed_ = true;
}

// Sums the raw advances in font units and converts once: two glyphs of 1024 units give 1.0 em.
double GlyphAtlas::Advance(std::u32string_view text) {
    double advance = 0.0;
    for (const char32_t character : text) {
        advance += faces_.Glyph(character).Advance;
    }
    return advance / GlyphOutline::kUnitsPerEm;
}

bool GlyphAtlas::Store(GlyphBitmap& bitmap, Cell& cell) {
    // Oversized bitmaps are refused before the shelves are touched, and the caller then draws them
    // as segments.
    if (bitmap.Width > kLargestCell || bitmap.Height > kLargestCell) {
        return false;
    }
    // A bitmap that does not fit the rest of the row opens a new shelf above the tallest bitmap of
    // the current one. A bitmap is at most 512 wide, so it always fits a fresh shelf of 1024.
    if (shelfX_ + bitmap.Width > kAtlasWidth) {
        shelfX_ = 0;
        shelfY_ += shelfHeight_;
        shelfHeight_ = 0;
    }
    if (shelfY_ + bitmap.Height > height_) {
        // The height doubles from at least kFirstHeight: shelfY_ 200 and a 100-high bitmap in a
        // 256-high atlas give 512.
        int height = std::max(height_, kFirstHeight);
        while (shelfY_ + bitmap.Height > height) {
            height *= 2;
        }
        if (height > kAtlasMaxHeight) {
            return false;
        }
        // Rows count from the bottom, so resizing appends rows above the old ones and every stored
        // cell keeps its place.
        pixels_.resize(static_cast<std::size_t>(kAtlasWidth) * height, 0);
        height_ = height;
    }
    cell.X = shelfX_;
    cell.Y = shelfY_;
    for (int row = 0; row < bitmap.Height; ++row) {
        std::copy_n(&bitmap.Pixels[static_cast<std::size_t>(row) * bitmap.Width], bitmap.Width,
                    &pixels_[static_cast<std::size_t>(cell.Y + row) * kAtlasWidth + cell.X]);
    }
    shelfX_ += bitmap.Width;
    shelfHeight_ = std::max(shelfHeight_, bitmap.Height);
    // The pixels now live in the atlas; the cell keeps only the size and origin that LayOut needs.
    bitmap.Pixels.clear();
    changed_ = true;
    return true;
}

std::vector<PlacedGlyph> GlyphAtlas::Place(std::u32string_view text, const GlyphTransform& toPixels,
                                           double x, double y) {
    std::vector<PlacedGlyph> glyphs;
    double pen = 0.0;  // along the text, in ems
    for (const char32_t character : text) {
        const GlyphOutline& glyph = faces_.Glyph(character);
        // The pen moves along the transformed x axis: with XX 20, YX 0 and a first glyph 0.5 em
        // wide, the second glyph starts 10 pixels right of x.
        glyphs.push_back({&glyph, x + toPixels.XX * pen, y + toPixels.YX * pen});
        pen += glyph.Advance / GlyphOutline::kUnitsPerEm;
    }
    return glyphs;
}

const GlyphAtlas::Cell& GlyphAtlas::CellOf(std::u32string_view text, const GlyphTransform& toPixels,
                                           int phaseX, int phaseY) {
    Key key{std::u32string(text), toPixels, phaseX, phaseY};
    const auto found = cells_.find(key);
    if (found != cells_.end()) {
        return found->second;
    }
    Cell cell;
    // Each key is rasterised once, with the text's origin at the phase's fraction of a pixel:
    // phase 2 puts it at 0.5 pixel.
    cell.Bitmap = RasterOutlines(Place(text, toPixels, static_cast<double>(phaseX) / kPhases,
                                       static_cast<double>(phaseY) / kPhases),
                                 toPixels);
    // A blank text counts as in the atlas with no pixels. A refused bitmap is still cached, so
    // later calls go straight to segments.
    cell.InAtlas = cell.Bitmap.Width == 0 || Store(cell.Bitmap, cell);
    // std::map nodes do not move on insertion, so the returned reference stays valid until Clear.
    return cells_.emplace(std::move(key), std::move(cell)).first->second;
}

void GlyphAtlas::LayOut(std::u32string_view text, double x, double y,
                        const GlyphTransform& toPixels, std::vector<Quad>& quads,
                        std::vector<Segment>& segments) {
    // The origin's whole pixel, and where in it to the nearest phase.
    const auto phased = [](double at, long& pixel, int& phase) {
        // Rounds to quarter pixels, then splits into a floored pixel and a phase 0 .. 3: -0.3
        // gives steps -1, pixel -1 and phase 3, that is -0.25.
        const auto steps = static_cast<long>(std::lround(at * kPhases));
        pixel = static_cast<long>(std::floor(static_cast<double>(steps) / kPhases));
        phase = static_cast<int>(steps - pixel * kPhases);
    };
    long pixelX = 0, pixelY = 0;
    int phaseX = 0, phaseY = 0;
    phased(x, pixelX, phaseX);
    phased(y, pixelY, phaseY);
    const Cell& cell = CellOf(text, toPixels, phaseX, phaseY);
    if (!cell.InAtlas) {
        // Segments use the unrounded origin, one per contour edge, in pixels.
        for (const PlacedGlyph& placed : Place(text, toPixels, x, y)) {
            ForEachEdge(*placed.Glyph, toPixels, [&](PixelPoint a, PixelPoint b) {
                segments.push_back(
                    {static_cast<float>(placed.X + a.X), static_cast<float>(placed.Y + a.Y),
                     static_cast<float>(placed.X + b.X), static_cast<float>(placed.Y + b.Y)});
            });
        }
        return;
    }
    if (cell.Bitmap.Width == 0) {
        return;  // blanks
    }
    // The bitmap holds the text's origin OriginX + phase/4 from its left edge, so putting that
    // edge at pixelX - OriginX lands the origin at pixelX + phase/4.
    const auto left = static_cast<float>(pixelX - cell.Bitmap.OriginX);
    const auto bottom = static_cast<float>(pixelY - cell.Bitmap.OriginY);
    const auto width = static_cast<float>(cell.Bitmap.Width);
    const auto height = static_cast<float>(cell.Bitmap.Height);
    // Texture coordinates are in texels; Bind's texture matrix scales them to 0 .. 1.
    quads.push_back({left, bottom, left + width, bottom + height, static_cast<float>(cell.X),
                     static_cast<float>(cell.Y), cell.X + width, cell.Y + height});
}

void GlyphAtlas::Bind() {
    if (texture_ == 0) {
        glGenTextures(1, &texture_);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (changed_ && height_ > 0) {
        // Nearest filtering keeps texels one to a pixel, since each quad sits on whole pixels and
        // is exactly its bitmap's size.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Atlas rows are packed single bytes with no padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // A new height needs new storage; at the same height the whole atlas is resent in place.
        if (textureHeight_ != height_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasWidth, height_, 0, GL_ALPHA,
                         GL_UNSIGNED_BYTE, pixels_.data());
            textureHeight_ = height_;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasWidth, height_, GL_ALPHA,
                            GL_UNSIGNED_BYTE, pixels_.data());
        }
    }
    // The flag is cleared even when an empty atlas sent nothing.
    changed_ = false;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Before the first upload the texture matrix stays identity.
    if (textureHeight_ > 0) {
        glScaled(1.0 / kAtlasWidth, 1.0 / textureHeight_, 1.0);
    }
    // Switches back to modelview so that later matrix calls do not change the texture matrix.
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace gl
