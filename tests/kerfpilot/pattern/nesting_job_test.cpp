// The nesting job's data: the grid, the pending list, the fit tests and the board primitives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kerfpilot/pattern/nestingjob.h"
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"

namespace {

// Collects the pending names in list order, so one comparison checks both the entries and their
// order.
std::vector<std::string> Names(const NestingJob& job) {
    std::vector<std::string> names;
    for (const PendingBoard& entry : job.Pending)
        names.push_back(entry.Name);
    return names;
}

// Builds a job whose sheet has the given size and kerf and the same trim on both axes. A refused
// Init is reported through EXPECT_TRUE, so the calling test goes on with that job instead of
// stopping.
NestingJob SheetJob(double length, double width, double kerf, double trim) {
    NestingJob job;
    EXPECT_TRUE(job.Init(length, width, kerf, trim, trim));
    return job;
}

TEST(NestingGridTest, TruncatesToWholeTenthsWithoutCap) {
    const struct {
        double mm;
        std::int64_t tenths;
    } cases[] = {
        {600.0, 6000},     {599.99, 5999}, {0.05, 0},      {3276.8, 32768}, {32768.0, 327680},
        {40000.0, 400000}, {-1.0, -9},     {-12.34, -123}, {-0.05, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NestingJob::ToGrid(c.mm), c.tenths) << c.mm;
}

// Fits compares on the grid but never lets a size exceed its room. 600.0 fits in 600.09 because
// both are 6000 tenths. 600.09 in 600.0 shares the tenth 6000, yet fails because it is longer.
// 162.79 in 162.71 fails the same way at 1627 tenths. 3 × 180 + 2 × 4.8 = 549.6 fills its room
// exactly.
TEST(NestingGridTest, ASizeFitsOnTheGridButNeverPastTheRoom) {
    const struct {
        double size;
        double room;
        bool fits;
    } cases[] = {
        {3 * 180 + 2 * 4.8, 549.6, true}, {599.99, 600.0, true},  {600.0, 600.09, true},
        {600.09, 600.0, false},           {600.1, 600.09, false}, {162.79, 162.71, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NestingJob::Fits(c.size, c.room), c.fits) << c.size << " in " << c.room;
}

// The fifth Init argument becomes Trim (20) and the fourth becomes SecondTrim (15). SheetArea is
// 800 × 600 = 480000. A board added before Init is still pending afterwards. Every refused Init
// below leaves the earlier sheet untouched, so SheetLength stays 800 and Kerf stays 0.
TEST(NestingJobTest, InitSetsTheSheetAndRefusesNegativeKerfOrTrim) {
    NestingJob job;
    job.AddPending(MakePendingBoard(600, 400, 1));
    ASSERT_TRUE(job.Init(800, 600, 0.0, 15, 20));
    EXPECT_EQ(job.SheetArea, 480000.0);
    EXPECT_EQ(job.Trim, 20.0);
    EXPECT_EQ(job.SecondTrim, 15.0);
    ASSERT_EQ(job.Boards.size(), 1u);
    EXPECT_EQ(job.Boards[0].Code, "");
    EXPECT_EQ(job.Boards[0].Parent, -1);
    EXPECT_EQ(job.Boards[0].UsableLength, 800.0);
    EXPECT_EQ(job.GetPendingCount(), 1);

    EXPECT_FALSE(job.Init(2440, 1220, -0.1, 20, 20));
    EXPECT_FALSE(job.Init(2440, 1220, 4.8, 20, -1));
    EXPECT_FALSE(job.Init(2440, 1220, 4.8, -1, 20));
    EXPECT_FALSE(job.Init(2440, 1220, std::nan(""), 20, 20));
    EXPECT_EQ(job.SheetLength, 800.0);
    EXPECT_EQ(job.Kerf, 0.0);
}

// AddPending returns 1 when it makes a new entry and 0 when it changes an existing one. A quantity
// of -2 against "000001" removes that entry and frees its number. The blank name "  " then takes
// 000001 again. The next unnamed board gets 000004, since 1, 2 and 3 are in use.
TEST(NestingPendingTest, UnnamedBoardsGetTheNextFreeNumber) {
    NestingJob job;
    EXPECT_EQ(job.AddPending(MakePendingBoard(600, 400, 2)), 1);
    EXPECT_EQ(job.AddPending(MakePendingBoard(600, 400, 2)), 1);
    EXPECT_EQ(Names(job), (std::vector<std::string>{"000001", "000002"}));

    EXPECT_EQ(job.AddPending(MakePendingBoard(600, 400, -2, "000001")), 0);
    EXPECT_EQ(Names(job), (std::vector<std::string>{"000002"}));

    job.AddPending(MakePendingBoard(600, 400, 1, "000003"));
    job.AddPending(MakePendingBoard(600, 400, 1, "  "));
    EXPECT_EQ(Names(job), (std::vector<std::string>{"000002", "000003", "000001"}));
    job.AddPending(MakePendingBoard(600, 400, 1));
    EXPECT_EQ(job.Pending.back().Name, "000004");
}

TEST(NestingPendingTest, MergesTheSameNameAndSize) {
    NestingJob job;
    job.AddPending(MakePendingBoard(600, 400, 2, " door "));
    EXPECT_EQ(job.Pending[0].Name, "DOOR");
    EXPECT_EQ(job.AddPending(MakePendingBoard(600.005, 399.995, 3, "Door")), 0);
    ASSERT_EQ(job.GetPendingCount(), 1);
    EXPECT_EQ(job.Pending[0].Quantity, 5);

    EXPECT_EQ(job.AddPending(MakePendingBoard(600.02, 400, 1, "DOOR")), 1);  // another size
    EXPECT_EQ(job.AddPending(MakePendingBoard(600, 400, 1, "SIDE")), 1);     // another name
    EXPECT_EQ(job.GetPendingCount(), 3);
}

// Areas: D is 350000, A and B are 60000 each, C is 10000. B arrives after A with the same area, so
// it stays behind A.
TEST(NestingPendingTest, KeepsFallingAreaAndArrivalOrder) {
    NestingJob job;
    job.AddPending(MakePendingBoard(300, 200, 1, "A"));
    job.AddPending(MakePendingBoard(600, 100, 1, "B"));  // the same area: after A
    job.AddPending(MakePendingBoard(100, 100, 1, "C"));
    job.AddPending(MakePendingBoard(700, 500, 1, "D"));  // larger than all
    EXPECT_EQ(Names(job), (std::vector<std::string>{"D", "A", "B", "C"}));
}

// 2 × 2,000,000,000 overflows int32, and the sum is held at its maximum instead of wrapping.
TEST(NestingPendingTest, QuantitySumsSaturate) {
    NestingJob job;
    job.AddPending(MakePendingBoard(600, 400, 2'000'000'000, "A"));
    job.AddPending(MakePendingBoard(600, 400, 2'000'000'000, "A"));
    EXPECT_EQ(job.Pending[0].Quantity, std::numeric_limits<std::int32_t>::max());
}

TEST(NestingPendingTest, LongNamesKeepThirtyOneUnits) {
    const PendingBoard board = MakePendingBoard(1, 1, 1, std::string(40, 'x'));
    EXPECT_EQ(board.Name, std::string(31, 'x'));
}

// A remnant is named from its size and the given name is ignored. Without keepGrain, 400 × 600
// counts as the 600 × 400 entry turned, so the quantity becomes 5. With keepGrain it gets an entry
// of its own.
TEST(NestingRemnantTest, MergesBySizeAndTurnedUnlessGrainIsKept) {
    NestingJob job;
    job.AddRemnant(MakePendingBoard(600, 400, 2, "ignored"), false);
    EXPECT_EQ(job.Pending[0].Name, "L600.0_W400.0");

    job.AddRemnant(MakePendingBoard(400, 600, 3), false);
    ASSERT_EQ(job.GetPendingCount(), 1);
    EXPECT_EQ(job.Pending[0].Quantity, 5);

    job.AddRemnant(MakePendingBoard(400, 600, 1), true);
    EXPECT_EQ(Names(job), (std::vector<std::string>{"L600.0_W400.0", "L400.0_W600.0"}));
}

// Many boards at once give the pending list that one board after another gives, near sizes
// within 0.01 mm, equal areas and turned boards included, and name the entry each went into.
TEST(NestingRemnantTest, AllAtOnceAsOneAfterAnother) {
    std::vector<PendingBoard> boards;
    // A fixed seed and a linear congruential step make the 3000 boards the same on every run; the
    // low 8 bits are dropped before the modulo. next(4) × 0.006 adds 0, 0.006, 0.012 or 0.018 mm,
    // so some near sizes fall within 0.01 of each other and some do not.
    std::uint32_t state = 7;
    const auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 3000; ++i) {
        const double length = 300 + next(20) * 10 + next(4) * 0.006;
        const double width = 200 + next(20) * 10 + next(4) * 0.006;
        boards.push_back(next(2) ? MakePendingBoard(length, width, 1 + next(5))
                                 : MakePendingBoard(width, length, 1 + next(5)));
    }
    for (const bool keepGrain : {false, true}) {
        NestingJob oneByOne;
        oneByOne.AddRemnant(MakePendingBoard(500, 400, 1), keepGrain);
        // The copy is taken after one remnant is in, so both jobs start from the same non-empty
        // list.
        NestingJob atOnce = oneByOne;
        for (const PendingBoard& board : boards)
            oneByOne.AddRemnant(board, keepGrain);
        // taken[i] is the index in Pending of the entry that board i went into; it is checked
        // after the lists are compared.
        const std::vector<int> taken = atOnce.AddRemnants(boards, keepGrain);
        ASSERT_EQ(atOnce.GetPendingCount(), oneByOne.GetPendingCount()) << keepGrain;
        for (int i = 0; i < oneByOne.GetPendingCount(); ++i) {
            EXPECT_EQ(atOnce.Pending[i].Name, oneByOne.Pending[i].Name) << i;
            EXPECT_EQ(atOnce.Pending[i].Length, oneByOne.Pending[i].Length) << i;
            EXPECT_EQ(atOnce.Pending[i].Width, oneByOne.Pending[i].Width) << i;
            EXPECT_EQ(atOnce.Pending[i].Quantity, oneByOne.Pending[i].Quantity) << i;
        }
        ASSERT_EQ(taken.size(), boards.size());
        for (std::size_t i = 0; i < boards.size(); ++i) {
            const PendingBoard& entry = atOnce.Pending.at(taken[i]);
            EXPECT_TRUE(SamePendingSize(boards[i].Length, boards[i].Width, entry) ||
                        (!keepGrain && SamePendingSize(boards[i].Width, boards[i].Length, entry)))
                << i;
        }
    }
}

// The room is the sheet less the trim of 20 on each axis, 2420 × 1400. CheckFitsSheet returns 0
// for a board that fits and 1 otherwise. 2420.09 shares the tenth 24200 but is longer than the
// room. A zero quantity, a 0.05 length (0 tenths) and a negative length are all refused.
TEST(NestingFitTest, MeasuresAgainstTheSheetLessTheTrimOnTheGrid) {
    const NestingJob job = SheetJob(2440, 1420, 4.8, 20);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(2420, 1400, 1)), 0);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(2420.1, 1400, 1)), 1);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(2420.09, 1400, 1)), 1);  // longer than the room
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(1400, 2420, 1)), 1);     // never turned
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(600, 400, 0)), 1);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(0.05, 400, 1)), 1);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(-600, 400, 1)), 1);

    // With false as the second argument a board may be turned, so 1400 × 2420 fits. With true it
    // may not.
    EXPECT_EQ(job.CheckFitsSheetRotated(MakePendingBoard(1400, 2420, 1), false), 0);
    EXPECT_EQ(job.CheckFitsSheetRotated(MakePendingBoard(1400, 2420, 1), true), 1);
    EXPECT_EQ(job.CheckFitsSheetRotated(MakePendingBoard(1400, 2420.1, 1), false), 1);
}

