// The canvas painter's pictures against the outline font's: the same texts at every zoom, within
// a pixel, and every character of a board code drawn inside its board.

#include "kerfpilot/editor/ui/canvaspainter.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/encoding.h"
#include "tests/platform/gl/glcanvastest.h"

namespace {

// The painter and the outline font both use this face, so both pictures show the same glyphs.
constexpr char kFace[] = "Times New Roman";

// RGB bytes as glReadPixels returns them, three per pixel and packed without padding.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;  // rows from the bottom

    // Pixel (x, y) starts at byte (y * Width + x) * 3: with Width 10, pixel (2, 1) starts at 36.
    // Nothing is bounds-checked.
    const unsigned char* At(int x, int y) const { return &Rgb[(y * Width + x) * 3]; }
    bool Is(int x, int y, const unsigned char* colour) const {
        return std::equal(colour, colour + 3, At(x, y));
    }
    bool Is(int x, int y, int r, int g, int b) const {
        const unsigned char colour[] = {static_cast<unsigned char>(r),
                                        static_cast<unsigned char>(g),
                                        static_cast<unsigned char>(b)};
        return Is(x, y, colour);
    }
    // The pixels of this picture that differ from other and whose colour other has nowhere
    // within a pixel of them: what anti-aliasing cannot explain.
    int StrayPixels(const Picture& other) const {
        int stray = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                if (other.Is(x, y, At(x, y))) {
                    continue;
                }
                // Otherwise the 3 x 3 neighbourhood, clipped to the picture, is searched for the
                // same colour. A pixel counts as stray only when none is found.
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < Width && ny < Height &&
                               other.Is(nx, ny, At(x, y));
                    }
                }
                stray += !near;
            }
        }
        return stray;
    }
    // Counts pixels of one exact colour in an inclusive rectangle clipped to the picture. A
    // negative right or top means the last column or row.
    int Count(int r, int g, int b, int left = 0, int bottom = 0, int right = -1,
              int top = -1) const {
        right = right < 0 ? Width - 1 : right;
        top = top < 0 ? Height - 1 : top;
        int count = 0;
        for (int y = std::max(bottom, 0); y <= std::min(top, Height - 1); ++y) {
            for (int x = std::max(left, 0); x <= std::min(right, Width - 1); ++x) {
                count += Is(x, y, r, g, b);
            }
        }
        return count;
    }
};

class CanvasPainterTest : public GlCanvasTest {
protected:
    // The sheet is 2440 x 1220 with three width cuts of 300, split into boards. Each uncut
    // 300-wide strip then gets four length cuts of 500 and is split again. The loop walks back
    // from the last board to index 1. The current board is left at -1.
    void SetUp() override {
        GlCanvasTest::SetUp();
        view.SetSize(kWidth, kHeight);
        painter = std::make_unique<CanvasPainter>(kFace);
        ASSERT_TRUE(painter->HasFont());
        // Parts of 500 x 300 mm in strips of 300 mm: each with its code and sizes.
        pattern.Init(2440, 1220, 4.8, 18, 0, "", 1, 1);
        pattern.CurrentBoard = 0;
        ASSERT_TRUE(pattern.AddCutLines(300, WidthCut, 3));
        ASSERT_TRUE(pattern.SplitBoards());
        for (int i = static_cast<int>(pattern.Boards.size()) - 1; i > 0; --i) {
            if (pattern.Boards[i].Width == 300 && pattern.Boards[i].ChildCount == 0) {
                pattern.CurrentBoard = i;
                ASSERT_TRUE(pattern.AddCutLines(500, LengthCut, 4));
                ASSERT_TRUE(pattern.SplitBoards());
            }
        }
        pattern.CurrentBoard = -1;
    }
    // Releases the painter before GlCanvasTest::TearDown, the reverse of SetUp's order.
    void TearDown() override {
        painter.reset();
        GlCanvasTest::TearDown();
    }

