#pragma once
// Text in a GL scene as filled glyph outlines, so that it scales and rotates with the drawing.
// Every character code 0..255 has its own display list; the font is built on the canvas whose
// GL context is current and must be destroyed with that context current again.

#include <GL/gl.h>

#include <span>
#include <string_view>

class wxGLCanvas;

class GlOutlineFont {
public:
    // No lists without a device context or face name, nor when building them fails.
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

    GLuint listBase_ = 0;
};
