/*
 * Tests PatternModel's editing rules on a fresh 2440 x 1420 sheet with kerf 4.8, made by the
 * fixture's NewSheet. The tests cover what the constructor takes from the start-up settings and
 * how Init sets up or keeps the boards. They also cover how cuts use up usable length, and which
 * cut directions, trims and counts a board accepts. The rest check the preview cut, the fallback
 * for the current board, renaming and the reset to a bare sheet. Each test builds its own model
 * from defaults_, so no state passes from one test to the next.
 */
#include "kerfpilot/pattern/patternmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/kerfpilot/pattern/patterntest.h"

namespace {

using PatternModelTest = PatternTest;

// Kerf comes from BladeThickness and SheetLength from DefaultBoardLength; a new model has no
// boards, CurrentBoard -1, Trim 5 and one sheet remaining.
TEST_F(PatternModelTest, NewModelTakesTheStartUpSettings) {
    defaults_.BladeThickness = 3.5f;
    defaults_.DefaultBoardLength = 2800.0f;
    PatternModel model(defaults_);
    EXPECT_EQ(model.Kerf, 3.5);
    EXPECT_EQ(model.SheetLength, 2800.0);
    EXPECT_EQ(model.CurrentBoard, -1);
    EXPECT_EQ(model.BoardCount, 0);
    EXPECT_EQ(model.Trim, 5.0);
    EXPECT_EQ(model.RemainingCount, 1);
}

TEST_F(PatternModelTest, InitFullMakesTheSheetAndShortFormKeepsTheBoards) {
    PatternModel model(defaults_);
    model.Trim = 12.0;
    // A full Init makes one board coded "000001" with the whole sheet usable, selects it and marks
    // the model modified, but leaves the Trim set before it.
    NewSheet(model);
    ASSERT_EQ(model.BoardCount, 1);
    const PatternBoard& sheet = model.Boards[0];
    EXPECT_EQ(sheet.Code, "000001");
    EXPECT_EQ(sheet.UsableLength, 2440.0);
    EXPECT_EQ(sheet.UsableWidth, 1420.0);
    EXPECT_EQ(model.CurrentBoard, 0);
    EXPECT_EQ(model.Trim, 12.0);
    EXPECT_EQ(model.Modified, 1);

    ASSERT_EQ(model.AddCutLines(500.0, LengthCut, 1), 1);
    // Zero length, width and kerf with a last argument of 0 keep the board and its cut, the sheet
    // length and the 4.8 kerf, while thickness, grain, material and remaining count take the new
    // values.
    model.Init(0, 0, 0, 25.0, 1, "OAK", 7, 0);
    EXPECT_EQ(model.Boards[0].CutCount, 1);
    EXPECT_EQ(model.SheetLength, 2440.0);
    EXPECT_EQ(model.Kerf, 4.8);
    EXPECT_EQ(model.Thickness, 25.0);
    EXPECT_EQ(model.KeepGrain, 1);
    EXPECT_EQ(model.Material, "OAK");
    EXPECT_EQ(model.RemainingCount, 7);
    // Planned follows the sheets left when they are raised above it, never back down: no label
    // counts a negative number of sheets as finished.
    EXPECT_EQ(model.PlannedCount, 7);
    model.Init(0, 0, 0, 25.0, 1, "OAK", 3, 0);
    EXPECT_EQ(model.PlannedCount, 7);
    EXPECT_EQ(model.RemainingCount, 3);
}

TEST_F(PatternModelTest, CutsTakeRoomFromTheUsableLength) {
    PatternModel model(defaults_);
    NewSheet(model);
    // Each of the two cuts takes its distance plus one kerf: 2440 - 2 * (1000 + 4.8) = 430.4 is
    // left, and the return is the board's number of cut entries.
    EXPECT_EQ(model.AddCutLines(1000.0, LengthCut, 2), 1);
    EXPECT_NEAR(model.Boards[0].UsableLength, 430.4, 1e-9);
    // A cut that uses up the whole remainder is accepted even though its kerf no longer fits.
    EXPECT_EQ(model.AddCutLines(430.4, LengthCut, 1), 2);
    EXPECT_EQ(model.Boards[0].UsableLength, 0.0);  // 430.4 - 435.2 is stored as 0

    PatternModel exact(defaults_);
    NewSheet(exact);
    // The same holds on a fresh sheet: a 2440 cut on a 2440 board passes the check and is added.
    EXPECT_EQ(exact.CanAddCutLines(2440.0, LengthCut, 1), 1);
    EXPECT_EQ(exact.AddCutLines(2440.0, LengthCut, 1), 1);
}

TEST_F(PatternModelTest, DirectionAndCountRulesOfAnOrdinaryBoard) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(100.0, LengthCut, 1);
    // Once a length cut is on the board, width cuts and width trims are refused, and so is a
    // length trim, which must come before any cut.
    EXPECT_EQ(model.CanAddCutLines(100.0, WidthCut, 1), 0);
    EXPECT_EQ(model.CanAddCutLines(100.0, WidthTrim, 1), 0);
    EXPECT_EQ(model.CanAddCutLines(10.0, LengthTrim, 1), 0);
    // Ten cuts of 100 take 10 * 104.8 = 1048 of the 2440, so the refusal that follows comes from
    // the entry count, not from the length.
    for (int i = 1; i < 10; ++i)
        model.AddCutLines(100.0, LengthCut, 1);
    EXPECT_EQ(model.CanAddCutLines(10.0, LengthCut, 1), 0);  // an 11th cut entry