// These lengths lie far past the room in tenths; 1e300 tenths is also beyond any 64-bit integer.
TEST(NestingFitTest, ABoardFarLargerThanTheSheetNeverFits) {
    const NestingJob job = SheetJob(3300, 2000, 4.8, 20);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(40000, 500, 1)), 1);
    EXPECT_EQ(job.CheckFitsSheetRotated(MakePendingBoard(500, 40000, 1), false), 1);
    EXPECT_EQ(job.CheckFitsSheet(MakePendingBoard(1e300, 500, 1)), 1);
}

// The fixture sheet is 800 × 600 with a 4.8 kerf and trims of 20. Sheet() looks board 0 up again
// on each call, so its reference stays usable after Boards grows.
class NestingCutTest : public ::testing::Test {
protected:
    NestingJob job = SheetJob(800, 600, 4.8, 20);
    PatternBoard& Sheet() { return job.Boards[0]; }
};

TEST_F(NestingCutTest, ACutThatUsesTheFreePartExactlyLeavesZero) {
    // 2 x 397.6 + 4.8 = 800 in tenths: no kerf after the last piece.
    EXPECT_EQ(job.AddCutToRegion(0, 397.6, LengthCut, 2), 1);
    EXPECT_EQ(Sheet().UsableLength, 0.0);
    EXPECT_EQ(job.AddCutToRegion(0, 600.0, WidthCut, 1), 2);  // the other axis is still free
    EXPECT_EQ(Sheet().UsableWidth, 0.0);

    // 3 x 263.4 + 2 x 4.8 = 799.8 fits, but the last kerf runs past the end: nothing is left.
    NestingJob overrun = SheetJob(800, 600, 4.8, 20);
    // 3 × 264 + 2 × 4.8 = 801.6 is more than 800, so the cut is refused.
    EXPECT_EQ(overrun.AddCutToRegion(0, 264.0, LengthCut, 3), 0);
    EXPECT_EQ(overrun.AddCutToRegion(0, 263.4, LengthCut, 3), 1);
    EXPECT_EQ(overrun.Boards[0].UsableLength, 0.0);
}

