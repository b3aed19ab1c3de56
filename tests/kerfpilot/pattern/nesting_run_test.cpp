// Whole runs: the walk over the sheet, the selectors, the run results, and generated cutting
// lists nested to the end and checked by the independent layout checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "kerfpilot/pattern/nestingjob.h"
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"

namespace {

class NestingRunTest : public ::testing::Test {
protected:
    NestingRunTest() { Init(800, 600, 4.8, 20); }

    void Init(double length, double width, double kerf, double trim) {
        ASSERT_TRUE(job.Init(length, width, kerf, trim, trim));
    }

    // A region under the sheet whose first entry is a cut of the given kind, and its index.
    int AddCutRegion(double length, double width, int trimKind, int cutKind, double cut) {
        PatternBoard region;
        region.Parent = 0;
        region.Length = region.UsableLength = length;
        region.Width = region.UsableWidth = width;
        job.Boards.push_back(region);
        ++job.Boards[0].ChildCount;
        job.BoardCount = static_cast<std::int32_t>(job.Boards.size());
        const int index = job.BoardCount - 1;
        EXPECT_GT(job.AddCutToRegion(index, 20, trimKind, 1), 0);
        EXPECT_GT(job.AddCutToRegion(index, cut, cutKind, 1), 0);
        return index;
    }

    NestingJob job;
};

TEST_F(NestingRunTest, AnEmptyListDoesNothing) {
    EXPECT_EQ(job.RunOpt(), RunResult::NothingPending);
    EXPECT_EQ(job.RunEopt(), RunResult::NothingPending);
    ASSERT_EQ(job.Boards.size(), 1u);
    EXPECT_EQ(job.Boards[0].Code, "");
}

TEST_F(NestingRunTest, ABoardLargerThanTheSheetIsNotPlaced) {
    job.AddPending(MakePendingBoard(790, 300, 2));
    EXPECT_EQ(job.RunOpt(), RunResult::NothingPlaced);
    ASSERT_EQ(job.Boards.size(), 1u);
    EXPECT_EQ(job.Boards[0].Code, "L800.0_W600.0");
    EXPECT_EQ(job.Pending[0].Quantity, 2);

    job.Reset();
    job.AddPending(
        MakePendingBoard(40000, 300, 1));  // far beyond the sheet, never mistaken for a fit
    EXPECT_EQ(job.RunEopt(), RunResult::NothingPlaced);
}

TEST_F(NestingRunTest, OneBoardTypeFillsOneSheet) {
    job.AddPending(MakePendingBoard(250, 180, 3));
    EXPECT_EQ(job.RunOpt(), RunResult::AllPlaced);

    const struct {
        const char* code;
        int parent;
        double x, y, length, width;
    } expected[] = {
        {"", -1, 0, 0, 800, 600},
        {"$L800.0_W395.2", 0, 0, 204.8, 800, 395.2},
        {"NONE", 0, 0, 20, 800, 180},
        {"$L15.6_W180.0", 2, 784.4, 20, 15.6, 180},
        {"L250.0_W180.0", 2, 529.6, 20, 250, 180},
        {"L250.0_W180.0", 2, 274.8, 20, 250, 180},
        {"L250.0_W180.0", 2, 20, 20, 250, 180},
    };
    ASSERT_EQ(job.Boards.size(), std::size(expected));
    EXPECT_EQ(job.BoardCount, 7);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const PatternBoard& board = job.Boards[i];
        EXPECT_EQ(board.Code, expected[i].code);
        EXPECT_EQ(board.Parent, expected[i].parent);
        EXPECT_NEAR(board.X, expected[i].x, 1e-9);
        EXPECT_NEAR(board.Y, expected[i].y, 1e-9);
        EXPECT_NEAR(board.Length, expected[i].length, 1e-9);
        EXPECT_NEAR(board.Width, expected[i].width, 1e-9);
    }
    // The sheet is cut across its width for the strip, the strip along its length for the parts.
    EXPECT_EQ(job.Boards[0].Cuts[1].Kind, WidthCut);
    EXPECT_EQ(job.Boards[2].Cuts[1].Kind, LengthCut);
    EXPECT_EQ(job.Boards[2].Cuts[1].Count, 3);
    EXPECT_FLOAT_EQ(job.UsedArea, 3 * 250 * 180 / 480000.0f);
    EXPECT_EQ(job.RepeatCount, 1);
    EXPECT_EQ(CheckNestedSheet(job.Boards, job.Kerf), std::vector<std::string>{});
}

