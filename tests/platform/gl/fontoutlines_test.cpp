// Glyph outlines in display lists: what the lists draw, how far they advance, which faces serve.

#include "platform/gl/fontoutlines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/platform/gl/glcanvastest.h"

namespace {

// DejaVu Sans, in units of its em (2048 units).
constexpr double kCapitalHeight = 1493.0 / 2048;
constexpr double kAdvanceOfH = 1540.0 / 2048;
constexpr float kEmPixels = 100.0f;

class FontOutlinesTest : public GlCanvasTest {
protected:
    // Deletes the 256 lists only when BuildAll made them; base_ stays 0 in tests that never call
    // it.
    void TearDown() override {
        if (base_ != 0) {
            glDeleteLists(base_, 256);
        }
        GlCanvasTest::TearDown();
    }

    // Builds one list per character code from 0 to 255, so a byte of text added to base_ names its
    // glyph's list.
    GLuint BuildAll(const char* face) {
        base_ = glGenLists(256);
        EXPECT_TRUE(gl::UseFontOutlines(face, 0, 256, base_));
        return base_;
    }

    // Calls the lists of the text at (20, 50), one em being kEmPixels.
    void Write(GLuint base, const char* text) {
        glTranslatef(20, 50, 0);
        glScalef(kEmPixels, kEmPixels, kEmPixels);
        // glCallLists adds the list base to each byte of the text, so "H" calls list base + 72.
        glListBase(base);
        glCallLists(std::strlen(text), GL_UNSIGNED_BYTE, text);
    }

    GLuint base_ = 0;
};

TEST_F(FontOutlinesTest, AGlyphFillsItsShareOfTheEmSquareOnTheBaseline) {
    const GLuint base = BuildAll("DejaVu Sans");
    Write(base, "H");
    const LitPixels::Box box = Read().Bounds();
    // Write's translation puts the baseline at y = 50, and the glyph stands on it; an H is about
    // 1493/2048 × 100 ≈ 72.9 pixels tall.
    EXPECT_NEAR(box.Bottom, 50, 1);
    EXPECT_NEAR(box.Height(), kCapitalHeight * kEmPixels, 2);
}

TEST_F(FontOutlinesTest, EachListAdvancesByItsGlyphsWidth) {
    const GLuint base = BuildAll("DejaVu Sans");
    Write(base, "HH");
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Each list leaves its advance in the modelview matrix, so after two Hs the x translation is
    // 20 + 2 × 75.2 ≈ 170.4.
    EXPECT_NEAR(matrix[12], 20 + 2 * kAdvanceOfH * kEmPixels, 0.01);
    EXPECT_FLOAT_EQ(matrix[0], kEmPixels) << "the list leaves the scale as it found it";

    const std::vector<LitPixels::Box> glyphs = Read().ColumnRuns();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NEAR(glyphs[1].Left - glyphs[0].Left, kAdvanceOfH * kEmPixels, 1);
    EXPECT_NEAR(glyphs[1].Width(), glyphs[0].Width(), 1);
}

TEST_F(FontOutlinesTest, ABlockStartsAtItsFirstCharacter) {
    const GLuint all = BuildAll("DejaVu Sans");
    Write(all, "H");
    const LitPixels whole = Read();

    const GLuint letters = glGenLists(26);
    ASSERT_TRUE(gl::UseFontOutlines("DejaVu Sans", 'A', 26, letters));
    Clear();
    // The letter lists start at 'A', so a base of letters - 'A' makes 'H' call the block's eighth
    // list; after Clear, the picture must equal the one drawn from the full set.
    Write(letters - 'A', "H");
    EXPECT_EQ(Read(), whole);
    glDeleteLists(letters, 26);
}

TEST_F(FontOutlinesTest, AMissingFaceStillDrawsWithAnInstalledOne) {
    const GLuint base = BuildAll("Times New Roman");
    Write(base, "8");
    // More than 100 lit pixels shows that some installed face drew the 8.
    EXPECT_GT(Read().Count(), 100);
}

TEST_F(FontOutlinesTest, ListZeroIsRefused) {
    EXPECT_FALSE(gl::UseFontOutlines("DejaVu Sans", 0, 1, 0));
}

TEST(FindOutlineFontFile, InstalledFacesAreFoundAndMissingOnesFallBack) {
    const struct {
        const char* face;
        const char* fileName;  // empty: any installed file
    } cases[] = {
        {"DejaVu Sans", "DejaVuSans.ttf"},
        {"WenQuanYi Micro Hei", "wqy-microhei.ttc"},
        {"Times New Roman", "LiberationSerif-Regular.ttf"},  // its metric twin, named
        {"No Such Face", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = gl::FindOutlineFontFile(c.face);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << c.face;
        // An empty file name accepts any regular file, for faces that have no expected file.
        if (*c.fileName != '\0') {
            EXPECT_EQ(file.filename(), c.fileName) << c.face;
        }
    }
}

TEST_F(FontOutlinesTest, InLineModeAGlyphShowsItsOutlineAlone) {
    const GLuint base = BuildAll("DejaVu Sans");
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glTranslatef(20, 20, 0);
    glScalef(200, 200, 200);
    glCallList(base + 'I');
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const LitPixels picture = Read();
    const LitPixels::Box box = picture.Bounds();
    ASSERT_GT(box.Height(), 50);
    // Across the middle of the stem only its two sides are lit; the edges of the triangles
    // that fill it would cross there too.
    for (const int y : {box.Bottom + box.Height() / 3, box.Bottom + box.Height() / 2}) {
        int runs = 0;
        for (int x = box.Left; x <= box.Right; ++x) {
            // Counts where runs start: a lit pixel at the box's left edge or just after an unlit
            // pixel.
            runs += picture.IsLit(x, y) && (x == box.Left || !picture.IsLit(x - 1, y));
        }
        EXPECT_EQ(runs, 2) << y;
    }
}

}  // namespace
