// Placing one row of a pending board into a region: counts, the order of the two cuts, the
// three region states, straight rows, and placements that cannot be cut.

#include <gtest/gtest.h>

#include <string>

#include "kerfpilot/pattern/nestingjob.h"
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"

namespace {

class NestingPlaceTest : public ::testing::Test {
protected:
    NestingPlaceTest() { EXPECT_TRUE(job.Init(800, 600, 4.8, 20, 20)); }

    void AddPending(double length, double width, int quantity) {
        job.AddPending(MakePendingBoard(length, width, quantity, "P"));
    }

    void ExpectCut(int board, int entry, int kind, int count, double distance) {
        SCOPED_TRACE("board " + std::to_string(board) + " entry " + std::to_string(entry));
        ASSERT_LT(entry, job.Boards[board].CutCount);
        const CutItem& cut = job.Boards[board].Cuts[entry];
        EXPECT_EQ(cut.Kind, kind);
        EXPECT_EQ(cut.Count, count);
        EXPECT_NEAR(cut.Distance, distance, 1e-9);
    }

    void ExpectRect(int board, double x, double y, double length, double width) {
        SCOPED_TRACE("board " + std::to_string(board));
        const PatternBoard& b = job.Boards[board];
        EXPECT_NEAR(b.X, x, 1e-9);
        EXPECT_NEAR(b.Y, y, 1e-9);
        EXPECT_NEAR(b.Length, length, 1e-9);
        EXPECT_NEAR(b.Width, width, 1e-9);
    }

    void ExpectSound() {
        EXPECT_EQ(job.BoardCount, static_cast<std::int32_t>(job.Boards.size()));
        EXPECT_EQ(CheckNestedSheet(job.Boards, job.Kerf), std::vector<std::string>{});
    }

    NestingJob job;
};

TEST_F(NestingPlaceTest, ADeepRowGoesDepthFirst) {
    AddPending(250, 180, 5);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 0), 1);

    ExpectCut(0, 0, LengthTrim, 1, 20);
    ExpectCut(0, 1, LengthCut, 1, 250);
    EXPECT_NEAR(job.Boards[0].UsableLength, 525.2, 1e-9);
    EXPECT_EQ(job.Boards[0].ChildCount, 1);
    ExpectRect(1, 20, 0, 250, 600);
    ExpectCut(1, 0, WidthTrim, 1, 20);
    ExpectCut(1, 1, WidthCut, 3, 180);
    EXPECT_NEAR(job.Boards[1].UsableWidth, 25.6, 1e-9);
    ASSERT_EQ(job.Boards.size(), 5u);
    ExpectRect(4, 20, 20, 250, 180);
    ExpectRect(3, 20, 204.8, 250, 180);
    ExpectRect(2, 20, 389.6, 250, 180);
    EXPECT_EQ(job.Boards[2].Code, "P");
    EXPECT_EQ(job.Pending[0].Quantity, 2);
    EXPECT_FLOAT_EQ(job.UsedArea, 3 * 250 * 180);
    ExpectSound();
}

TEST_F(NestingPlaceTest, AShallowRowGoesRowFirstWithARowStrip) {
    AddPending(700, 120, 2);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 0), 1);

    ExpectCut(0, 0, WidthTrim, 1, 20);
    ExpectCut(0, 1, WidthCut, 1, 264.8);
    EXPECT_NEAR(job.Boards[0].UsableWidth, 310.4, 1e-9);
    ExpectRect(1, 0, 20, 800, 264.8);  // block strip
    ExpectCut(1, 0, LengthTrim, 1, 20);
    ExpectCut(1, 1, LengthCut, 1, 700);
    EXPECT_NEAR(job.Boards[1].UsableLength, 75.2, 1e-9);
    ExpectRect(2, 20, 20, 700, 264.8);  // row strip
    ExpectCut(2, 0, WidthTrim, 1, 20);
    ExpectCut(2, 1, WidthCut, 2, 120);
    EXPECT_EQ(job.Boards[2].UsableWidth, 0.0);
    ASSERT_EQ(job.Boards.size(), 5u);
    ExpectRect(4, 20, 40, 700, 120);
    ExpectRect(3, 20, 164.8, 700, 120);
    EXPECT_TRUE(job.Pending.empty());
    ExpectSound();
}

TEST_F(NestingPlaceTest, ASingleRowFirstPartFillsItsBlockStrip) {
    AddPending(700, 120, 1);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 0), 1);
    ExpectCut(0, 1, WidthCut, 1, 120);  // E = s, no trim inside
    ASSERT_EQ(job.Boards.size(), 3u);
    ExpectRect(2, 20, 20, 700, 120);
    EXPECT_EQ(job.Boards[2].Parent, 1);
    ExpectSound();
}

TEST_F(NestingPlaceTest, EqualAreasCutTheLengthFirst) {
    // On a square region with a square board both orders leave the same area.
    ASSERT_TRUE(job.Init(600, 600, 4.8, 20, 20));
    for (int code : {0, 1, 2, 3}) {
        SCOPED_TRACE(code);
        job.Reset();
        job.ClearPending();
        AddPending(200, 200, 1);
        ASSERT_EQ(job.PlaceAndSplit(0, 0, code), 1);
        ExpectCut(0, 0, LengthTrim, 1, 20);
        ExpectCut(0, 1, LengthCut, 1, 200);
        ExpectSound();
    }
}

