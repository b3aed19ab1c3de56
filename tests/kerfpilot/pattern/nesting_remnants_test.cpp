// After the walk: remnants, combined strips and repeated sheets.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kerfpilot/pattern/nestingjob.h"
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"

namespace {

PatternBoard Rect(int parent, double x, double y, double length, double width) {
    PatternBoard board = MakeFreshBoard(x, y, length, width);
    board.Parent = parent;
    return board;
}

class NestingRemnantsTest : public ::testing::Test {
protected:
    NestingRemnantsTest() { EXPECT_TRUE(job.Init(800, 600, 0, 0, 0)); }

    // The sheet cut along its length at `cut`, with one part in the piece.
    void CutSheetWithOnePart(double cut) {
        ASSERT_EQ(job.AddCutToRegion(0, cut, LengthCut, 1), 1);
        job.InsertPieces(0, cut, LengthCut, 1, "P");
    }

    NestingJob job;
};

TEST_F(NestingRemnantsTest, AnEmptySheetIsNamedAfterItsSize) {
    ASSERT_TRUE(job.Init(2440, 1420, 4.8, 20, 20));
    job.Boards[0].UsableLength = 100;
    job.CollectRemnants();
    ASSERT_EQ(job.Boards.size(), 1u);
    EXPECT_EQ(job.Boards[0].Code, "L2440.0_W1420.0");
    EXPECT_EQ(job.Boards[0].UsableLength, 2440.0);
}

TEST_F(NestingRemnantsTest, TheFreePartOfACutRegionBecomesARemnant) {
    CutSheetWithOnePart(799.95);
    job.CollectRemnants();
    ASSERT_EQ(job.Boards.size(), 3u);
    const PatternBoard& remnant = job.Boards[1];
    EXPECT_EQ(remnant.Parent, 0);
    EXPECT_NEAR(remnant.X, 799.95, 1e-9);
    EXPECT_NEAR(remnant.Length, 0.05, 1e-9);
    EXPECT_EQ(remnant.Width, 600.0);
    EXPECT_EQ(remnant.Code.substr(0, 2), "$L");
    EXPECT_EQ(job.Boards[0].ChildCount, 1);  // a remnant is not counted
    EXPECT_EQ(job.Boards[2].Parent, 0);
    EXPECT_EQ(job.Boards[2].Code, "L800.0_W600.0");
    EXPECT_EQ(job.BoardCount, 3);
}

TEST_F(NestingRemnantsTest, ARegionUsedUpExactlyLeavesNoRemnant) {
    CutSheetWithOnePart(800);
    job.CollectRemnants();
    ASSERT_EQ(job.Boards.size(), 2u);
    EXPECT_EQ(job.Boards[1].Code, "L800.0_W600.0");
}

// Strips side by side across the width of a 800 x 2000 sheet, each with its own part, listed
// from the far end of the width down as the nesting inserts them.
class NestingCombineTest : public ::testing::Test {
protected:
    NestingCombineTest() { EXPECT_TRUE(job.Init(800, 2000, 4.8, 20, 20)); }

    void AddStrips(double width, int count, double firstY = 0.0, double cut = 200.0) {
        std::vector<double> ys;
        for (int i = 0; i < count; ++i)
            ys.insert(ys.begin(), firstY + i * (width + job.Kerf));
        for (double y : ys) {
            PatternBoard strip = Rect(0, 0, y, 800, width);
            strip.Cuts[0] = {LengthTrim, 1, 20};
            strip.Cuts[1] = {LengthCut, 1, cut};
            strip.CutCount = 2;
            strip.UsableLength = 800 - 20 - cut - job.Kerf;
            strip.ChildCount = 1;
            job.Boards.push_back(strip);
            job.Boards.push_back(Rect(static_cast<int>(job.Boards.size()) - 1, 20, y, cut, width));
            ++job.Boards[0].ChildCount;
        }
        job.BoardCount = static_cast<std::int32_t>(job.Boards.size());
    }

    std::vector<int> CombinedSizes() const {
        std::vector<int> sizes;
        for (const PatternBoard& board : job.Boards) {
            if (board.CombineKind != 0)
                sizes.push_back(board.ChildCount);
        }
        return sizes;
    }

