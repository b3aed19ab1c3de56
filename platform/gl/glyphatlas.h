#pragma once
// Texts drawn at the cost of their glyphs: the outlines of a text's glyphs are drawn once, as the
// 1-pixel lines GL would draw for them in polygon mode lines, into a texture (the atlas), and the
// text becomes one textured quad of the atlas. A text is kept per transform (size and rotation in
// pixels) and per quarter-pixel position; the user clears the atlas when its texts change size.

#include <GL/gl.h>

#include <compare>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/fontoutlines.h"

namespace gl {

// From glyph space (the em is 1.0, baseline at y = 0) to pixels, y up:
// x' = XX x + XY y, y' = YX x + YY y.
struct GlyphTransform {
    double XX = 1.0, XY = 0.0, YX = 0.0, YY = 1.0;
    bool operator==(const GlyphTransform&) const = default;
    auto operator<=>(const GlyphTransform&) const = default;
};

// Outlines as lit pixels (255) on 0, rows from the bottom; the origin of the pixels given to
// RasterOutlines lies at the lower left corner of pixel (OriginX, OriginY).
struct GlyphBitmap {
    int Width = 0, Height = 0;
    int OriginX = 0, OriginY = 0;
    std::vector<std::uint8_t> Pixels;
};

// A glyph with its origin at (X, Y) pixels.
struct PlacedGlyph {
    const GlyphOutline* Glyph;
    double X, Y;
};

// The glyphs' contours as 1-pixel lines, lit where GL lights the pixels of those lines: in each
// column (row, for steep lines) the pixel whose centre lies nearest the line, the end of each
// line left open.
GlyphBitmap RasterOutlines(std::span<const PlacedGlyph> glyphs, const GlyphTransform& toPixels);

class GlyphAtlas {
public:
    // One text placed on the screen: its quad in pixels and its cell in texels.
    struct Quad {
        float X0, Y0, X1, Y1;
        float S0, T0, S1, T1;
    };
    // A line of a text too large for the atlas, in pixels.
    struct Segment {
        float X0, Y0, X1, Y1;
    };

    explicit GlyphAtlas(std::string_view faceName);
    // Frees the texture: the context it was made in must be current.
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    bool Usable() const { return faces_.Usable(); }
    // Forgets every glyph drawn so far.
    void Clear();
    // The advance of a text in ems.
    double Advance(std::u32string_view text);
    // Writes text from its origin (pixels, to a quarter pixel): one quad when it has an
    // outline; a text larger than the atlas takes gives its outline as segments instead.
    void LayOut(std::u32string_view text, double x, double y, const GlyphTransform& toPixels,
                std::vector<Quad>& quads, std::vector<Segment>& segments);
    // Makes the atlas the bound 2-D texture (creating or refreshing it as needed) and sets the
    // texture matrix so that texture coordinates count texels. Needs a current context.
    void Bind();

private:
    struct Cell {
        bool InAtlas = false;
        int X = 0, Y = 0;    // lower left in the atlas
        GlyphBitmap Bitmap;  // only its size and origin once in the atlas
    };
    // The glyphs of the text from (x, y).
    std::vector<PlacedGlyph> Place(std::u32string_view text, const GlyphTransform& toPixels,
                                   double x, double y);
    const Cell& CellOf(std::u32string_view text, const GlyphTransform& toPixels, int phaseX,
                       int phaseY);
    bool Store(GlyphBitmap& bitmap, Cell& cell);

    OutlineFaces faces_;
    struct Key {
        std::u32string Text;
        GlyphTransform Transform;
        int PhaseX, PhaseY;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, Cell> cells_;
    std::vector<std::uint8_t> pixels_;  // the atlas, kWidth wide, rows from the bottom
    int height_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    GLuint texture_ = 0;
    int textureHeight_ = 0;
    bool changed_ = false;
};

}  // namespace gl