    // The sheet's aspect is 2440 / 1220 = 2. A view at least that wide gets 2 and 1.0. A narrower
    // one gets its own aspect and aspect / 2, so 1.6 gives 1.6 and 0.8.
    SheetFit Fit() const {
        const double a = 2440.0 / 1220.0;
        const double aspect = view.Aspect();
        return aspect / a >= 1 ? SheetFit{2440, 1220, a, 1.0}
                               : SheetFit{2440, 1220, aspect, aspect / a};
    }
    // The layout measures its texts with the painter's own advances, so both renderers place the
    // same characters at the same spots.
    PatternPicture Draw() {
        PatternDrawing drawing;
        drawing.Pattern = &pattern;
        drawing.Fit = Fit();
        drawing.View = &view;
        drawing.TextAdvance = [this](std::string_view text) { return painter->TextAdvance(text); };
        return DrawPattern(drawing);
    }
    Picture Read() const {
        Picture picture{kWidth, kHeight, std::vector<unsigned char>(kWidth * kHeight * 3)};
        // glFinish waits for all drawing to finish. Pack alignment 1 keeps each row at exactly
        // kWidth * 3 bytes, which matches the vector's size.
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, picture.Rgb.data());
        return picture;
    }
    Picture Painted(const PatternPicture& picture) {
        painter->Draw(picture, view);
        return Read();
    }
    // The picture as the outline font's display lists draw it, item by item with polygon mode
    // lines for the texts.
    Picture Outlined(const PatternPicture& picture) {
        GlOutlineFont font(Canvas(), kFace);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-view.Aspect(), view.Aspect(), -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        glScaled(picture.Zoom, picture.Zoom, picture.Zoom);
        for (const auto* items : {&picture.Items, &picture.Marks}) {
            for (const DrawItem& item : *items) {
                std::visit([&](const auto& one) { Outline(one, font); }, item);
            }
        }
        // Quads and texts may leave the polygon mode at GL_LINE, so it is set back to fill for the
        // crosshair.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_LINE_STIPPLE);
        for (const DrawLine& line : picture.Crosshair) {
            glLineStipple(1, line.Stipple);
            Outline(line, font);
        }
        glDisable(GL_LINE_STIPPLE);
        glPopMatrix();
        return Read();
    }
    static void Outline(const DrawQuad& quad, GlOutlineFont&) {
        glPolygonMode(GL_FRONT_AND_BACK, quad.Filled ? GL_FILL : GL_LINE);
        glColor3f(quad.Colour.R, quad.Colour.G, quad.Colour.B);
        glBegin(GL_QUADS);
        for (const CanvasPoint& corner : quad.Corners) {
            glVertex2d(corner.X, corner.Y);
        }
        glEnd();
    }
    static void Outline(const DrawLine& line, GlOutlineFont&) {
        glColor3f(line.Colour.R, line.Colour.G, line.Colour.B);
        glBegin(GL_LINES);
        glVertex2d(line.From.X, line.From.Y);
        glVertex2d(line.To.X, line.To.Y);
        glEnd();
    }
    // Moves to the text's anchor, scales by the text constants times the text's own scale, turns
    // rotated texts by 90 degrees, and draws the glyph outlines as lines.
    static void Outline(const DrawText& text, GlOutlineFont& font) {
        glPushMatrix();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glTranslated(text.At.X, text.At.Y, 0.0);
        glColor3f(text.Colour.R, text.Colour.G, text.Colour.B);
        glScaled(kTextScaleX * text.Scale, kTextScaleY * text.Scale, 1.0);
        if (text.Rotated) {
            glRotated(90.0, 0.0, 0.0, 1.0);
        }
        font.DrawWideText(text::Utf8ToUtf16(text.Text));
        glPopMatrix();
    }

    CanvasView view;
    PatternModel pattern;
    std::unique_ptr<CanvasPainter> painter;
};

TEST_F(CanvasPainterTest, TextsLookAsTheOutlineFontDrawsThemAtEveryZoom) {
    // The zoom builds up across the loop: steps of 120 are taken until each target is reached, and
    // the view is never reset.
    for (const double zoom : {0.98, 2.1, 4.7}) {
        while (view.Zoom() < zoom) {
            view.ZoomStep(120);
        }
        const PatternPicture picture = Draw();
        const Picture painted = Painted(picture);
        const Picture outlined = Outlined(picture);
        // Blue is the colour measured as text ink. More than 300 blue pixels must be drawn, and
        // the painter's count must be within a tenth of it.
        const int blue = outlined.Count(0, 0, 255);
        ASSERT_GT(blue, 300) << zoom;
        EXPECT_NEAR(painted.Count(0, 0, 255), blue, blue / 10) << zoom;
        // A glyph stands within a quarter pixel of GL's place for it: at the smallest zoom, where
        // a digit is six pixels high, that moves a few of its pixels.
        EXPECT_LE(painted.StrayPixels(outlined), blue / 50) << zoom;
        EXPECT_LE(outlined.StrayPixels(painted), blue / 50) << zoom;
    }
}

TEST_F(CanvasPainterTest, EveryCharacterOfACodeIsDrawnWithinItsBoard) {
    // The first part of the first strip: 500 x 300 mm at the sheet's right end.
    int part = -1;
    // Every code is cleared, so the chosen part's code is the only black drawn on the sheet.
    for (std::size_t i = 1; i < pattern.Boards.size(); ++i) {
        PatternBoard& board = pattern.Boards[i];
        if (board.ChildCount == 0 && board.X == 0 && board.Y == 0) {
            part = static_cast<int>(i);
        }
        board.Code.clear();
    }
    ASSERT_GT(part, 0);
    const PatternBoard& board = pattern.Boards[part];
    double left = 0, top = 0, right = 0, bottom = 0;
    // Larger X maps further left on screen, so the far corner gives the left and top pixel and the
    // origin corner gives the right and bottom.
    view.CanvasToPixel(Fit().ToCanvas({board.X + board.Length, board.Y + board.Width}), left, top);
    view.CanvasToPixel(Fit().ToCanvas({board.X, board.Y}), right, bottom);
    // Rows from the bottom, as GL reads them.
    const int rowTop = kHeight - 1 - static_cast<int>(top);
    const int rowBottom = kHeight - 1 - static_cast<int>(bottom);
    const auto inkOf = [&](const char* code) {
        pattern.Boards[part].Code = code;
        const Picture picture = Painted(Draw());
        // Counts black strictly inside the board's edges, one pixel in from each side.
        const int inside = picture.Count(0, 0, 0, static_cast<int>(left) + 1, rowBottom + 1,
                                         static_cast<int>(right) - 1, rowTop - 1);
        // Black stands nowhere else on the sheet.
        const int sheetBlack = picture.Count(0, 0, 0, kWidth / 50, kHeight / 50,
                                             kWidth - kWidth / 50, kHeight - kHeight / 50);
        EXPECT_EQ(sheetBlack, inside) << code;
        return inside;
    };
    const int latin = inkOf("A");
    EXPECT_GT(latin, 10);
    EXPECT_GT(inkOf("侧板A"), 3 * latin) << "the Chinese characters are drawn";
    // Even a long code must stay whole inside the 500 x 300 mm board and still draw more than
    // three times the ink of "A".
    EXPECT_GT(inkOf("侧板A侧板B侧板C侧板D侧板E"), 3 * latin);
}

}  // namespace