TEST_F(NestingCutTest, TrimsComeFirstAndOnlyOnce) {
    // A trim is taken only as a board's first entry on that axis; it reduces UsableLength from 800
    // to 780 and is recorded in LengthTrim.
    EXPECT_EQ(job.AddCutToRegion(0, 20, LengthTrim, 1), 1);
    EXPECT_EQ(Sheet().UsableLength, 780.0);
    EXPECT_EQ(Sheet().LengthTrim, 20.0);
    EXPECT_EQ(job.AddCutToRegion(0, 20, LengthTrim, 1), 0);

    NestingJob cutFirst = SheetJob(800, 600, 4.8, 20);
    cutFirst.AddCutToRegion(0, 100, LengthCut, 1);
    EXPECT_EQ(cutFirst.AddCutToRegion(0, 20, LengthTrim, 1), 0);
    // A width trim after a length cut is still accepted and becomes entry 2.
    EXPECT_EQ(cutFirst.AddCutToRegion(0, 20, WidthTrim, 1), 2);
}

TEST_F(NestingCutTest, EqualCutsMergeIntoOneEntry) {
    job.AddCutToRegion(0, 100, LengthCut, 1);
    // An equal size merges into the existing entry and raises its Count instead of adding an
    // entry.
    EXPECT_EQ(job.AddCutToRegion(0, 100, LengthCut, 1), 1);
    EXPECT_EQ(Sheet().Cuts[0].Count, 2);
    // The same tenth is not the same size: those pieces keep an entry of their own.
    EXPECT_EQ(job.AddCutToRegion(0, 100.05, LengthCut, 1), 2);
    EXPECT_EQ(job.AddCutToRegion(0, 50, LengthCut, 2), 3);
    // Refused here: a count of 0, board 1 (only the sheet exists), and kind 7, which is no known
    // cut kind.
    EXPECT_EQ(job.AddCutToRegion(0, 0, LengthCut, 0), 0);
    EXPECT_EQ(job.AddCutToRegion(1, 50, LengthCut, 1), 0);
    EXPECT_EQ(job.AddCutToRegion(0, 50, 7, 1), 0);
}