    PatternModel trimmed(defaults_);
    NewSheet(trimmed);
    // A leading trim entry doesn't count against the ten cut entries the check allows.
    ASSERT_EQ(trimmed.CanAddCutLines(10.0, LengthTrim, 1), 1);
    trimmed.AddCutLines(10.0, LengthTrim, 1);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(trimmed.CanAddCutLines(50.0, LengthCut, 1), 1) << i;
        trimmed.AddCutLines(50.0, LengthCut, 1);
    }
    EXPECT_EQ(trimmed.CanAddCutLines(50.0, LengthCut, 1), 0);  // a 12th entry

    PatternModel unchecked(defaults_);
    NewSheet(unchecked);
    // Without the check, AddCutLines takes up to 22 entries and returns 0 for the 23rd; 22 * 14.8
    // = 325.6 still leaves room, so only the count stops it.
    for (int i = 1; i <= 22; ++i)
        ASSERT_EQ(unchecked.AddCutLines(10.0, LengthCut, 1), i);
    EXPECT_EQ(unchecked.AddCutLines(10.0, LengthCut, 1), 0);
}

TEST_F(PatternModelTest, TrimsComeFirst) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(100.0, LengthCut, 1);
    // A trim after a cut is refused and leaves the cut count at 1.
    EXPECT_EQ(model.AddCutLines(10.0, LengthTrim, 1), 0);
    EXPECT_EQ(model.Boards[0].CutCount, 1);

    PatternModel whole(defaults_);
    NewSheet(whole);
    // A trim may take the whole length; it is stored in LengthTrim and leaves no usable length.
    EXPECT_EQ(whole.AddCutLines(2440.0, LengthTrim, 1), 1);
    EXPECT_EQ(whole.Boards[0].UsableLength, 0.0);
    EXPECT_EQ(whole.Boards[0].LengthTrim, 2440.0);
}

TEST_F(PatternModelTest, CombinedBoardTakesOnlyItsFreeDirection) {
    PatternModel model(defaults_);
    NewSheet(model);
    PatternBoard& board = model.Boards[0];
    // With CombineKind 1 only width entries are accepted, and no more than one width trim.
    board.CombineKind = 1;
    EXPECT_EQ(model.CanAddCutLines(100.0, LengthCut, 1), 0);
    EXPECT_EQ(model.CanAddCutLines(10.0, LengthTrim, 1), 0);
    ASSERT_EQ(model.CanAddCutLines(10.0, WidthTrim, 1), 1);
    model.AddCutLines(10.0, WidthTrim, 1);
    EXPECT_EQ(model.CanAddCutLines(10.0, WidthTrim, 1), 0);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(model.CanAddCutLines(50.0, WidthCut, 1), 1) << i;
        model.AddCutLines(50.0, WidthCut, 1);
    }
    EXPECT_EQ(model.CanAddCutLines(50.0, WidthCut, 1), 0);
}