TEST_F(NestingRunTest, RowsThatSpanACutRegionGoStraightIn) {
    const int lengthCut = AddCutRegion(800, 300, LengthTrim, LengthCut, 200);  // 575.2 x 300 free
    const struct {
        double length, width;
        int code;
    } cases[] = {{400, 300, 6}, {300, 200, 5}, {300, 300, 5}, {400, 299.9, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        job.ClearPending();
        job.AddPending(MakePendingBoard(c.length, c.width, 2));
        int code = -1;
        EXPECT_EQ(job.SelectPieceA(lengthCut, code), c.code < 0 ? -1 : 0);
        if (c.code >= 0) {
            EXPECT_EQ(code, c.code);
        }
    }
    int code = -1;
    job.ClearPending();
    job.AddPending(MakePendingBoard(300, 200, 2));  // spans the region only turned
    EXPECT_EQ(job.SelectPieceAE(lengthCut, code), -1);
    EXPECT_EQ(job.SelectPieceA(0, code), -1);  // never the sheet

    const int widthCut = AddCutRegion(300, 600, WidthTrim, WidthCut, 100);  // 300 x 475.2 free
    job.ClearPending();
    job.AddPending(MakePendingBoard(300, 300, 1));
    EXPECT_EQ(job.SelectPieceA(widthCut, code), 0);
    EXPECT_EQ(code, 4);
}

TEST_F(NestingRunTest, StraightRowsPreferTheSmallestRest) {
    const int region = AddCutRegion(800, 300, LengthTrim, LengthCut, 200);  // 575.2 free
    job.AddPending(MakePendingBoard(400, 300, 1, "A"));                     // rest 175.2
    job.AddPending(MakePendingBoard(280, 300, 2, "B"));                     // 564.8: rest 10.4
    int code = -1;
    EXPECT_EQ(job.SelectPieceA(region, code), 1);
    EXPECT_EQ(code, 6);
}

TEST_F(NestingRunTest, TheLongestBoardThatCannotTurnGoesFirst) {
    Init(2420, 1420, 4.8, 20);  // 2400 x 1400 after the trim
    job.AddPending(MakePendingBoard(1300, 700, 1));
    job.AddPending(MakePendingBoard(1450, 300, 1));
    int code = -1;
    EXPECT_EQ(job.SelectPieceB(0, code), 1);
    EXPECT_EQ(code, 0);

    Init(1420, 2420, 4.8, 20);  // wider than long: only a turned board qualifies
    EXPECT_EQ(job.SelectPieceB(0, code), 1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(job.SelectPieceBE(0, code), -1);

    job.ClearPending();
    EXPECT_EQ(job.SelectPieceB(0, code), -2);
}

TEST_F(NestingRunTest, ABoardThatFitsOnceAcrossButOftenAlongIsLaidAlong) {
    job.AddPending(MakePendingBoard(1500, 1000, 2));
    int code = -1;
    Init(2420, 1420, 4.8, 20);  // 2400 x 1400: once along, once across
    EXPECT_EQ(job.SelectPieceB(0, code), 0);
    EXPECT_EQ(code, 0);
    Init(3100, 1420, 4.8, 20);  // 3080 x 1400: twice along, once across
    EXPECT_EQ(job.SelectPieceB(0, code), 0);
    EXPECT_EQ(code, 2);
}

TEST_F(NestingRunTest, TheSmallestRestWinsAndTheEarlierBoardOnTies) {
    job.AddPending(MakePendingBoard(300, 250, 2, "A"));  // rows of 250 across 580 leave 75.2
    job.AddPending(MakePendingBoard(300, 250, 2, "B"));
    job.AddPending(MakePendingBoard(200, 190, 3, "C"));  // three of 190 across 580: 0.4 left
    int code = -1;
    EXPECT_EQ(job.SelectPieceC(0, code), 2);
    EXPECT_EQ(code, 0);
    job.Pending.pop_back();
    EXPECT_EQ(job.SelectPieceC(0, code), 0);

    Init(50, 600, 4.8, 20);  // 30 long after the trim: below the minimum region
    EXPECT_EQ(job.SelectPieceC(0, code), -1);
    EXPECT_EQ(code, 0);
}

TEST_F(NestingRunTest, ARepeatedLayoutUsesUpTheList) {
    job.AddRemnant(MakePendingBoard(370, 270, 8), true);  // four to a sheet
    EXPECT_EQ(job.RunEopt(), RunResult::AllPlaced);
    EXPECT_EQ(job.RepeatCount, 2);

    job.Reset();
    job.AddRemnant(MakePendingBoard(270, 370, 8), false);
    EXPECT_EQ(job.RunOpt(), RunResult::AllPlaced);
    EXPECT_EQ(job.RepeatCount, 2);
}

TEST_F(NestingRunTest, NestingEndsWhenASheetTakesNothing) {
    job.AddPending(MakePendingBoard(300, 200, 3));
    job.AddPending(MakePendingBoard(790, 590, 1));  // never fits the sheet less its trim
    const NestingTally tally = NestEverything(job, RunKind::Opt);
    EXPECT_EQ(tally.LastResult, RunResult::NothingPlaced);
    EXPECT_EQ(tally.Layouts, 1);
    EXPECT_EQ(tally.Faults, std::vector<std::string>{});
    ASSERT_EQ(job.GetPendingCount(), 1);
    EXPECT_EQ(job.Pending[0].Width, 590.0);
}

// The smallest-rest choice as its rule states it, from a look at every pending board in every
// code: the smallest rest on the grid, then the earlier board, then the lower code.
struct SmallestRest {
    int Chosen = -1;
    int Code = 0;
};
SmallestRest SmallestRestOfEveryBoard(const NestingJob& job, bool allowTurn) {
    const PatternBoard& room = job.Boards[0];
    const double roomLength = room.UsableLength - job.Trim;
    const double roomWidth = room.UsableWidth - job.Trim;
    SmallestRest best;
    std::int64_t bestRest = 0;
    if (roomLength < job.MinRegion || roomWidth < job.MinRegion)
        return best;
    for (int i = 0; i < std::ssize(job.Pending); ++i) {
        const PendingBoard& board = job.Pending[i];
        for (int code = 0; code < 4; ++code) {
            if (code % 2 == 1 && !allowTurn)
                continue;
            const bool sideIsWidth = code == 0 || code == 1;
            const bool alongLength = code == 1 || code == 2;
            const double side = sideIsWidth ? board.Width : board.Length;
            const double depth = sideIsWidth ? board.Length : board.Width;
            const double rowRoom = alongLength ? roomLength : roomWidth;
            if (!NestingJob::Fits(depth, alongLength ? roomWidth : roomLength))
                continue;
            int count = 0;
            while (count < board.Quantity &&
                   NestingJob::Fits((count + 1) * side + count * job.Kerf, rowRoom))
                ++count;
            if (count == 0)
                continue;
            const std::int64_t rest =
                NestingJob::ToGrid(rowRoom - (count * side + (count - 1) * job.Kerf));
            if (best.Chosen < 0 || rest < bestRest || (rest == bestRest && i < best.Chosen)) {
                best = {i, code};
                bestRest = rest;
            }
        }
    }
    return best;
}

// Lists long enough to be searched by the parts in a row, and short ones, of sizes in whole
// millimetres (many sides alike), in hundredths close together (many rests alike on the grid), or
// of small parts in large numbers (rows of more parts than are searched by count): between the
// sheets of an import's series, whose lookups have followed every part taken, rooms of every size
// choose as a look at every board.
TEST(NestingSmallestRestTest, TheSearchChoosesAsALookAtEveryBoardDoes) {
    struct ListKind {
        int Boards;
        int StepsPerMm;
        int MinSide;
        int MaxLength;
        int MaxWidth;
        int MaxQuantity;
        double Kerf;
    };
    const ListKind kinds[] = {
        {300, 1, 200, 1200, 600, 3, 4.8},  {300, 100, 100, 2400, 1200, 5, 4.8},
        {300, 100, 300, 320, 310, 4, 4.8}, {400, 10, 20, 400, 150, 60, 3.2},
        {300, 1, 100, 900, 500, 8, 0.0},   {60, 1, 50, 1500, 800, 4, 4.8},
        {150, 100, 200, 215, 210, 7, 4.8},
    };
    for (const bool allowTurn : {true, false}) {
        for (unsigned seed = 1; seed <= std::size(kinds) * 3; ++seed) {
            const ListKind& kind = kinds[seed % std::size(kinds)];
            SCOPED_TRACE("seed " + std::to_string(seed) + (allowTurn ? " OPT" : " EOPT"));
            std::mt19937 random(seed);
            const int steps = kind.StepsPerMm;
            std::uniform_int_distribution<int> length(kind.MinSide * steps, kind.MaxLength * steps);
            std::uniform_int_distribution<int> width(kind.MinSide * steps, kind.MaxWidth * steps);
            std::uniform_int_distribution<int> quantity(1, kind.MaxQuantity);
            std::vector<PendingBoard> boards;
            for (int i = 0; i < kind.Boards; ++i)
                boards.push_back(MakePendingBoard(length(random) / static_cast<double>(steps),
                                                  width(random) / static_cast<double>(steps),
                                                  quantity(random)));
            NestingJob job;
            ASSERT_TRUE(job.Init(2440, 1220, kind.Kerf, 10, 10));
            job.AddRemnants(boards, !allowTurn);
            job.BeginSeries();
            // Rooms of every size, and small ones that few boards fit.
            std::uniform_real_distribution<double> roomLength(30, 2440);
            std::uniform_real_distribution<double> roomWidth(30, 1220);
            std::uniform_real_distribution<double> smallRoom(30, 2.5 * kind.MinSide);
            RunResult result = RunResult::BoardsLeft;
            while (result == RunResult::BoardsLeft) {
                for (int probe = 0; probe < 6; ++probe) {
                    const bool small = probe % 2 == 1;
                    job.Boards[0].UsableLength = small ? smallRoom(random) : roomLength(random);
                    job.Boards[0].UsableWidth = small ? smallRoom(random) : roomWidth(random);
                    int code = -1;
                    const int chosen =
                        allowTurn ? job.SelectPieceC(0, code) : job.SelectPieceCE(0, code);
                    const SmallestRest expected = SmallestRestOfEveryBoard(job, allowTurn);
                    ASSERT_EQ(chosen, expected.Chosen)
                        << job.Boards[0].UsableLength << " x " << job.Boards[0].UsableWidth;
                    ASSERT_EQ(code, expected.Code);
                }
                job.Reset();
                result = allowTurn ? job.RunOpt() : job.RunEopt();
            }
        }
    }
}

// Boards too large for any sheet change no layout; in numbers they make a list long enough to be
// searched by the parts in a row, and rows that take part of a board leave the rest of it to be
// found again: the long list, nested as an import does in one series, lays out every sheet as the
// short list alone, whose every board is looked at.
TEST(NestingSmallestRestTest, ALongListLaysOutTheSheetsOfItsShortPart) {
    for (const bool allowTurn : {true, false}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (allowTurn ? " OPT" : " EOPT"));
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> length(seed % 2 == 0 ? 200 : 150, 1200);
            std::uniform_int_distribution<int> width(seed % 2 == 0 ? 100 : 150, 600);
            std::uniform_int_distribution<int> quantity(1, seed % 2 == 0 ? 3 : 12);
            std::vector<PendingBoard> boards;
            for (int i = 0; i < 100; ++i)
                boards.push_back(MakePendingBoard(length(random), width(random), quantity(random)));
            NestingJob shortList;
            ASSERT_TRUE(shortList.Init(2440, 1220, 4.8, 10, 10));
            shortList.AddRemnants(boards, !allowTurn);
            NestingJob longList = shortList;
            std::vector<PendingBoard> tooLarge;
            for (int i = 0; i < 100; ++i)
                tooLarge.push_back(MakePendingBoard(3000 + i, 3000, 1));
            longList.AddRemnants(tooLarge, !allowTurn);
            longList.BeginSeries();
            RunResult result = RunResult::BoardsLeft;
            for (int sheet = 0; result == RunResult::BoardsLeft; ++sheet) {
                SCOPED_TRACE("sheet " + std::to_string(sheet));
                shortList.Reset();
                longList.Reset();
                result = allowTurn ? shortList.RunOpt() : shortList.RunEopt();
                allowTurn ? longList.RunOpt() : longList.RunEopt();
                ASSERT_EQ(longList.Boards, shortList.Boards);
                ASSERT_EQ(longList.RepeatCount, shortList.RepeatCount);
            }
        }
    }
}

