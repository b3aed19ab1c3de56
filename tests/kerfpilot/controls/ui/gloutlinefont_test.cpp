// The outline font of the GL scenes: what its texts draw, how they scale, and what a font
// without lists leaves alone.

#include "kerfpilot/controls/ui/gloutlinefont.h"

#include <gtest/gtest.h>

#include "tests/platform/gl/glcanvastest.h"

namespace {

constexpr char kFace[] = "Times New Roman";

class GlOutlineFontTest : public GlCanvasTest {
protected:
    // Where a text starts and how large, as the canvas places its dimension texts.
    static void PlaceText() {
        // Moving to 20,50 and scaling by 40 makes the glyphs large enough for a text to light
        // hundreds of pixels.
        glTranslatef(20, 50, 0);
        glScalef(40, 40, 40);
    }

    // A list that fills a large square, standing for another user's list.
    static void DefineForeignList(GLuint list) {
        glNewList(list, GL_COMPILE);
        glRectf(0, 0, 1, 1);
        glEndList();
    }
};

TEST_F(GlOutlineFontTest, TextDrawsItsGlyphsAndTheFontFreesItsLists) {
    GLuint base = 0;
    {
        GlOutlineFont font(Canvas(), kFace);
        base = font.ListBase();
        ASSERT_NE(base, 0u);
        // The font holds 256 lists from its base; the first and the last must be gone once the
        // font's scope ends.
        EXPECT_TRUE(glIsList(base) && glIsList(base + 255));
        PlaceText();
        EXPECT_EQ(font.DrawText("1234.5"), 6);
        EXPECT_GT(Read().Count(), 200);
    }
    EXPECT_FALSE(glIsList(base) || glIsList(base + 255));
}

TEST_F(GlOutlineFontTest, EightBitAndWideDigitsLookTheSame) {
    GlOutlineFont font(Canvas(), kFace);
    // The push and pop restore the matrix, so the wide text starts from the same placement.
    glPushMatrix();
    PlaceText();
    EXPECT_EQ(font.DrawText("-1234.5"), 7);
    glPopMatrix();
    const LitPixels eightBit = Read();

    Clear();
    PlaceText();
    EXPECT_EQ(font.DrawWideText(u"-1234.5"), 7);
    EXPECT_GT(eightBit.Count(), 200);
    EXPECT_EQ(Read(), eightBit);
}

TEST_F(GlOutlineFontTest, ASecondTextWithoutMatrixPushIsScaledAgain) {
    GlOutlineFont font(Canvas(), kFace);
    PlaceText();
    font.DrawText("8");
    // Drawing leaves its scaling on the modelview matrix, so the second 8, drawn without a push,
    // comes out about 1.2 times as tall and as wide as the first.
    font.DrawText("8");
    const std::vector<LitPixels::Box> glyphs = Read().ColumnRuns();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NEAR(double(glyphs[1].Height()) / glyphs[0].Height(), 1.2, 0.04);
    EXPECT_NEAR(double(glyphs[1].Width()) / glyphs[0].Width(), 1.2, 0.08);
}

TEST_F(GlOutlineFontTest, EmptyTextLeavesTheMatrixAlone) {
    GlOutlineFont font(Canvas(), kFace);
    EXPECT_EQ(font.DrawText(""), 0);
    EXPECT_EQ(font.DrawWideText(u""), 0);
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_EQ(matrix[0], 1.0f);
    EXPECT_EQ(matrix[5], 1.0f);
}

TEST_F(GlOutlineFontTest, AFontWithoutListsDrawsNothingAndFreesNothing) {
    // Character 1 would call list '1' in a font whose base is 0; that list fills a square, so any
    // lit pixel would show the font had called it.
    const GLuint listOfOne = '1';
    DefineForeignList(listOfOne);
    const struct {
        const wxGLCanvas* deviceContext;
        const char* face;
    } cases[] = {{nullptr, kFace}, {Canvas(), ""}};
    for (const auto& c : cases) {
        {
            GlOutlineFont font(c.deviceContext, c.face);
            EXPECT_EQ(font.ListBase(), 0u);
            glPushMatrix();
            PlaceText();
            EXPECT_EQ(font.DrawText("1"), 1);
            EXPECT_EQ(font.DrawWideText(u"1"), 1);
            glPopMatrix();
        }
        EXPECT_EQ(Read().Count(), 0) << c.face;
        EXPECT_TRUE(glIsList(listOfOne));
    }
}

TEST_F(GlOutlineFontTest, WideUnitsBeyondTheBlockCallNoOtherList) {
    GlOutlineFont font(Canvas(), kFace);
    const char16_t beyondTheBlock = u'中';
    // A list is planted where base plus the wide unit would point; the wide text must then draw
    // exactly like 1 alone, so a unit beyond the 256 lists calls nothing.
    DefineForeignList(font.ListBase() + beyondTheBlock);
    glPushMatrix();
    PlaceText();
    font.DrawText("1");
    glPopMatrix();
    const LitPixels one = Read();

    Clear();
    PlaceText();
    EXPECT_EQ(font.DrawWideText(u"1中"), 2);
    EXPECT_EQ(Read(), one);
}

}  // namespace
