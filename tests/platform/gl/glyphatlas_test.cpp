// Glyphs drawn once into the atlas: the same pixels as GL's lines of the glyph's outline, the
// Chinese face behind the named one, and glyphs too large for the atlas given as lines.

#include "platform/gl/glyphatlas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/gl/glcanvastest.h"

namespace {

constexpr char kFace[] = "Times New Roman";

class GlyphAtlasTest : public GlCanvasTest {
protected:
    // The glyph's display list drawn with polygon mode lines at (x, y), as the canvas drew
    // its texts.
    LitPixels OutlineByGl(char32_t character, const gl::GlyphTransform& t, int x, int y) {
        const GLuint list = glGenLists(1);
        EXPECT_TRUE(gl::UseFontOutlines(kFace, character, 1, list));
        Clear();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glTranslated(x, y, 0);
        const GLdouble matrix[16] = {t.XX, t.YX, 0, 0, t.XY, t.YY, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glMultMatrixd(matrix);
        glCallList(list);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDeleteLists(list, 1);
        return Read();
    }
    static LitPixels OutlineInAtlas(char32_t character, const gl::GlyphTransform& t, int x, int y) {
        gl::OutlineFaces faces(kFace);
        const gl::PlacedGlyph glyph{&faces.Glyph(character), 0.0, 0.0};
        const gl::GlyphBitmap bitmap = gl::RasterOutlines({&glyph, 1}, t);
        std::vector<bool> lit(kWidth * kHeight, false);
        for (int row = 0; row < bitmap.Height; ++row) {
            for (int column = 0; column < bitmap.Width; ++column) {
                const int px = x - bitmap.OriginX + column;
                const int py = y - bitmap.OriginY + row;
                if (bitmap.Pixels[row * bitmap.Width + column] != 0 && px >= 0 && py >= 0 &&
                    px < kWidth && py < kHeight) {
                    lit[py * kWidth + px] = true;
                }
            }
        }
        return LitPixels(kWidth, kHeight, std::move(lit));
    }
    // Lit pixels of a that have no lit pixel of b within a pixel.
    static int Unmatched(const LitPixels& a, const LitPixels& b) {
        int unmatched = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                bool near = !a.IsLit(x, y);
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        near = x + dx >= 0 && y + dy >= 0 && x + dx < kWidth && y + dy < kHeight &&
                               b.IsLit(x + dx, y + dy);
                    }
                }
                unmatched += !near;
            }
        }
        return unmatched;
    }
};

TEST_F(GlyphAtlasTest, AGlyphsPixelsAreThoseOfItsOutlineDrawnByGl) {
    // The canvas's sizes at two zooms, upright and turned for width values.
    const gl::GlyphTransform transforms[] = {
        {12.4, 0, 0, 14.9}, {0, -12.4, 14.9, 0}, {60, 0, 0, 72}, {0, -31, 37, 0}};
    for (const gl::GlyphTransform& t : transforms) {
        for (const char32_t character : {U'0', U'8', U'.', U'A', U'侧'}) {
            const LitPixels byGl = OutlineByGl(character, t, 150, 60);
            const LitPixels inAtlas = OutlineInAtlas(character, t, 150, 60);
            ASSERT_GT(byGl.Count(), 0) << static_cast<int>(character);
            EXPECT_NEAR(inAtlas.Count(), byGl.Count(), byGl.Count() / 8 + 2);
            EXPECT_EQ(Unmatched(inAtlas, byGl), 0) << static_cast<int>(character) << " " << t.XX;
            EXPECT_EQ(Unmatched(byGl, inAtlas), 0) << static_cast<int>(character) << " " << t.XX;
        }
    }
}

TEST(OutlineFaces, ChineseCharactersComeFromTheChineseFace) {
    gl::OutlineFaces faces(kFace);
    ASSERT_TRUE(faces.Usable());
    const gl::GlyphOutline& chinese = faces.Glyph(U'板');
    EXPECT_FALSE(chinese.Contours.empty());
    EXPECT_NEAR(chinese.Advance / gl::GlyphOutline::kUnitsPerEm, 1.0, 0.05);
    const gl::GlyphOutline& digit = faces.Glyph(U'0');
    EXPECT_NEAR(digit.Advance / gl::GlyphOutline::kUnitsPerEm, 0.5, 0.01);  // Times' digits
    // No face has it: nothing drawn, no advance.
    EXPECT_TRUE(faces.Glyph(0x10FFFD).Contours.empty());
    EXPECT_EQ(faces.Glyph(0x10FFFD).Advance, 0.0);
}

TEST_F(GlyphAtlasTest, ATextBecomesAQuadAndAHugeOneLines) {
    gl::GlyphAtlas atlas(kFace);
    std::vector<gl::GlyphAtlas::Quad> quads;
    std::vector<gl::GlyphAtlas::Segment> segments;
    atlas.LayOut(U"12 3", 10.3, 20.6, {20, 0, 0, 24}, quads, segments);
    atlas.LayOut(U" ", 10.3, 20.6, {20, 0, 0, 24}, quads, segments);
    ASSERT_EQ(quads.size(), 1u) << "a blank has no quad";
    EXPECT_TRUE(segments.empty());
    EXPECT_NEAR(atlas.Advance(U"12 3"), 1.75, 0.01);
    // On whole pixels, one texel to the pixel, as wide as the text.
    EXPECT_EQ(quads[0].X0, std::round(quads[0].X0));
    EXPECT_EQ(quads[0].X1 - quads[0].X0, quads[0].S1 - quads[0].S0);
    EXPECT_NEAR(quads[0].X1 - quads[0].X0, 1.75 * 20, 4);
    atlas.LayOut(U"8", 0, 0, {900, 0, 0, 900}, quads, segments);
    EXPECT_EQ(quads.size(), 1u);
    EXPECT_GT(segments.size(), 20u);
}

}  // namespace
