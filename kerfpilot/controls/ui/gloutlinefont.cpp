#include "kerfpilot/controls/ui/gloutlinefont.h"

#include "platform/gl/fontoutlines.h"

#include <vector>

namespace {

constexpr GLsizei kListCount = 256;
constexpr GLfloat kTextScale = 1.2f;

}  // namespace

GlOutlineFont::GlOutlineFont(const wxGLCanvas* deviceContext, std::string_view faceName) {
    if (deviceContext == nullptr || faceName.empty()) {
        return;
    }
    faces_ = std::make_unique<gl::OutlineFaces>(faceName);
    if (faces_->Usable()) {
        listBase_ = glGenLists(kListCount);
    }
}

GlOutlineFont::~GlOutlineFont() {
    // Lists from 0 up would be someone else's.
    if (listBase_ != 0) {
        glDeleteLists(listBase_, kListCount);
    }
}

int GlOutlineFont::DrawText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const GLubyte*>(text.data());
    return DrawCodes({bytes, text.size()}, text.size());
}

int GlOutlineFont::DrawWideText(std::u16string_view text) {
    // A unit above 255 has no list of this font; the list it would address belongs to others.
    std::vector<GLubyte> codes;
    for (char16_t unit : text) {
        if (unit < kListCount) {
            codes.push_back(static_cast<GLubyte>(unit));
        }
    }
    return DrawCodes(codes, text.size());
}

int GlOutlineFont::DrawCodes(std::span<const GLubyte> codes, size_t length) {
    if (length == 0) {
        return 0;
    }
    glScalef(kTextScale, kTextScale, kTextScale);
    // Without lists of its own the font would call whatever lists 0..255 hold.
    if (listBase_ != 0 && !codes.empty()) {
        CompileMissingGlyphs(codes);
        glPushAttrib(GL_LIST_BIT);
        glListBase(listBase_);
        glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
        glPopAttrib();
    }
    return static_cast<int>(length);
}

// A glyph that fails to compile stays an empty list: its text leaves it out.
void GlOutlineFont::CompileMissingGlyphs(std::span<const GLubyte> codes) {
    for (const GLubyte code : codes) {
        if (!compiled_.test(code)) {
            gl::UseFontOutlines(*faces_, code, 1, listBase_ + code);
            compiled_.set(code);
        }
    }
}