TEST_F(NestingCutTest, TheTwentySecondEntryIsTheLast) {
    // The sizes alternate 11 and 10. Each call still adds an entry, so a size merges only with the
    // last entry, not with any earlier equal one.
    for (int i = 0; i < kMaxCutEntries; ++i)
        ASSERT_EQ(job.AddCutToRegion(0, i % 2 ? 10.0 : 11.0, LengthCut, 1), i + 1);
    EXPECT_EQ(job.AddCutToRegion(0, 12.0, LengthCut, 1), 0);
    // The last entry (i = 21, odd) is 10, so 10 merges even though the list is full, while 12 is
    // refused.
    EXPECT_EQ(job.AddCutToRegion(0, 10.0, LengthCut, 1), kMaxCutEntries);  // merges
}

TEST_F(NestingCutTest, PiecesFillTheRowTheCutFreed) {
    // A strip 264.8 wide with a width trim of 20 takes two rows of 120 exactly.
    PatternBoard strip;
    // The strip is a child of the sheet, 20 down. BoardCount is set by hand to 3 so it matches
    // Boards.size().
    strip.Parent = 0;
    strip.Y = 20;
    strip.Length = strip.UsableLength = 700;
    strip.Width = strip.UsableWidth = 264.8;
    job.Boards.push_back(strip);
    job.Boards.push_back(strip);  // a later sibling whose parent must not move
    job.BoardCount = 3;
    ASSERT_EQ(job.AddCutToRegion(1, 20, WidthTrim, 1), 1);
    // After the trim, 264.8 − 20 = 244.8 = 2 × 120 + 4.8, which leaves no usable width.
    ASSERT_EQ(job.AddCutToRegion(1, 120, WidthCut, 2), 2);
    EXPECT_EQ(job.Boards[1].UsableWidth, 0.0);

    // InsertPieces puts the two pieces right after board 1, so the later sibling moves from index
    // 2 to 4 and keeps Parent 0. The first piece starts at 20 + 20 = 40 and the second at 40 + 120
    // + 4.8 = 164.8.
    job.InsertPieces(1, 120, WidthCut, 2, "P1");
    ASSERT_EQ(job.BoardCount, 5);
    ASSERT_EQ(job.Boards.size(), 5u);
    EXPECT_EQ(job.Boards[1].ChildCount, 2);
    // The parts stand after their parent in reverse order of position.
    EXPECT_NEAR(job.Boards[3].Y, 20 + 20, 1e-9);
    EXPECT_NEAR(job.Boards[2].Y, 20 + 144.8, 1e-9);
    for (int i : {2, 3}) {
        EXPECT_EQ(job.Boards[i].Code, "P1");
        EXPECT_EQ(job.Boards[i].Parent, 1);
        EXPECT_EQ(job.Boards[i].Width, 120.0);
        EXPECT_EQ(job.Boards[i].Length, 700.0);
    }
    EXPECT_EQ(job.Boards[4].Parent, 0);
}

TEST_F(NestingCutTest, ShiftingParentsMovesOnlyLinksAtOrBehindTheInsertion) {
    // The parents become -1 (sheet), 0, 1, 2, 0. Shifting at 2 bumps only the link 2, to 3; links
    // 0 and 1 point before the insertion and stay put.
    for (int parent : {0, 1, 2, 0}) {
        PatternBoard board;
        board.Parent = parent;
        job.Boards.push_back(board);
    }
    job.ShiftParentIndices(2);
    std::vector<int> parents;
    for (const PatternBoard& board : job.Boards)
        parents.push_back(board.Parent);
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1, 3, 0}));
}

}  // namespace
