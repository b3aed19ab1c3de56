#include "platform/gl/fontoutlines.h"

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <deque>

namespace gl {
namespace {

// Glyphs are laid out in this many units per em, enough that whole-unit advances stay true to
// the face. A power of two, so that scaling down to the em square and back up again
// inside a list is exact and needs no matrix stack.
constexpr auto kUnitsPerEm = static_cast<unsigned>(GlyphOutline::kUnitsPerEm);
constexpr float kEmScale = 1.0f / kUnitsPerEm;

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};

// A scalable face, the first of its file (the one a collection file opens with).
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

// Curves are drawn as this many straight pieces.
constexpr int kCurveSteps = 4;
constexpr double kFixedPoint = 64.0;  // FreeType's 26.6 coordinates

using Vertex = GlyphOutline::Point;
using Contour = std::vector<Vertex>;

// The outline's contours as polygons, curves flattened.
class ContourCollector {
public:
    std::vector<Contour> Collect(FT_Outline& outline) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = &MoveTo;
        funcs.line_to = &LineTo;
        funcs.conic_to = &ConicTo;
        funcs.cubic_to = &CubicTo;
        FT_Outline_Decompose(&outline, &funcs, this);
        return std::move(contours_);
    }

private:
    static ContourCollector& Self(void* user) { return *static_cast<ContourCollector*>(user); }
    static Vertex Point(const FT_Vector* p) {
        return {p->x / kFixedPoint, p->y / kFixedPoint, 0.0};
    }
    void Add(const Vertex& v) {
        // A contour's closing point repeats its start; the tessellator closes it itself.
        if (!contours_.back().empty() && contours_.back().front() == v) {
            return;
        }
        contours_.back().push_back(v);
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        auto& self = Self(user);
        self.contours_.emplace_back();
        self.last_ = Point(to);
        self.contours_.back().push_back(self.last_);
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        auto& self = Self(user);
        self.last_ = Point(to);
        self.Add(self.last_);
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto& self = Self(user);
        const Vertex a = self.last_, c = Point(control), b = Point(to);
        for (int i = 1; i <= kCurveSteps; ++i) {
            const double t = double(i) / kCurveSteps, u = 1 - t;
            self.Add({u * u * a[0] + 2 * u * t * c[0] + t * t * b[0],
                      u * u * a[1] + 2 * u * t * c[1] + t * t * b[1], 0.0});
        }
        self.last_ = b;
        return 0;
    }
    static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                       void* user) {
        auto& self = Self(user);
        const Vertex a = self.last_, c = Point(control1), d = Point(control2), b = Point(to);
        for (int i = 1; i <= kCurveSteps; ++i) {
            const double t = double(i) / kCurveSteps, u = 1 - t;
            const auto mix = [&](int k) {
                return u * u * u * a[k] + 3 * u * u * t * c[k] + 3 * u * t * t * d[k] +
                       t * t * t * b[k];
            };
            self.Add({mix(0), mix(1), 0.0});
        }
        self.last_ = b;
        return 0;
    }

    std::vector<Contour> contours_;
    Vertex last_{};
};

// Vertices the tessellator adds where contours cross; they must live until the list is done.
using CombinedVertices = std::deque<Vertex>;

void GLAPIENTRY CombineVertex(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto& combined = *static_cast<CombinedVertices*>(data);
    combined.push_back({coords[0], coords[1], coords[2]});
    *out = combined.back().data();
}

void GLAPIENTRY BeginPrimitive(GLenum type) {
    glBegin(type);
}
void GLAPIENTRY EndPrimitive() {
    glEnd();
}
void GLAPIENTRY EmitVertex(void* vertex) {
    glVertex3dv(static_cast<const GLdouble*>(vertex));
}
// With an edge-flag callback the tessellator gives plain triangles whose edges are flagged
// when they lie on the outline, so that the glyph drawn in line mode shows its outline only.
void GLAPIENTRY EmitEdgeFlag(GLboolean flag) {
    glEdgeFlag(flag);
}

struct TessellatorDeleter {
    void operator()(GLUtesselator* tessellator) const { gluDeleteTess(tessellator); }
};

