// The canvas mapping and the picture of a pattern, without a window.

#include "kerfpilot/editor/patterndrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/encoding.h"

namespace {

using namespace canvas_colour;

// The canvas is 752 by 422 pixels, so its aspect is 752 / 422 ≈ 1.78, which the first test checks.
// The pixel tests derive the canvas centre from these two constants.
constexpr int kCanvasWidth = 752;  // 503 x 281 dialog units
constexpr int kCanvasHeight = 422;

// A document with a canvas of the screens' size and a pattern of the sheet size.
class Picture : public testing::Test {
protected:
    // The view must be sized before the document reads view.Aspect(), because Open then works out
    // FitScale from that aspect. With the default 2440 by 1220 sheet, FitScale comes out equal to
    // the aspect.
    void SetUp() override {
        view.SetSize(kCanvasWidth, kCanvasHeight);
        document.SetCanvasAspect(view.Aspect());
        Open(2440, 1220);
    }
    // Reinitialises the pattern at the given sheet size with a kerf of 4.8. That kerf is why a 500
    // mm cut has its far edge at 504.8 in the tests below. The pattern is then marked open and the
    // view scale is recomputed for the new size.
    void Open(double length, double width) {
        document.Pattern.Init(length, width, 4.8, 18, 0, "", 1, 1);
        document.PatternOpen = 1;
        document.SetViewScale(length, width);
    }
    // Puts the document's sheet size and both scales together, so the tests map positions with the
    // same fit that Draw hands to DrawPattern.
    SheetFit Fit() const {
        return {document.PatternLength, document.PatternWidth, document.FitScale,
                document.RelativeScale};
    }
    // A new PatternDrawing is built on every call from the fixture's current document, view, marks
    // and textAdvance, so any change made between calls shows in the next picture. f5 turns on
    // WidthTextsAtSheetEdge for the manual layout screen.
    PatternPicture Draw(bool f5 = false) {
        PatternDrawing drawing;
        drawing.TextAdvance = textAdvance;
        drawing.Pattern = &document.Pattern;
        drawing.Fit = Fit();
        drawing.View = &view;
        drawing.Marks = marks;
        drawing.WidthTextsAtSheetEdge = f5;
        return DrawPattern(drawing);
    }
    // The items of a kind, those of the pattern and then the marks over it.
    template <class T>
    static std::vector<T> Of(const PatternPicture& picture) {
        // The pattern's Items are scanned before its Marks, so in the returned vector every item
        // of the picture comes ahead of every mark of the same kind.
        std::vector<T> items;
        for (const auto* list : {&picture.Items, &picture.Marks}) {
            for (const auto& item : *list) {
                if (const auto* one = std::get_if<T>(&item)) {
                    items.push_back(*one);
                }
            }
        }
        return items;
    }
    // The sheet positions (mm along X) of the vertical lines of a colour.
    std::vector<double> VerticalLinesAt(const PatternPicture& picture, Rgb colour) const {
        std::vector<double> at;
        for (const DrawLine& line : Of<DrawLine>(picture)) {
            // Only solid vertical lines count: equal X at both ends means vertical, and Stipple 0
            // leaves out stippled lines such as a preview cut.
            if (line.Colour == colour && line.From.X == line.To.X && line.Stipple == 0) {
                // Only X is mapped back to the sheet, because a vertical line's sheet X is all the
                // callers compare. Y is passed as 0.
                at.push_back(Fit().ToSheet({line.From.X, 0}).X);
            }
        }
        return at;
    }
    // A board of the sheet's first strip: length 2440 - 10, width 600.
    PatternBoard& StripBoard() {
        // The sheet board is copied and reshaped into a 2440 by 600 child of board 0 with no cuts.
        // Setting ChildCount on the sheet to 1 makes the sheet a parent of it.
        PatternBoard board = document.Pattern.Boards.front();
        board.Code = "0000011";
        board.Parent = 0;
        board.Length = board.UsableLength = 2440;
        board.Width = board.UsableWidth = 600;
        board.CutCount = 0;
        document.Pattern.Boards.front().ChildCount = 1;
        document.Pattern.Boards.push_back(board);
        // The reference points into the Boards vector, so a later push_back that reallocates the
        // vector would leave it dangling.
        return document.Pattern.Boards.back();
    }

    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CanvasView view;
    ToolMarks marks;
    std::function<double(std::string_view)> textAdvance;
};

TEST_F(Picture, TheSheetFitsTheCanvasKeepingItsProportions) {
    EXPECT_NEAR(view.Aspect(), 1.78, 0.01);
    // Example: the sheet ratio 2440 / 1220 = 2.0 is at least the canvas aspect of 1.78, so
    // FitScale becomes the aspect and RelativeScale is about 0.89. A square 1000 by 1000 sheet
    // gives 1.0 for both.
    EXPECT_DOUBLE_EQ(document.FitScale, view.Aspect());  // 2440 / 1220 = 2.0 >= aspect
    EXPECT_DOUBLE_EQ(document.RelativeScale, view.Aspect() / 2.0);
    Open(1000, 1000);
    EXPECT_DOUBLE_EQ(document.FitScale, 1.0);
    EXPECT_DOUBLE_EQ(document.RelativeScale, 1.0);
}

TEST_F(Picture, PixelsAndMillimetresMapBothWays) {
    const SheetFit fit = Fit();
    // Both sheet corners, the centre and one inner point each go sheet to pixel and back, and must
    // land within 1e-9 mm of where they started.
    for (const SheetPoint point : {SheetPoint{0, 0}, {2440, 1220}, {800, 600}, {1220, 610}}) {
        double x = 0;
        double y = 0;
        view.CanvasToPixel(fit.ToCanvas(point), x, y);
        const auto back = view.PixelToSheet(fit, x, y);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->X, point.X, 1e-9);
        EXPECT_NEAR(back->Y, point.Y, 1e-9);
    }
    // X = 0 at the right edge of the sheet, Y = 0 at its bottom, zoom 0.98 about the centre.
    double x = 0;
    double y = 0;
    view.CanvasToPixel(fit.ToCanvas({0, 0}), x, y);
    // With zoom 0.98 about the centre, sheet X 0 falls at 376 × 1.98 ≈ 744.5 px, near the right
    // edge of the canvas.
    EXPECT_NEAR(x, kCanvasWidth / 2.0 * (1 + 0.98), 0.5);
    EXPECT_NEAR(y, kCanvasHeight / 2.0 * (1 + 0.98 * fit.ScaleY), 0.5);
    const auto centre = view.PixelToSheet(fit, kCanvasWidth / 2.0, kCanvasHeight / 2.0);
    // The tolerance is half a pixel in millimetres: 0.5 × 2440 / (752 × 0.98) ≈ 1.66 mm.
    EXPECT_NEAR(centre->X, 1220, 0.5 * 2440 / (kCanvasWidth * 0.98));
}