// Cutting lists of random sizes and quantities, nested to the end.
struct GeneratedList {
    double kerf;
    double trim;
    bool keepGrain;
    bool asImport;         // added as the cutting-list import adds them, else as by ADD
    int stepsPerMm = 10;   // sizes in whole tenths, or finer
    int maxLength = 1600;  // mm
    int maxWidth = 900;
};

class NestingGeneratedTest : public ::testing::TestWithParam<GeneratedList> {};

TEST_P(NestingGeneratedTest, EveryLayoutIsSoundAndEveryPartIsCut) {
    const GeneratedList list = GetParam();
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const int steps = list.stepsPerMm;
        std::uniform_int_distribution<int> lengthSteps(20 * steps, list.maxLength * steps);
        std::uniform_int_distribution<int> widthSteps(15 * steps, list.maxWidth * steps);
        std::uniform_int_distribution<int> quantity(1, 12);
        std::uniform_int_distribution<int> types(1, 30);

        NestingJob job;
        ASSERT_TRUE(job.Init(2440, 1220, list.kerf, list.trim, list.trim));
        std::map<PartSize, std::int64_t> wanted;
        for (int t = types(random); t > 0; --t) {
            const PendingBoard board =
                MakePendingBoard(lengthSteps(random) / static_cast<double>(steps),
                                 widthSteps(random) / static_cast<double>(steps), quantity(random));
            const bool fits = list.asImport ? job.CheckFitsSheetRotated(board, list.keepGrain) == 0
                                            : job.CheckFitsSheet(board) == 0;
            if (!fits)
                continue;
            if (list.asImport)
                job.AddRemnant(board, list.keepGrain);
            else
                job.AddPending(board);
            PartSize size = SizeInTenths(board.Length, board.Width);
            if (!list.keepGrain && size.first < size.second)
                std::swap(size.first, size.second);
            wanted[size] += board.Quantity;
        }

        const NestingTally tally =
            NestEverything(job, list.keepGrain ? RunKind::Eopt : RunKind::Opt);
        EXPECT_EQ(tally.Faults, std::vector<std::string>{});
        EXPECT_EQ(tally.LastResult, RunResult::AllPlaced);
        std::map<PartSize, std::int64_t> cut;
        for (const auto& [placed, count] : tally.Parts) {
            PartSize size = placed;
            if (!list.keepGrain && size.first < size.second)
                std::swap(size.first, size.second);
            cut[size] += count;
        }
        EXPECT_EQ(cut, wanted);
    }
}

