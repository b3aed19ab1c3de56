// What the scene draws besides the machine: board stacks, the strip with its cut lines, and the
// two panels with the sheet's boards and the strip's cuts and part codes.

#include "kerfpilot/cutting/sceneshapes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kerfpilot/cutting/scenetestsource.h"

namespace {

// Tests find shapes by exact colour equality through Having, so each of these must match the
// drawing code's value exactly or the shape is not found.
constexpr SceneRgb kAmber{0.775f, 0.647f, 0.1f};
constexpr SceneRgb kGreen{0.0f, 0.65f, 0.0f};
constexpr SceneRgb kSheet{0.0f, 0.0f, 0.44f};
constexpr SceneRgb kWhite{1, 1, 1};
constexpr SceneRgb kBlack{0, 0, 0};
constexpr SceneRgb kRed{1, 0, 0};
constexpr SceneRgb kBlueCut{0.2f, 0.2f, 0.7f};
constexpr SceneRgb kDistanceText{0.7f, 0.7f, 1.0f};

// F3 and F4 are the constants of the automatic-cutting and simulation screens; several tests draw
// the same source with both because the panels differ between the two screens.
const SceneConstants& F3() {
    return ConstantsFor(SceneScreen::AutomaticCutting);
}
const SceneConstants& F4() {
    return ConstantsFor(SceneScreen::Simulation);
}

// Keeps drawing order, so tests that index the result, like codes[2 * row], depend on the order
// the scene code emits its shapes.
std::vector<SceneShape> Having(const ShapeList& shapes, ShapeKind kind, SceneRgb colour) {
    std::vector<SceneShape> found;
    std::copy_if(shapes.begin(), shapes.end(), std::back_inserter(found),
                 [&](const SceneShape& s) { return s.Kind == kind && s.Colour == colour; });
    return found;
}

std::vector<std::string> Texts(const ShapeList& shapes, SceneRgb colour) {
    std::vector<std::string> texts;
    for (const SceneShape& s : Having(shapes, ShapeKind::Text, colour)) {
        texts.push_back(s.Text);
    }
    return texts;
}

// The y of every horizontal line of the colour, bottom first.
std::vector<double> LineHeights(const ShapeList& shapes, SceneRgb colour) {
    // Only the first point's y is taken, so the value means the line's height only for horizontal
    // lines.
    std::vector<double> heights;
    for (const SceneShape& s : Having(shapes, ShapeKind::Lines, colour)) {
        heights.push_back(s.Points[0].Y);
    }
    return heights;
}

// Each given cut goes into the next slot of Cuts and raises CutCount by one. The tests pass a
// parent of -1 for the whole sheet and 0 or 2 for the boards cut from it.
PatternBoard Board(int parent, double x, double y, double length, double width,
                   std::vector<CutItem> cuts = {}, int children = 0) {
    PatternBoard board;
    board.Parent = parent;
    board.ChildCount = children;
    board.X = x;
    board.Y = y;
    board.Length = length;
    board.Width = width;
    for (const CutItem& cut : cuts) {
        board.Cuts[board.CutCount++] = cut;
    }
    return board;
}

class SceneShapesTest : public testing::Test {
protected:
    // The 4.8 kerf explains the offsets in later tests: a second 400 mm strip starts at 400 + 4.8
    // = 404.8.
    void SetUp() override {
        source_.pattern.SheetLength = 2440;
        source_.pattern.SheetWidth = 1220;
        source_.pattern.Kerf = 4.8;
    }

    // Each helper draws into a fresh list from source_ as it stands, so a test can change source_
    // and call the helper again.
    ShapeList Upper(const SceneConstants& constants) {
        ShapeList shapes;
        DrawBoardOutline(shapes, constants, source_);
        return shapes;
    }

    ShapeList Diagram(const SceneConstants& constants = ConstantsFor(SceneScreen::Simulation)) {
        ShapeList shapes;
        DrawGroupDiagram(shapes, constants, source_);
        return shapes;
    }

    ShapeList Strip(int layers) {
        ShapeList shapes;
        // The strip is always drawn with the simulation screen's constants and an empty fourth
        // argument; only the layer count varies.
        DrawWorkpiece(shapes, F4(), source_, {}, layers);
        return shapes;
    }