void TessellateGlyph(std::vector<Contour>& contours, bool evenOdd) {
    std::unique_ptr<GLUtesselator, TessellatorDeleter> tessellator(gluNewTess());
    if (!tessellator) {
        return;
    }
    GLUtesselator* tess = tessellator.get();
    using Callback = _GLUfuncptr;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(&BeginPrimitive));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(&EndPrimitive));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(&EmitVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(&EmitEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&CombineVertex));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    CombinedVertices combined;
    gluTessBeginPolygon(tess, &combined);
    for (Contour& contour : contours) {
        if (contour.size() < 3) {
            continue;
        }
        gluTessBeginContour(tess);
        for (Vertex& vertex : contour) {
            gluTessVertex(tess, vertex.data(), vertex.data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    glEdgeFlag(GL_TRUE);
}

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

void CompileGlyph(const GlyphOutline& glyph, GLuint list) {
    std::vector<Contour> contours = glyph.Contours;
    glNewList(list, GL_COMPILE);
    glScalef(kEmScale, kEmScale, kEmScale);
    TessellateGlyph(contours, glyph.EvenOdd);
    glScalef(kUnitsPerEm, kUnitsPerEm, kUnitsPerEm);
    glTranslatef(static_cast<GLfloat>(glyph.Advance) * kEmScale, 0.0f, 0.0f);
    glEndList();
}

GlyphOutline LoadGlyph(FT_Face face, FT_UInt index) {
    GlyphOutline glyph;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        glyph.Contours = ContourCollector().Collect(face->glyph->outline);
        glyph.EvenOdd = (face->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
        glyph.Advance = face->glyph->advance.x / kFixedPoint;
    }
    return glyph;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The file of an installed face of exactly this family name; empty when it is not installed.
std::string InstalledFaceFile(const std::string& family) {
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) {
        return {};
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, PatternDeleter> match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) {
        return {};
    }
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (SameName(reinterpret_cast<const char*>(name), family)) {
            return UsableFile(match.get());
        }
    }
    return {};
}

// The nearest installed outline face; a missing face falls back to its generic family, then to
// any face.
std::string NearestFaceFile(std::string_view faceName) {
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

// The installed faces that stand for a face of the Windows station, in order of preference:
// its metric twin first, so that texts keep their lengths.
std::vector<std::string> StandIns(std::string_view faceName) {
    if (SameName(faceName, "Times New Roman")) {
        return {"Liberation Serif", "DejaVu Serif"};
    }
    return {std::string(faceName)};
}

}  // namespace

std::string FindOutlineFontFile(std::string_view faceName) {
    if (!FcInit()) {
        return {};
    }
    if (!faceName.empty()) {
        for (const std::string& family : StandIns(faceName)) {
            std::string file = InstalledFaceFile(family);
            if (!file.empty()) {
                return file;
            }
        }
    }
    return NearestFaceFile(faceName);
}

struct OutlineFaces::Fonts {
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> Library;
    // The named face first, then the Chinese one; either may be missing.
    std::array<std::unique_ptr<FT_FaceRec_, FaceDeleter>, 2> Faces;

    void Open(std::size_t slot, std::string_view faceName) {
        const std::string file = FindOutlineFontFile(faceName);
        FT_Face face = nullptr;
        if (file.empty() || FT_New_Face(Library.get(), file.c_str(), 0, &face) != 0) {
            return;
        }
        Faces[slot].reset(face);
        // One em of kUnitsPerEm pixels, so that the outline's units are those of the em.
        if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, kUnitsPerEm, kUnitsPerEm) != 0) {
            Faces[slot].reset();
        }
    }
};

OutlineFaces::OutlineFaces(std::string_view faceName) : fonts_(std::make_unique<Fonts>()) {
    FT_Library library = nullptr;
    if (faceName.empty() || FT_Init_FreeType(&library) != 0) {
        return;
    }
    fonts_->Library.reset(library);
    fonts_->Open(0, faceName);
    if (fonts_->Faces[0]) {
        fonts_->Open(1, kChineseFace);
    }
}

OutlineFaces::~OutlineFaces() = default;

bool OutlineFaces::Usable() const {
    return fonts_->Faces[0] != nullptr;
}

const GlyphOutline& OutlineFaces::Glyph(char32_t character) {
    const auto found = glyphs_.find(character);
    if (found != glyphs_.end()) {
        return found->second;
    }
    GlyphOutline glyph;
    for (const auto& face : fonts_->Faces) {
        const FT_UInt index = face ? FT_Get_Char_Index(face.get(), character) : 0;
        // Index 0 is the face's "missing" glyph: the next face may have the character.
        if (index != 0) {
            glyph = LoadGlyph(face.get(), index);
            break;
        }
    }
    return glyphs_.emplace(character, std::move(glyph)).first->second;
}

bool UseFontOutlines(std::string_view faceName, unsigned first, unsigned count, GLuint listBase) {
    if (listBase == 0 || !HasCurrentContext()) {
        return false;
    }
    OutlineFaces faces(faceName);
    return UseFontOutlines(faces, first, count, listBase);
}

bool UseFontOutlines(OutlineFaces& faces, unsigned first, unsigned count, GLuint listBase) {
    if (listBase == 0 || !HasCurrentContext() || !faces.Usable()) {
        return false;
    }
    ClearGlErrors();
    for (unsigned i = 0; i < count; ++i) {
        CompileGlyph(faces.Glyph(first + i), listBase + i);
    }
    return glGetError() == GL_NO_ERROR;
}

}  // namespace gl