TEST_F(NestingPlaceTest, ARowAcrossARegionCutTheOtherWayGoesIntoARestBoard) {
    job.AddCutToRegion(0, 300, LengthCut, 1);  // usable length 495.2
    AddPending(400, 100, 1);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 0), 2);

    EXPECT_EQ(job.Boards[0].UsableLength, 0.0);
    EXPECT_EQ(job.Boards[0].CutCount, 1);
    EXPECT_EQ(job.Boards[0].ChildCount, 1);
    ExpectRect(1, 304.8, 0, 495.2, 600);  // rest board
    ExpectCut(1, 0, WidthTrim, 1, 20);
    ExpectCut(1, 1, WidthCut, 1, 100);
    ExpectRect(2, 304.8, 20, 495.2, 100);  // block strip
    ExpectRect(3, 324.8, 20, 400, 100);
    ExpectSound();
}

TEST_F(NestingPlaceTest, StraightRowsCutTheRegionItself) {
    job.AddCutToRegion(0, 235.2, LengthCut, 1);  // usable length 560
    AddPending(180, 600, 5);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 6), 0);
    ExpectCut(0, 1, LengthCut, 3, 180);
    ASSERT_EQ(job.Boards.size(), 4u);
    ExpectRect(3, 240, 0, 180, 600);
    EXPECT_EQ(job.Pending[0].Quantity, 2);
    ExpectSound();
}

TEST_F(NestingPlaceTest, NarrowRowsLeaveLessThanTheMinimumRegion) {
    // s = 30 in U = 150: codes 0..3 count against 110 with the trim, codes 4..7 reach it.
    // A side a little below the minimum never counts more than fits: s = 38 in U = 100 (with
    // the trim) or U = 80 (straight) takes one part, not two.
    const struct {
        double extent;
        double side;
        int code;
        int count;
    } cases[] = {{150, 30, 0, 3}, {150, 30, 4, 4}, {100, 38, 0, 1}, {80, 38, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.extent) + " " + std::to_string(c.code));
        ASSERT_TRUE(job.Init(800, c.extent, 4.8, 20, 20));
        job.ClearPending();
        AddPending(50, c.side, 10);
        ASSERT_NE(job.PlaceAndSplit(0, 0, c.code), -1);
        EXPECT_EQ(10 - job.Pending[0].Quantity, c.count);
        ExpectSound();
    }
}

TEST_F(NestingPlaceTest, PartsFinerThanATenthDoNotAddUpPastTheBoard) {
    // Ten parts of 40.09 are 400 in whole tenths each, but 400.9 together; three parts of 54.23
    // with their kerfs take 162.79, the same tenth as a room of 162.71 but longer.
    const struct {
        double sheetLength, kerf, partLength;
        int placed;
    } cases[] = {{400, 0, 40.09, 9}, {162.71, 0.05, 54.23, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partLength);
        ASSERT_TRUE(job.Init(c.sheetLength, 100, c.kerf, 0, 0));
        job.ClearPending();
        AddPending(c.partLength, 100, 20);
        EXPECT_EQ(job.PlaceAndSplit(0, 0, 6), 0);
        EXPECT_EQ(20 - job.Pending[0].Quantity, c.placed);
        ExpectSound();
    }
}

TEST_F(NestingPlaceTest, ARowCutFirstAllowsForItsSecondTrim) {
    // Four rows of 140 fit 600 with one trim (594.4) but not with the region's trim as well.
    AddPending(770, 140, 4);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 0), 1);
    EXPECT_EQ(job.Pending[0].Quantity, 1);
    ExpectCut(0, 1, WidthCut, 1, 3 * 140 + 20 + 2 * 4.8);
    ExpectSound();
}

TEST_F(NestingPlaceTest, APlacementThatCannotBeCutChangesNothing) {
    AddPending(900, 100, 3);  // deeper than the sheet is long
    const std::vector<PatternBoard> before = job.Boards;
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 0), -1);
    EXPECT_EQ(job.Boards, before);
    EXPECT_EQ(job.BoardCount, 1);
    EXPECT_EQ(job.Pending[0].Quantity, 3);
    EXPECT_EQ(job.UsedArea, 0.0f);
}

TEST_F(NestingPlaceTest, NothingFitsNothingChanges) {
    AddPending(700, 700, 1);
    for (int code : {0, 1, 4}) {
        const std::vector<PatternBoard> before = job.Boards;
        EXPECT_EQ(job.PlaceAndSplit(0, 0, code), -1) << code;
        EXPECT_EQ(job.Boards, before);
        EXPECT_EQ(job.Pending[0].Quantity, 1);
    }
}

TEST_F(NestingPlaceTest, BadArgumentsChangeNothing) {
    AddPending(200, 100, 1);
    job.Boards.push_back(job.Boards[0]);  // a second region, so that codes out of range show it
    job.Boards[1].Parent = 0;
    EXPECT_EQ(job.PlaceAndSplit(0, 1, 8), 1);
    EXPECT_EQ(job.PlaceAndSplit(0, 1, -1), 1);
    job.Boards.pop_back();
    EXPECT_EQ(job.PlaceAndSplit(0, 1, 0), 0);
    EXPECT_EQ(job.PlaceAndSplit(1, 0, 0), 0);
    EXPECT_EQ(job.PlaceAndSplit(-1, 0, 0), 0);
    EXPECT_EQ(job.Boards.size(), 1u);
    EXPECT_EQ(job.Boards[0].CutCount, 0);
    EXPECT_EQ(job.Pending[0].Quantity, 1);
}

TEST_F(NestingPlaceTest, ZeroKerfAndAHugeQuantityPlaceWhatFits) {
    ASSERT_TRUE(job.Init(800, 600, 0, 0, 0));
    AddPending(100, 50, 2'000'000'000);
    EXPECT_EQ(job.PlaceAndSplit(0, 0, 2), 1);
    EXPECT_EQ(job.Pending[0].Quantity, 2'000'000'000 - 8);
    EXPECT_EQ(job.Boards.size(), 10u);
    ExpectSound();
}

}  // namespace