TEST_F(PatternModelTest, NonPositiveDistancesAndCountsAreRefused) {
    PatternModel model(defaults_);
    NewSheet(model);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double distance;
        int kind;
        int count;
    };
    // Zero, negative and NaN distances, counts of zero or below, and a count above kMaxRepeatCount
    // even with a tiny distance.
    const Case cases[] = {{0.0, LengthCut, 1},   {-5.0, WidthCut, 1},
                          {nan, LengthCut, 1},   {0.0, LengthTrim, 1},
                          {-1.0, WidthTrim, 1},  {100.0, LengthCut, 0},
                          {100.0, WidthCut, -3}, {1e-6, LengthCut, kMaxRepeatCount + 1}};
    // A valid preview is set first, so the loop can show that refused inputs leave it as it was.
    ASSERT_EQ(model.SetPreviewCut(100.0, LengthCut, 1), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(model.CanAddCutLines(c.distance, c.kind, c.count), 0)
            << c.distance << " " << c.kind << " " << c.count;
        EXPECT_EQ(model.SetPreviewCut(c.distance, c.kind, c.count), 0);
    }
    EXPECT_EQ(model.Boards[0].PreviewCut, (CutItem{LengthCut, 1, 100.0}));
}

TEST_F(PatternModelTest, PreviewCutIsClearedOnTheCurrentBoardOnly) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.SetPreviewCut(300.0, WidthCut, 2);
    // With no board selected, clearing does nothing.
    model.CurrentBoard = -1;
    model.ClearPreviewCut();
    EXPECT_EQ(model.Boards[0].PreviewCut.Kind, WidthCut);
    model.CurrentBoard = 0;
    model.ClearPreviewCut();
    EXPECT_EQ(model.Boards[0].PreviewCut.Kind, NoCut);
}

TEST_F(PatternModelTest, CurrentBoardFallsBackAndAnEmptyModelIsSafe) {
    PatternModel model(defaults_);
    EXPECT_EQ(model.GetCurrentBoard(), PatternBoard{});
    NewSheet(model);
    // An index past the last board falls back to the first board; with no boards a default board
    // comes back and cuts are refused.
    model.CurrentBoard = 5;
    EXPECT_EQ(model.GetCurrentBoard().Code, "000001");
    model.Clear();
    EXPECT_EQ(model.GetCurrentBoard(), PatternBoard{});
    EXPECT_EQ(model.CanAddCutLines(100.0, LengthCut, 1), 0);
    EXPECT_EQ(model.AddCutLines(100.0, LengthCut, 1), 0);
}

TEST_F(PatternModelTest, RenameKeeps31UnitsAndChangesNothingElse) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.Modified = 0;
    // Codes longer than 31 characters are cut to 31, and renaming doesn't set Modified; an index
    // outside the boards returns 0.
    EXPECT_EQ(model.RenameBoard(0, std::string(40, 'x')), 1);
    EXPECT_EQ(model.Boards[0].Code, std::string(31, 'x'));
    EXPECT_EQ(model.Modified, 0);
    EXPECT_EQ(model.RenameBoard(1, "X"), 0);
    EXPECT_EQ(model.RenameBoard(-1, "X"), 0);
}

// A bare sheet of the same size; the nesting's utilisation went with its boards.
TEST_F(PatternModelTest, ResetToSheetKeepsTheSheetSize) {
    PatternModel model(defaults_);
    NewSheet(model);
    model.AddCutLines(500.0, LengthCut, 2);
    model.SplitBoards();
    model.Layers.resize(2);
    model.PlannedCount = 9;
    model.Utilisation = 0.662f;
    // Ends as one uncut board of the full 2440 length, with PlannedCount 1 and no layers.
    model.ResetToSheet();
    EXPECT_EQ(model.Utilisation, 0.0f);
    EXPECT_EQ(model.BoardCount, 1);
    EXPECT_EQ(model.Boards[0].Length, 2440.0);
    EXPECT_EQ(model.Boards[0].CutCount, 0);
    EXPECT_EQ(model.PlannedCount, 1);
    EXPECT_TRUE(model.Layers.empty());
}

}  // namespace
