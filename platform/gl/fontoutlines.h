#pragma once
// Filled glyph outlines compiled into display lists, for texts that scale and rotate with a GL
// scene. Each list draws one character in an em square of 1.0, baseline at y = 0, and ends by
// moving the current matrix along x by the glyph's advance, so that calling the lists of a text
// one after another writes it. The glyph's triangles carry edge flags: drawn with polygon mode
// lines, a glyph shows its outline and none of the edges inside it.

#include <GL/gl.h>

#include <string>
#include <string_view>

namespace gl {

// The file of the installed outline face that fontconfig finds for faceName. A face that is not
// installed ("Times New Roman") gives the nearest installed one, at worst any outline face.
// Empty when there is none.
std::string FindOutlineFontFile(std::string_view faceName);

// Fills the lists listBase .. listBase + count - 1 with the characters first .. first + count - 1
// (Unicode code points) of faceName. Needs a current GL context. False when there is no context,
// no usable face, listBase is 0, or GL reported an error while compiling.
bool UseFontOutlines(std::string_view faceName, unsigned first, unsigned count, GLuint listBase);

}  // namespace gl