    SceneTestSource source_;
};

TEST_F(SceneShapesTest, TheSheetFitsThePanelByItsLongerSide) {
    // The longer sheet side maps to a half-extent of 1 and the other scales with it: 2440 x 1220
    // gives 1 by 1220/2440 = 0.5, and 1000 x 2000 gives 0.5 by 1.
    const struct {
        double length, width, hx, hy;
    } cases[] = {{2440, 1220, 1, 0.5}, {1000, 1000, 1, 1}, {1000, 2000, 0.5, 1}};
    for (const auto& c : cases) {
        source_.pattern.SheetLength = c.length;
        source_.pattern.SheetWidth = c.width;
        const auto sheet = Having(Upper(F4()), ShapeKind::Quad, kSheet);
        ASSERT_EQ(sheet.size(), 1u);
        EXPECT_EQ(sheet[0].Points[0], (Vec3{c.hx, c.hy, 0}));
        EXPECT_EQ(sheet[0].Points[2], (Vec3{-c.hx, -c.hy, 0}));
    }
}

TEST_F(SceneShapesTest, BoardsAreFilledByWhereTheRunStands) {
    // The sheet, a finished strip, the current strip with its two parts, and a finished strip
    // after it.
    source_.pattern.Boards = {
        Board(-1, 0, 0, 2440, 1220, {{WidthCut, 3, 400}}, 3),
        Board(0, 0, 0, 2440, 400),
        Board(0, 0, 404.8, 2440, 400, {{LengthCut, 1, 1000}}, 2),
        Board(2, 0, 404.8, 1000, 400),
        Board(2, 1004.8, 404.8, 1435.2, 400),
        Board(0, 0, 809.6, 2440, 400),
    };
    // The third board, the middle strip, is the current one.
    source_.progress.groupBoard = 2;
    source_.progress.workpieceBoards = 1;
    // Every non-sheet quad colour in drawing order.
    const auto fills = [&](const SceneConstants& constants) {
        std::vector<SceneRgb> colours;
        for (const SceneShape& s : Upper(constants)) {
            if (s.Kind == ShapeKind::Quad && !(s.Colour == kSheet)) {
                colours.push_back(s.Colour);
            }
        }
        return colours;
    };
    EXPECT_EQ(fills(F3()), (std::vector<SceneRgb>{kGreen, kAmber, kGreen}));
    const auto amber = Having(Upper(F3()), ShapeKind::Quad, kAmber);
    // The panel's x runs from +1 at length 0 to -1 at 2440, and y from -0.5 upward: the amber
    // strip spans 404.8 to 804.8 mm, that is -0.5 + 404.8/1220 to -0.5 + 804.8/1220.
    EXPECT_EQ(amber[0].Points[0], (Vec3{1.0, -0.5 + 404.8 / 1220, 0}));
    EXPECT_EQ(amber[0].Points[2], (Vec3{-1.0, -0.5 + 804.8 / 1220, 0}));

    // With no workpiece boards, the cutting screen still marks the current strip amber, while the
    // simulation screen fills it green like the others.
    source_.progress.workpieceBoards = 0;
    EXPECT_EQ(fills(F3()), (std::vector<SceneRgb>{kGreen, kAmber, kGreen}));
    EXPECT_EQ(fills(F4()), (std::vector<SceneRgb>{kGreen, kGreen, kGreen}));

    // With no current board nothing is filled, yet every cut still draws two kerf edges: 3 width
    // cuts and 1 length cut make 8 white lines.
    source_.progress.groupBoard = -1;
    EXPECT_TRUE(fills(F4()).empty());
    EXPECT_EQ(Having(Upper(F4()), ShapeKind::Lines, kWhite).size(), 3u * 2 + 1 * 2);
}

TEST_F(SceneShapesTest, EveryCutShowsBothEdgesOfItsKerf) {
    source_.pattern.Boards = {
        Board(-1, 0, 0, 2440, 1220, {{LengthCut, 2, 500}, {WidthTrim, 1, 10}}),
    };
    std::vector<double> xs;
    std::vector<double> ys;
    for (const SceneShape& line : Having(Upper(F4()), ShapeKind::Lines, kWhite)) {
        // A line whose two ends share an x is vertical; all the others are counted as horizontal.
        if (line.Points[0].X == line.Points[1].X) {
            xs.push_back(line.Points[0].X);
        } else {
            ys.push_back(line.Points[0].Y);
        }
    }
    // Scale factors: 2 panel units across 2440 mm in x, 1 unit across 1220 mm in y.
    const double sx = 2.0 / 2440;
    const double sy = 1.0 / 1220;
    // Length cuts place their kerf after the cut: the first at 500 and 504.8, the second 500
    // further on at 1004.8 and 1009.6.
    const std::vector<double> expected{1 - sx * 500, 1 - sx * 504.8, 1 - sx * 1004.8,
                                       1 - sx * 1009.6};
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(xs[i], expected[i], 1e-12) << i;
    }
    ASSERT_EQ(ys.size(), 2u);
    // The 10 mm trim puts its kerf below its line, at 10 - 4.8 = 5.2 and 10.
    EXPECT_NEAR(ys[0], -0.5 + sy * 5.2, 1e-12);
    EXPECT_NEAR(ys[1], -0.5 + sy * 10, 1e-12);
}