TEST_F(Picture, WheelStepsUseTheSinglePrecisionStep) {
    for (int i = 0; i < 3; ++i) {
        // Each step of 120 multiplies the zoom by 1.1 taken as a float, which is 1.100000023841858
        // as a double. The expected product therefore differs from 0.98 × 1.1³ computed in double.
        view.ZoomStep(120);
    }
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.98 * 1.100000023841858 * 1.100000023841858 * 1.100000023841858);
    for (int i = 0; i < 3; ++i) {
        view.ZoomStep(-120);
    }
    // The three steps back return the zoom to 0.98 within 1e-12, not exactly, because of rounding.
    EXPECT_NEAR(view.Zoom(), 0.98, 1e-12);
}

TEST_F(Picture, ADamagedSheetSizeDrawsBlackAndMapsNothing) {
    const double goodFit = document.FitScale;
    // A width of zero, a negative width, NaN and infinity must each leave FitScale at the 2440 by
    // 1220 value, give an empty picture and map no pixel.
    for (const double width : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        Open(2440, width);
        EXPECT_DOUBLE_EQ(document.FitScale, goodFit);  // the last fit stays
        EXPECT_TRUE(Draw().Items.empty()) << width;
        SheetFit damaged = Fit();
        // The damaged width is forced into the fit by hand, so PixelToSheet is tested with that
        // width itself, whatever the document kept.
        damaged.Width = width;
        EXPECT_FALSE(view.PixelToSheet(damaged, 10, 10)) << width;
    }
}

TEST_F(Picture, NoPatternIsBlack) {
    // A drawing with no Pattern and no TextAdvance still has to give an empty list of items.
    PatternDrawing drawing;
    drawing.View = &view;
    drawing.Fit = Fit();
    EXPECT_TRUE(DrawPattern(drawing).Items.empty());
}

