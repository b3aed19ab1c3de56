#pragma once
// Text in a GL scene as filled glyph outlines, so that it scales and rotates with the drawing.
// Every character code 0..255 has its own display list, compiled when a text first needs it (a
// scene's texts use a few digits and letters, and compiling all 256 held the scene's first frame
// some 25 ms): texts are drawn outside the compiling of another list. The font is built on the
// canvas whose GL context is current and must be used and destroyed with that context current.

#include <GL/gl.h>

#include <bitset>
#include <memory>
#include <span>
#include <string_view>

class wxGLCanvas;
namespace gl {
class OutlineFaces;
}

class GlOutlineFont {
public:
    // No lists without a device context or face name, nor when the face cannot be opened.
    GlOutlineFont(const wxGLCanvas* deviceContext, std::string_view faceName);
    virtual ~GlOutlineFont();
    GlOutlineFont(const GlOutlineFont&) = delete;
    GlOutlineFont& operator=(const GlOutlineFont&) = delete;

    // Both scale the current matrix by 1.2 and leave it so: callers push and pop the matrix
    // around each text. They return the text's length in bytes, respectively UTF-16 units.
    int DrawText(std::string_view text);
    int DrawWideText(std::u16string_view text);

    // The first of the 256 lists; 0 when there are none.
    GLuint ListBase() const { return listBase_; }

private:
    int DrawCodes(std::span<const GLubyte> codes, size_t length);
    void CompileMissingGlyphs(std::span<const GLubyte> codes);

    std::unique_ptr<gl::OutlineFaces> faces_;
    GLuint listBase_ = 0;
    std::bitset<256> compiled_;
};