TEST_F(SceneShapesTest, WithoutSideCutsEachRowShowsOneCodeOnTheCentreLine) {
    // Three width cuts of two pieces each make 6 rows, so only the first 6 of the 7 codes are
    // drawn.
    source_.SetStrip(1000, 2440, {{WidthCut, 2, 100}, {WidthCut, 2, 150}, {WidthCut, 2, 200}},
                     "CODE:c0 c1 c2 c3 c4 c5 c6");
    const auto codes = Having(Diagram(), ShapeKind::Text, kBlack);
    ASSERT_EQ(codes.size(), 6u);
    double previousY = -1;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(codes[i].Text, "c" + std::to_string(i));
        EXPECT_EQ(codes[i].Points[0].X, 0.0);
        EXPECT_GT(codes[i].Points[0].Y, previousY);
        previousY = codes[i].Points[0].Y;
    }
}

TEST_F(SceneShapesTest, SideCutsLayTheCodesOutColumnByColumn) {
    CuttingGroup& group =
        source_.SetStrip(1000, 2440, {{WidthCut, 2, 100}, {WidthCut, 2, 150}, {WidthCut, 2, 200}},
                         "CODE:c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12");
    // One side cut of 1000 mm divides each row into a right piece and the rest on the left.
    group.combination = kSideCutsWidthBoard;
    group.sideCuts[0] = {LengthCut, 1, 1000};
    group.sideCutCount = 1;
    const auto codes = Having(Diagram(), ShapeKind::Text, kBlack);
    ASSERT_EQ(codes.size(), 12u);
    // 1 - 2000/2440, about 0.180, is where the side cut falls on the panel.
    const double sideCutX = 1 - 2 * 1000.0 / 2440;
    for (int row = 0; row < 6; ++row) {
        const SceneShape& right = codes[2 * row];
        const SceneShape& left = codes[2 * row + 1];
        EXPECT_EQ(right.Text, "c" + std::to_string(row));
        // The left column starts at code 7, so code c6 is never drawn.
        EXPECT_EQ(left.Text, "c" + std::to_string(7 + row));
        EXPECT_DOUBLE_EQ(right.Points[0].X, (1 + sideCutX) / 2);
        EXPECT_DOUBLE_EQ(left.Points[0].X, (sideCutX - 1) / 2);
        EXPECT_EQ(right.Points[0].Y, left.Points[0].Y);
    }
}

TEST_F(SceneShapesTest, SideCutsReachingTheStripsFarEndAreLeftOutOfTheDiagram) {
    // A side cut of 3 x 400 on a 1000 mm strip puts edges at 400 and 804.8; the third would start
    // at 1209.6, past the strip's end, so only two lines are expected.
    for (const auto combination : {kSideCutsWidthBoard, kSideCutsLengthBoard}) {
        CuttingGroup& group = source_.SetStrip(500, 1000, {{WidthCut, 1, 200}});
        group.combination = combination;
        group.sideCuts[0] = {LengthCut, 3, 400};
        group.sideCutCount = 1;
        std::vector<double> xs;
        for (const SceneShape& line : Having(Diagram(), ShapeKind::Lines, {0, 0, 0.7f})) {
            if (line.Points[0].X == line.Points[1].X) {
                xs.push_back(line.Points[0].X);
            }
        }
        // From the right end for a width board, from the left for a length board.
        const double side = combination == kSideCutsWidthBoard ? 1 : -1;
        ASSERT_EQ(xs.size(), 2u) << combination;
        EXPECT_NEAR(xs[0], side * (1 - 2 * 400.0 / 1000), 1e-12);
        EXPECT_NEAR(xs[1], side * (1 - 2 * 804.8 / 1000), 1e-12);
    }
}