TEST_F(Picture, ABareSheetIsFilledWithItsSizesAndCode) {
    const PatternPicture picture = Draw();
    const auto quads = Of<DrawQuad>(picture);
    ASSERT_FALSE(quads.empty());
    EXPECT_TRUE(quads[0].Filled);
    EXPECT_EQ(quads[0].Colour, kSheet);
    // The sheet spans canvas x from -FitScale to FitScale, with sheet X 0 at the right. So the
    // first corner of the fill sits at +FitScale.
    EXPECT_DOUBLE_EQ(quads[0].Corners[0].X, document.FitScale);
    const auto texts = Of<DrawText>(picture);
    // The three texts come in this order: the rotated width, then the length, then the wide code
    // text.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].Text, "1220.0");
    EXPECT_TRUE(texts[0].Rotated);
    EXPECT_EQ(texts[1].Text, "2440.0");
    EXPECT_EQ(texts[2].Text, "000001");
    EXPECT_TRUE(texts[2].Wide);
    // The current board is the sheet: its outline in yellow; then the crosshair.
    EXPECT_EQ(quads.back().Colour, kYellow);
    EXPECT_TRUE(Of<DrawLine>(picture).empty());
    ASSERT_EQ(picture.Crosshair.size(), 2u);
    EXPECT_EQ(picture.Crosshair[0].Stipple, kCrosshairStipple);
}

TEST_F(Picture, LengthCutsDrawBothKerfEdgesAndTheirDistances) {
    PatternBoard& board = StripBoard();
    board.Cuts[0] = {LengthCut, 3, 500.0};
    board.CutCount = 1;
    // A cut of 500 repeated 3 times with a kerf of 4.8 gives two kerf edges per piece: 500 and
    // 504.8, then 504.8 + 500 = 1004.8 and 1009.6, then 1509.6 and 1514.4.
    const std::vector<double> expected{500, 504.8, 1004.8, 1009.6, 1509.6, 1514.4};
    const auto at = VerticalLinesAt(Draw(), kCut);
    ASSERT_EQ(at.size(), expected.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_NEAR(at[i], expected[i], 1e-9);
    }
    int distances = 0;
    for (const DrawText& text : Of<DrawText>(Draw())) {
        // Each piece writes its distance in blue, with a leading space, so three pieces give three
        // matching texts.
        distances += text.Text == " 500.0" && text.Colour == kBlue;
    }
    EXPECT_EQ(distances, 3);
}

TEST_F(Picture, ATrimDrawsItsTwoEdges) {
    PatternBoard& board = StripBoard();
    board.Cuts[0] = {LengthTrim, 1, 10.0};
    board.CutCount = 1;
    // A trim of 10 puts its kerf inside the trimmed strip: the edges are at 10 − 4.8 = 5.2 and at
    // 10. The colour is the one the trim is drawn in.
    const auto at = VerticalLinesAt(Draw(), {0.0f, 0.8f, 0.5f});
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 5.2, 1e-9);
    EXPECT_NEAR(at[1], 10.0, 1e-9);
}

TEST_F(Picture, SmallBoardsAndParentsCarryNoTexts) {
    PatternBoard& board = StripBoard();
    // At a width of 59 the board's sizes and code are not written, and only the distance of its
    // cut remains.
    board.Width = board.UsableWidth = 59;
    board.Cuts[0] = {LengthCut, 1, 100.0};
    board.CutCount = 1;
    auto texts = Of<DrawText>(Draw());
    ASSERT_EQ(texts.size(), 1u);  // its cut distance alone
    EXPECT_EQ(texts[0].Text, " 100.0");
    // Giving the board children makes it a parent, which also drops its cut distance text.
    document.Pattern.Boards.back().ChildCount = 2;
    EXPECT_TRUE(Of<DrawText>(Draw()).empty());
}

TEST_F(Picture, TheManualLayoutScreenWritesSheetWidthCutsAtTheLeftEdge) {
    PatternBoard& sheet = document.Pattern.Boards.front();
    sheet.Cuts[0] = {WidthCut, 1, 600.0};
    sheet.CutCount = 1;
    const auto widthText = [&](bool f5) {
        for (const DrawText& text : Of<DrawText>(Draw(f5))) {
            if (text.Text == " 600.0") {
                return text.At.X;
            }
        }
        // 99.0 is returned when the text is missing, a value that fails both of the expectations
        // below.
        return 99.0;
    };
    EXPECT_DOUBLE_EQ(widthText(false), 0.042);  // no length cut before it
    EXPECT_DOUBLE_EQ(widthText(true), -document.FitScale + 0.042);
}