// A long list nested as an import does, in one series, lays out every sheet as single runs do,
// and each run says what it took; named boards share names across sizes, and fine sizes sit on
// the grid's edges.
TEST(NestingSeriesTest, ASeriesLaysOutEverySheetAsSingleRunsDoAndSaysWhatItTook) {
    for (const RunKind kind : {RunKind::Opt, RunKind::Eopt}) {
        SCOPED_TRACE(kind == RunKind::Opt ? "OPT" : "EOPT");
        std::mt19937 random(11);
        std::uniform_int_distribution<int> length(100, 2400);
        std::uniform_int_distribution<int> width(50, 1200);
        std::uniform_int_distribution<int> quantity(1, 5);
        std::uniform_int_distribution<int> fraction(0, 3);
        NestingJob single;
        ASSERT_TRUE(single.Init(2440, 1220, 4.8, 10, 10));
        std::uniform_int_distribution<int> catalogue(0, 9);
        std::uniform_int_distribution<int> many(1, 60);
        for (int i = 0; i < 800; ++i) {
            // Now and then one of ten sizes of a shop, in numbers, so that layouts repeat.
            const int part = i % 3 == 0 ? catalogue(random) : -1;
            const std::string name = i % 2 == 0 ? "P" + std::to_string(i % 40) : "";
            single.AddPending(
                part >= 0 ? MakePendingBoard(300 + part * 70, 200 + part * 30, many(random), name)
                          : MakePendingBoard(length(random) + fraction(random) * 0.03,
                                             width(random), quantity(random), name));
        }
        NestingJob series = single;
        series.BeginSeries();
        RunResult result = RunResult::BoardsLeft;
        for (int sheet = 0; result == RunResult::BoardsLeft; ++sheet) {
            SCOPED_TRACE("sheet " + std::to_string(sheet));
            std::map<std::pair<double, double>, std::int64_t> before;
            for (const PendingBoard& entry : single.Pending)
                before[{entry.Length, entry.Width}] += entry.Quantity;
            single.Reset();
            series.Reset();
            result = kind == RunKind::Opt ? single.RunOpt() : single.RunEopt();
            ASSERT_EQ(kind == RunKind::Opt ? series.RunOpt() : series.RunEopt(), result);
            ASSERT_EQ(series.Boards, single.Boards);
            ASSERT_EQ(series.RepeatCount, single.RepeatCount);
            ASSERT_EQ(series.GetPendingCount(), single.GetPendingCount());
            for (const PendingBoard& entry : single.Pending)
                before[{entry.Length, entry.Width}] -= entry.Quantity;
            std::erase_if(before, [](const auto& taken) { return taken.second == 0; });
            std::map<std::pair<double, double>, std::int64_t> taken;
            for (const TakenParts& parts : series.LastRunTaken())
                taken[{parts.Length, parts.Width}] += parts.Quantity;
            ASSERT_EQ(taken, before);
        }
        series.EndSeries();
        ASSERT_EQ(series.GetPendingCount(), single.GetPendingCount());
        for (int i = 0; i < single.GetPendingCount(); ++i)
            EXPECT_EQ(series.Pending[i].Quantity, single.Pending[i].Quantity) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NestingGeneratedTest,
    ::testing::Values(GeneratedList{4.8, 20, false, true}, GeneratedList{4.8, 20, true, true},
                      GeneratedList{4.8, 20, false, false}, GeneratedList{4.8, 20, true, false},
                      GeneratedList{0, 0, false, true}, GeneratedList{0, 0, true, true},
                      // Small parts in hundredths: no row may run past its board, and no cut
                      // entry may stand for pieces of another size, by less than a tenth.
                      GeneratedList{3.2, 5, true, false, 100, 300, 100},
                      GeneratedList{4.8, 20, false, true, 100, 300, 200}));

}  // namespace