TEST_F(SceneShapesTest, OnlyPiecesWiderThan80mmGetTheirSize) {
    // A piece of exactly 80 mm gets no size label; 80.1 is labelled with one decimal place.
    source_.SetStrip(1000, 2440, {{WidthCut, 1, 80}, {WidthCut, 1, 80.1}});
    EXPECT_EQ(Texts(Diagram(), kDistanceText), (std::vector<std::string>{"80.1"}));
}

TEST_F(SceneShapesTest, ATrimOfAThousandthMillimetreDrawsNothing) {
    CuttingGroup& group = source_.SetStrip(1000, 2440, {{WidthCut, 1, 500}});
    group.trim = 0.001;
    const ShapeList thin = Diagram();
    EXPECT_EQ(Texts(thin, kDistanceText), (std::vector<std::string>{"500.0"}));
    // Half-way up the strip: 500 of its 1000 mm.
    const auto lines = LineHeights(thin, kWhite);
    ASSERT_EQ(lines.size(), 1u);
    // Half-way, because y runs from -1 at 0 mm to +1 at 1000 mm: -1 + 2 * 500/1000 = 0.
    EXPECT_NEAR(lines[0], 0.0, 1e-5);

    group.trim = 10;
    // A 10 mm trim is drawn and labelled, ahead of the 500 mm cut.
    EXPECT_EQ(Texts(Diagram(), kDistanceText), (std::vector<std::string>{"10.0", "500.0"}));
}

TEST_F(SceneShapesTest, TheCutInProgressIsRedFromTheSawOnTheStripAndFullInTheDiagram) {
    // Two 300 mm width pieces: the first cut is done, and the second, with repeatIndex 1, is the
    // one in progress.
    source_.SetStrip(1000, 2440, {{WidthCut, 2, 300}});
    source_.progress.firstLoad = 1;  // the strip lies from x 0 to its cut length
    source_.progress.itemIndex = 0;
    source_.progress.repeatIndex = 1;
    source_.progress.cutDone = 1;
    source_.progress.motion = CutProgress::kSawReturning;
    source_.axes.Current[SawCarriage] = 1.0;

    const auto red = Having(Strip(1), ShapeKind::Lines, kRed);
    ASSERT_EQ(red.size(), 1u);
    // On the strip the red line runs from the saw carriage at 1.0 to the cut length, 2440 mm =
    // 2.44.
    EXPECT_DOUBLE_EQ(red[0].Points[0].X, 1.0);
    EXPECT_DOUBLE_EQ(red[0].Points[1].X, 2.44);
    // The in-progress cut sits at 300 + 300 mm = 0.6, shifted by -1.0.
    EXPECT_NEAR(red[0].Points[0].Y, 0.3 + 0.3 - 1.0, 1e-12);
    EXPECT_EQ(Having(Strip(1), ShapeKind::Lines, kBlueCut).size(), 1u);

    const auto diagramRed = Having(Diagram(), ShapeKind::Lines, kRed);
    ASSERT_EQ(diagramRed.size(), 1u);
    // The diagram draws the cut in progress across the whole strip, -1 to 1, whatever the saw's
    // position.
    EXPECT_DOUBLE_EQ(diagramRed[0].Points[0].X, -1.0);
    EXPECT_DOUBLE_EQ(diagramRed[0].Points[1].X, 1.0);
    EXPECT_EQ(Texts(Diagram(), {0.8f, 0, 0.8f}), (std::vector<std::string>{"300.0"}));

    // Past the strip's far end the saw has nothing left to cut.
    source_.axes.Current[SawCarriage] = 2.5;
    EXPECT_TRUE(Having(Strip(1), ShapeKind::Lines, kRed).empty());
    // Once the saw is back, the cut is made.
    source_.progress.motion = 0;
    EXPECT_EQ(Having(Strip(1), ShapeKind::Lines, kBlueCut).size(), 2u);
}

