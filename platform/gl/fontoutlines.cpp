#include "platform/gl/fontoutlines.h"

#include <FTGL/ftgl.h>
#include <fontconfig/fontconfig.h>

#include <memory>

namespace gl {
namespace {

// FreeType lays glyphs out in this many units per em, enough that its whole-unit advances stay
// true to the face. A power of two, so that scaling down to the em square and back up again
// inside a list is exact and needs no matrix stack.
constexpr unsigned kUnitsPerEm = 2048;
constexpr float kEmScale = 1.0f / kUnitsPerEm;

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};

// A scalable face that FTGL can open: it opens only the first face of a collection file.
std::string UsableFile(const FcPattern* font) {
    FcBool outline = FcFalse;
    int index = 0;
    FcChar8* file = nullptr;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
        FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch || index != 0 ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        return {};
    }
    return reinterpret_cast<const char*>(file);
}

bool HasCurrentContext() {
    return glGetString(GL_VERSION) != nullptr;
}

// Errors left by earlier drawing are not ours to report.
void ClearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

void CompileGlyph(FTFont& font, wchar_t character, GLuint list) {
    glNewList(list, GL_COMPILE);
    glScalef(kEmScale, kEmScale, kEmScale);
    font.Render(&character, 1);
    glScalef(kUnitsPerEm, kUnitsPerEm, kUnitsPerEm);
    glTranslatef(font.Advance(&character, 1) * kEmScale, 0.0f, 0.0f);
    glEndList();
}

}  // namespace

std::string FindOutlineFontFile(std::string_view faceName) {
    if (!FcInit()) {
        return {};
    }
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) {
        return {};
    }
    if (!faceName.empty()) {
        const std::string family(faceName);
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Sorted by closeness, so a missing face falls back to its generic family, then to any face.
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        std::string file = UsableFile(fonts->fonts[i]);
        if (!file.empty()) {
            return file;
        }
    }
    return {};
}

bool UseFontOutlines(std::string_view faceName, unsigned first, unsigned count, GLuint listBase) {
    if (listBase == 0 || !HasCurrentContext()) {
        return false;
    }
    const std::string file = FindOutlineFontFile(faceName);
    if (file.empty()) {
        return false;
    }
    FTPolygonFont font(file.c_str());
    if (font.Error() != 0 || !font.FaceSize(kUnitsPerEm)) {
        return false;
    }
    // FTGL's own lists would nest inside ours, which GL forbids.
    font.UseDisplayList(false);
    ClearGlErrors();
    for (unsigned i = 0; i < count; ++i) {
        CompileGlyph(font, static_cast<wchar_t>(first + i), listBase + i);
    }
    return glGetError() == GL_NO_ERROR;
}

}  // namespace gl
