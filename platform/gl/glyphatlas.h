#pragma once
// Texts drawn at the cost of their glyphs: each glyph's outline is drawn once, as the 1-pixel
// lines GL would draw for it in polygon mode lines, into a texture (the atlas), and every
// character of a text becomes one textured quad of the atlas. A glyph is kept per transform
// (size and rotation in pixels); the user clears the atlas when its texts change size.

#include <GL/gl.h>

#include <compare>
#include <cstdint>
#include <map>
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

// A glyph's outline as lit pixels (255) on 0, rows from the bottom; the glyph's origin lies at
// (OriginX + phaseX, OriginY + phaseY), the lower left corner of pixel (OriginX, OriginY) plus the
// phase it was drawn at.
struct GlyphBitmap {
    int Width = 0, Height = 0;
    int OriginX = 0, OriginY = 0;
    std::vector<std::uint8_t> Pixels;
};

// The glyph's contours as 1-pixel lines, lit where GL lights the pixels of lines drawn with the
// glyph's origin the phase (0 <= phase < 1) past a pixel corner: in each column (row, for steep
// lines) the pixel whose centre lies nearest the line, the end of each line left open.
GlyphBitmap RasterGlyphOutline(const GlyphOutline& glyph, const GlyphTransform& toPixels,
                               double phaseX = 0.0, double phaseY = 0.0);

class GlyphAtlas {
public:
    // One character placed on the screen: its quad in pixels and its cell in texels.
    struct Quad {
        float X0, Y0, X1, Y1;
        float S0, T0, S1, T1;
    };
    // A line of a glyph too large for the atlas, in pixels.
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
    // Writes text from its origin (pixels, to a quarter pixel per glyph): one
    // quad per glyph that has an outline; a glyph larger than the atlas takes gives its outline as
    // segments instead.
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
    const Cell& CellOf(char32_t character, const GlyphTransform& toPixels, int phaseX, int phaseY);
    bool Place(GlyphBitmap& bitmap, Cell& cell);

    OutlineFaces faces_;
    struct Key {
        char32_t Character;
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