TEST_F(Picture, MarksFollowTheArmedTool) {
    StripBoard();
    document.Pattern.CurrentBoard = 1;
    const auto outlines = [&] {
        std::vector<Rgb> colours;
        for (const DrawQuad& quad : Of<DrawQuad>(Draw())) {
            // Outline quads are the unfilled ones, plus any filled quad in the cut colour, which
            // is how a merge pick appears.
            if (!quad.Filled || quad.Colour == kCut) {
                colours.push_back(quad.Colour);
            }
        }
        return colours;
    };
    EXPECT_EQ(outlines(), std::vector<Rgb>{kYellow});
    marks = {canvas_tool::kMergeBoards, 1, 1, -1, -1};
    // A merge mark adds a cut-coloured quad ahead of the yellow outline of the current board.
    EXPECT_EQ(outlines(), (std::vector<Rgb>{kCut, kYellow}));
    marks = {canvas_tool::kDeleteLine, 0, -1, 0, 0};
    // The delete-line mark adds a red outline instead.
    EXPECT_EQ(outlines(), (std::vector<Rgb>{kRed, kYellow}));
}

TEST_F(Picture, ToolsChangeTheMarksAloneAndThePreviewStandsWithThem) {
    PatternBoard& board = StripBoard();
    board.Cuts[0] = {LengthCut, 1, 500.0};
    board.CutCount = 1;
    document.Pattern.CurrentBoard = 1;
    const PatternPicture plain = Draw();
    marks = {canvas_tool::kDeleteLine, 0, -1, 0, 1};
    const PatternPicture picked = Draw();
    // Picking a line must change only the Marks list. The pattern's own items are compared whole
    // against the picture drawn before the pick.
    EXPECT_EQ(picked.Items, plain.Items);
    std::vector<DrawLine> pickedLines;
    for (const DrawItem& item : picked.Marks) {
        if (const auto* line = std::get_if<DrawLine>(&item)) {
            pickedLines.push_back(*line);
        }
    }
    ASSERT_EQ(pickedLines.size(), 2u) << "both kerf edges of the picked cut";
    EXPECT_EQ(pickedLines[0].Colour, kPickedCut);
    // The second line of the pick is the far kerf edge of the 500 cut, at 500 + 4.8.
    EXPECT_NEAR(Fit().ToSheet(pickedLines[1].From).X, 504.8, 1e-9);

    // The picks are cleared so that the preview's lines are the only stippled lines among the
    // marks.
    marks = {};
    document.Pattern.Boards.back().PreviewCut = {LengthCut, 1, 300.0};
    const PatternPicture preview = Draw();
    int stippled = 0;
    for (const DrawItem& item : preview.Marks) {
        const auto* line = std::get_if<DrawLine>(&item);
        stippled += line != nullptr && line->Stipple == kPreviewStipple;
    }
    EXPECT_EQ(stippled, 2);
    // Of counts Items and Marks together, so the preview adds exactly its two kerf edges to the
    // plain picture's lines.
    EXPECT_EQ(Of<DrawLine>(preview).size(), Of<DrawLine>(plain).size() + 2);
}

TEST_F(Picture, ACodeIsCentredInItsBoardAndMadeSmallerToFitIt) {
    // The advance counts one unit per UTF-16 unit, so "侧板A" is 3 units wide and a unit measures em
    // on the canvas.
    textAdvance = [](std::string_view text) { return 1.0 * text::Utf16Length(text); };
    PatternBoard& board = StripBoard();
    board.Length = 500;
    const double em = kTextScaleX * kFontScale;
    const auto code = [&](const char* text) {
        document.Pattern.Boards.back().Code = text;
        for (const DrawText& drawn : Of<DrawText>(Draw())) {
            if (drawn.Wide) {
                return drawn;
            }
        }
        return DrawText{};
    };
    // The board spans 500 mm of the 2440 along x: from right - 2 sx 500 / 2440 to right.
    const double right = document.FitScale;
    const double left = right - 2 * document.FitScale * 500 / 2440;
    const DrawText shortCode = code("侧板A");
    EXPECT_EQ(shortCode.Scale, 1.0);
    // A 3-unit code fits at full scale, so its centre is At.X + 1.5 em, the board's middle.
    EXPECT_NEAR(shortCode.At.X + 1.5 * em, (left + right) / 2, 1e-9);
    const DrawText longCode = code("侧板A侧板B侧板C侧板D侧板E");
    EXPECT_LT(longCode.Scale, 1.0);
    EXPECT_GE(longCode.At.X, left);
    EXPECT_LE(longCode.At.X + 15 * em * longCode.Scale, right);
    // The 15-unit code is scaled down until it fits between the board's edges, and it stays
    // centred: its middle is At.X + 7.5 em × scale.
    EXPECT_NEAR(longCode.At.X + 7.5 * em * longCode.Scale, (left + right) / 2, 1e-9);
}

}  // namespace