TEST_F(SceneShapesTest, StacksOfNoneOneAndThreeSheets) {
    const auto stack = [&](int count) {
        ShapeList shapes;
        // A sheet stack at (0, 5.0, -0.772) of 2440 x 1220 sheets, 18 mm thick.
        DrawBoardStack(shapes, F4(), {0, 5.0, -0.772}, count, 2440, 1220, 18);
        return shapes;
    };
    EXPECT_TRUE(stack(0).empty());
    const ShapeList one = stack(1);
    EXPECT_EQ(one.size(), 6u);
    const auto tops = Having(one, ShapeKind::Quad, {0.78f, 0.65f, 0.35f});
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NEAR(tops[0].Points[0].X, 1.65 - 1.22, 1e-12);
    EXPECT_NEAR(tops[0].Points[0].Y, 5.0 - 1.22, 1e-12);
    // The top face lies one thickness (0.018) above the base, plus a lift of 0.001; the second
    // quad lies at the base plus the same lift.
    EXPECT_NEAR(tops[0].Points[0].Z, -0.772 + 0.018 + 0.001, 1e-12);
    EXPECT_NEAR(tops[1].Points[0].Z, -0.772 + 0.001, 1e-12);

    // Three sheets have two joints between them, drawn at 18 and 36 mm above the base.
    const auto joints = Having(stack(3), ShapeKind::LineLoop, {0.5f, 0.5f, 0.5f});
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_NEAR(joints[0].Points[0].Z, -0.772 + 0.018 + 0.001, 1e-12);
    EXPECT_NEAR(joints[1].Points[0].Z, -0.772 + 0.036 + 0.001, 1e-12);
}

TEST_F(SceneShapesTest, PanelsWithoutSizesOrCodesStayEmpty) {
    // A zero sheet size leaves the upper panel empty rather than scaling by zero.
    source_.pattern.SheetWidth = 0;
    EXPECT_TRUE(Upper(F4()).empty());

    // The diagram is empty for a zero cut length, a negative feed length, or a job without code
    // texts.
    source_.SetStrip(1000, 0, {{WidthCut, 1, 500}});
    EXPECT_TRUE(Diagram().empty());
    source_.SetStrip(-5, 2440, {{WidthCut, 1, 500}});
    EXPECT_TRUE(Diagram().empty());
    source_.SetStrip(1000, 2440, {{WidthCut, 1, 500}});
    source_.job.codeTexts.clear();
    EXPECT_TRUE(Diagram().empty());

    source_.SetStrip(1000, 2440, {{WidthCut, 1, 500}});
    // An unready job empties the cutting screen's diagram but not the simulation's; a current
    // group past the only group empties both.
    source_.job.ready = 0;
    EXPECT_TRUE(Diagram(F3()).empty());
    EXPECT_FALSE(Diagram(F4()).empty());
    source_.progress.currentGroup = 1;
    EXPECT_TRUE(Diagram(F4()).empty());
}

TEST(GroupCodes, CodesFollowTheColonInCutOrderOrReversed) {
    // Repeated and trailing spaces yield no empty codes. Without a colon the whole text is split.
    // A bare prefix gives no codes.
    EXPECT_EQ(GroupCodes("CODE: a  b c ", false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(GroupCodes("CODE:a b c", true), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(GroupCodes("a b", false), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(GroupCodes("CODE:", false).empty());
    // A code in the system code page stops before the character that passes 63 bytes.
    std::string wide;
    for (int i = 0; i < 40; ++i) {
        wide += "板";
    }
    const std::vector<std::string> codes = GroupCodes("CODE:" + wide, false);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].size(), 62u);
}

TEST_F(SceneShapesTest, TheLoadIconShowsOnlyOnTheCuttingScreenDuringADownload) {
    source_.SetStrip(1000, 2440, {{WidthCut, 1, 500}});
    source_.progress.boardsPerPush = 3;
    const auto iconTexts = [&](const SceneConstants& c) {
        // The icon's text is the number of boards per push.
        return Texts(LowerPanelShapes(c, source_), {0, 0.99f, 0.99f});
    };
    EXPECT_TRUE(iconTexts(F3()).empty());
    source_.downloadActive = true;
    EXPECT_EQ(iconTexts(F3()), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(iconTexts(F4()).empty());
    // Without a loaded pattern the lower panel draws nothing at all, not just no icon.
    source_.patternLoaded = false;
    EXPECT_TRUE(LowerPanelShapes(F3(), source_).empty());
}

}  // namespace