    NestingJob job;
};

TEST_F(NestingCombineTest, StripsCombineUntilTheNextThresholdIsMissed) {
    const struct {
        double width;
        int strips;
        std::vector<int> groups;  // members of each combined board
    } cases[] = {
        {300, 3, {2}},     // 600 passes 485; a third would start above 485
        {100, 4, {3}},     // 200 >= 161, 300 >= 269, 400 < 485
        {60, 3, {}},       // 120 < 161
        {52.9, 4, {}},     // too narrow to start a group
        {1501, 1, {}},     // too wide to start a group
        {400, 5, {2, 2}},  // the first member of a group cannot start another
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        job.Reset();
        AddStrips(c.width, c.strips);
        EXPECT_EQ(job.CombineStrips(), 0);
        EXPECT_EQ(CombinedSizes(), c.groups);
        EXPECT_EQ(job.BoardCount, static_cast<std::int32_t>(job.Boards.size()));
    }
}

TEST_F(NestingCombineTest, TheCombinedBoardTakesOverTheMembersParts) {
    AddStrips(300, 3);
    job.CombineStrips();
    ASSERT_EQ(job.Boards.size(), 8u);
    const PatternBoard& combined = job.Boards[1];
    EXPECT_EQ(combined.CombineKind, 2);
    EXPECT_EQ(combined.Code, "");
    EXPECT_EQ(combined.Parent, 0);
    EXPECT_NEAR(combined.Y, 304.8, 1e-9);
    EXPECT_NEAR(combined.Width, 604.8, 1e-9);
    EXPECT_EQ(combined.Length, 800.0);
    EXPECT_EQ(combined.WidthTrim, 0.0);
    ASSERT_EQ(combined.CutCount, 3);
    EXPECT_EQ(combined.Cuts[2].Kind, WidthCut);
    EXPECT_EQ(combined.Cuts[2].Distance, 300.0);
    EXPECT_NEAR(combined.UsableWidth, 300.0, 1e-9);

    // Members keep their place and lose their entries; their parts hang under the combined board.
    EXPECT_EQ(job.Boards[2].CutCount, 0);
    EXPECT_EQ(job.Boards[4].CutCount, 0);
    EXPECT_EQ(job.Boards[3].Parent, 1);
    EXPECT_EQ(job.Boards[5].Parent, 1);
    EXPECT_EQ(job.Boards[6].CutCount, 2);
    EXPECT_EQ(job.Boards[7].Parent, 6);
}

TEST_F(NestingCombineTest, OnlyNeighboursWithTheSameCutsCombine) {
    AddStrips(300, 2, 0.0, 250.0);
    AddStrips(300, 2, 609.6);  // one kerf beyond, but other cuts
    job.CombineStrips();
    EXPECT_EQ(CombinedSizes(), (std::vector<int>{2, 2}));

    job.Reset();
    AddStrips(300, 1, 305.0);  // 0.2 mm more than a kerf apart
    AddStrips(300, 1, 0.0);
    job.CombineStrips();
    EXPECT_EQ(CombinedSizes(), std::vector<int>{});

    job.Reset();
    AddStrips(300, 2);
    job.Boards[3].Parent = 2;  // another parent
    job.CombineStrips();
    EXPECT_EQ(CombinedSizes(), std::vector<int>{});
}

class NestingRepeatTest : public ::testing::Test {
protected:
    NestingRepeatTest() { StartLayout(); }

    void StartLayout() {
        job.Reset();
        job.Boards[0].ChildCount = 1;  // the sheet holds the parts
        job.ClearPending();
    }
    void AddPending(double length, double width, int quantity) {
        job.AddRemnant(MakePendingBoard(length, width, quantity), true);
    }
    void AddPart(const std::string& code) {
        PatternBoard part = Rect(0, 0, 0, 1, 1);
        part.Code = code;
        job.Boards.push_back(part);
    }
    NestingJob job;
};

TEST_F(NestingRepeatTest, TakesAsManySheetsAsEveryBoardAllows) {
    AddPending(600, 400, 7);
    AddPending(300, 200, 2);
    AddPart("L600.0_W400.0");
    AddPart("L300.0_W200.0");
    AddPart("L600.0_W400.0");
    AddPart("$L10.0_W10.0");
    job.CountRepeats(RunKind::Eopt);
    EXPECT_EQ(job.RepeatCount, 3);
    ASSERT_EQ(job.GetPendingCount(), 1);
    EXPECT_EQ(job.Pending[0].Quantity, 3);
}

TEST_F(NestingRepeatTest, TurnedPartsMatchOnlyAfterOpt) {
    for (RunKind kind : {RunKind::Eopt, RunKind::Opt}) {
        StartLayout();
        AddPending(600, 400, 4);
        AddPart("L400.0_W600.0");
        AddPart("L400.0_W600.0");
        job.CountRepeats(kind);
        EXPECT_EQ(job.RepeatCount, kind == RunKind::Opt ? 3 : 1);
        EXPECT_EQ(job.GetPendingCount(), kind == RunKind::Opt ? 0 : 1);
    }
}

// The turned name is made once per board; a board copied out of the list and given other sizes
// is named after its new sizes when it comes back.
TEST_F(NestingRepeatTest, ABoardResizedOutsideTheListIsNamedAfterItsNewSize) {
    AddPending(600, 400, 4);
    AddPart("L999.0_W999.0");  // matches nothing, but the turned names are made
    job.CountRepeats(RunKind::Opt);
    PendingBoard resized = job.Pending[0];
    ASSERT_EQ(resized.TurnedSizeName, "L400.0_W600.0");
    resized.Length = 700;
    StartLayout();
    job.AddPending(resized);
    AddPart("L400.0_W700.0");
    job.CountRepeats(RunKind::Opt);
    EXPECT_EQ(job.RepeatCount, 5);  // this sheet and four more
}

TEST_F(NestingRepeatTest, APartOfNoPendingBoardCountsNothing) {
    AddPending(600, 400, 4);
    AddPart("L600.0_W400.0");
    AddPart("000001");
    job.CountRepeats(RunKind::Opt);
    EXPECT_EQ(job.RepeatCount, 1);
    EXPECT_EQ(job.Pending[0].Quantity, 4);
}

TEST_F(NestingRepeatTest, HugeQuantitiesCountWithoutOverflow) {
    AddPending(600, 400, std::numeric_limits<std::int32_t>::max());
    AddPart("L600.0_W400.0");
    job.CountRepeats(RunKind::Eopt);
    EXPECT_EQ(job.RepeatCount, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(job.GetPendingCount(), 0);
}

}  // namespace
