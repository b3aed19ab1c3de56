#pragma once
// Glyph outlines of the installed outline faces, for texts that scale and rotate with a GL scene.
// The station's faces are named explicitly: the face a Windows station would use ("Times New
// Roman") stands for its installed twin, and the characters that face lacks (the Chinese ones)
// come from "WenQuanYi Micro Hei".
//
// UseFontOutlines compiles glyphs into display lists. Each list draws one character in an em
// square of 1.0, baseline at y = 0, and ends by moving the current matrix along x by the glyph's
// advance, so that calling the lists of a text one after another writes it. The glyph's
// triangles carry edge flags: drawn with polygon mode lines, a glyph shows its outline and none
// of the edges inside it.

#include <GL/gl.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gl {

// The face that serves the characters a named face lacks.
inline constexpr char kChineseFace[] = "WenQuanYi Micro Hei";

// The file of the installed outline face that stands for faceName: the first installed of the
// faces named for it ("Times New Roman": "Liberation Serif", then "DejaVu Serif"; any other name
// itself). When none of them is installed, the nearest face fontconfig finds, at worst any
// outline face. Empty when there is none.
std::string FindOutlineFontFile(std::string_view faceName);

// One glyph's contours, curves cut into straight pieces, in units of kUnitsPerEm to the em,
// baseline at y = 0.
struct GlyphOutline {
    static constexpr double kUnitsPerEm = 2048;
    using Point = std::array<double, 3>;  // z = 0, as the tessellator takes it
    std::vector<std::vector<Point>> Contours;
    double Advance = 0.0;  // units
    bool EvenOdd = false;  // the fill rule of the outline
};

// The glyphs of a named face and of the Chinese face behind it, loaded once each.
class OutlineFaces {
public:
    explicit OutlineFaces(std::string_view faceName);
    ~OutlineFaces();
    OutlineFaces(const OutlineFaces&) = delete;
    OutlineFaces& operator=(const OutlineFaces&) = delete;

    // The named face (or its stand-in) could be opened.
    bool Usable() const;
    // A character neither face has is an empty glyph that does not advance.
    const GlyphOutline& Glyph(char32_t character);

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
    std::map<char32_t, GlyphOutline> glyphs_;
};

// Fills the lists listBase .. listBase + count - 1 with the characters first .. first + count - 1
// (Unicode code points) of faceName. Needs a current GL context. False when there is no context,
// no usable face, listBase is 0, or GL reported an error while compiling.
bool UseFontOutlines(std::string_view faceName, unsigned first, unsigned count, GLuint listBase);
// The same from faces already open, so that glyphs can be compiled a few at a time as they are
// first needed; false also when the faces are not usable.
bool UseFontOutlines(OutlineFaces& faces, unsigned first, unsigned count, GLuint listBase);

}  // namespace gl
