// Building the cutting groups of a pattern: the cut lists, the merge, the remnant, the label
// texts, the sheet-to-layer list and the per-caller options.

#include "kerfpilot/cutting/cuttinggroups.h"

#include <gtest/gtest.h>

#include "tests/kerfpilot/cutting/cuttingtestpattern.h"

namespace {

// The cut arrays have a fixed size; only the first mainCutCount or sideCutCount entries are in
// use.
std::vector<CutItem> MainCuts(const CuttingGroup& group) {
    return {group.mainCuts.begin(), group.mainCuts.begin() + group.mainCutCount};
}

std::vector<CutItem> SideCuts(const CuttingGroup& group) {
    return {group.sideCuts.begin(), group.sideCuts.begin() + group.sideCutCount};
}

TEST(CuttingGroups, SheetWithTrimAndTwoEqualWidthCuts) {
    const TestPattern pattern =
        SheetWithCuts({{WidthTrim, 1, 10.0}, {WidthCut, 1, 500.0}, {WidthCut, 1, 500.0}});
    // The job is built with 3.0, yet the build takes the kerf 4.8 from the pattern.
    CuttingJob job(3.0);
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, SimulationScreenBuild(false)), 1);

    EXPECT_EQ(job.ready, 1);
    EXPECT_EQ(job.groupCount, 1);
    EXPECT_EQ(job.currentGroup, 0);
    EXPECT_EQ(job.startGroup, 0);
    EXPECT_EQ(job.continuousCount, 0);
    EXPECT_DOUBLE_EQ(job.kerf, 4.8);
    EXPECT_DOUBLE_EQ(job.sheetLength, 2440.0);
    EXPECT_DOUBLE_EQ(job.sheetWidth, 1220.0);
    EXPECT_DOUBLE_EQ(job.thickness, 18.0);
    // This build sets the sheet counts; the cutting-screen build keeps those the caller set, as
    // tested further down.
    EXPECT_EQ(job.totalSheets, 10);
    EXPECT_EQ(job.remainingSheets, 6);
    EXPECT_EQ(job.sheetsPerLoad, 6);
    ASSERT_EQ(job.groups.size(), 1u);
    const CuttingGroup& g = job.groups[0];
    EXPECT_EQ(g.direction, kMainCutsAcrossWidth);
    EXPECT_DOUBLE_EQ(g.feedLength, 1220.0);
    EXPECT_DOUBLE_EQ(g.cutLength, 2440.0);
    EXPECT_DOUBLE_EQ(g.thickness, 18.0);
    EXPECT_DOUBLE_EQ(g.trim, 10.0);
    // The two equal neighbouring cuts merge into one entry of count 2, and the slot after it stays
    // empty.
    EXPECT_EQ(MainCuts(g), (std::vector<CutItem>{{WidthCut, 2, 500.0}}));
    EXPECT_EQ(g.mainCuts[1], CutItem{});
    // 1220 - 10 trim - 2 x 500 - 2 x 4.8 = 200.4: a kerf for each cut, none for the trim.
    EXPECT_NEAR(g.remnant, 200.4, 1e-9);
    EXPECT_EQ(g.sideCutCount, 0);
    EXPECT_EQ(g.combination, kNoSideCuts);
    // With no parts under the sheet, the label texts hold only their prefixes.
    EXPECT_EQ(job.codeTexts, std::vector<std::string>{"CODE:"});
    EXPECT_EQ(job.sizeTexts, std::vector<std::string>{"SIZE:"});
}

TEST(CuttingGroups, OnlyNeighbouringCutsOfOneDistanceMerge) {
    struct Case {
        std::initializer_list<CutItem> cuts;
        std::vector<CutItem> merged;
    };
    // Neighbours merge when their distances differ by 0.00004 or 0.00009, not by 0.001; the merged
    // entry keeps the first distance and adds the counts, 1 + 2 = 3. In the last case 100.00018 is
    // 0.00009 from its neighbour but 0.00018 from the merged 100.0, so it stays apart.
    const Case cases[] = {
        {{{WidthCut, 1, 400.00004}, {WidthCut, 2, 400.0}}, {{WidthCut, 3, 400.00004}}},
        {{{WidthCut, 1, 400.0}, {WidthCut, 1, 400.001}},
         {{WidthCut, 1, 400.0}, {WidthCut, 1, 400.001}}},
        {{{WidthCut, 1, 400.0}, {WidthCut, 1, 300.0}, {WidthCut, 1, 400.0}},
         {{WidthCut, 1, 400.0}, {WidthCut, 1, 300.0}, {WidthCut, 1, 400.0}}},
        // Each entry is compared with the one it merged into.
        {{{WidthCut, 1, 100.0}, {WidthCut, 1, 100.00009}, {WidthCut, 1, 100.00018}},
         {{WidthCut, 2, 100.0}, {WidthCut, 1, 100.00018}}},
    };
    for (const Case& c : cases) {
        CuttingJob job;
        ASSERT_EQ(
            BuildCuttingGroups(SheetWithCuts(c.cuts).Source(), job, SimulationScreenBuild(false)),
            1);
        // The first distance names the failing case.
        EXPECT_EQ(MainCuts(job.groups[0]), c.merged) << c.cuts.begin()->Distance;
    }
}

TEST(CuttingGroups, TheCsvExportKeepsTheCutsAsStored) {
    const TestPattern pattern = SheetWithCuts({{WidthCut, 1, 600.0}, {WidthCut, 1, 600.0}});
    CuttingJob job;
    // The CSV build keeps the two 600 cuts as stored; the remnant is 1220 - 1200 - 2 x 4.8 = 10.4.
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, CsvExportBuild(false)), 1);
    EXPECT_EQ(MainCuts(job.groups[0]),
              (std::vector<CutItem>{{WidthCut, 1, 600.0}, {WidthCut, 1, 600.0}}));
    EXPECT_NEAR(job.groups[0].remnant, 10.4, 1e-9);
}

TEST(CuttingGroups, RemnantFirstSwapsOnlyAPositiveRemnant) {
    struct Case {
        double sheetWidth;
        double kerf;
        double trim;
        double remnant;
    };
    // A trim of 10 and two cuts of 500.
    const Case cases[] = {
        {1044.8, 4.8, 25.2, 10.0}, {1010.0, 0.0, 10.0, 0.0}, {1000.0, 4.8, 10.0, -19.6}};
    for (const Case& c : cases) {
        TestPattern pattern = SheetWithCuts({{WidthTrim, 1, 10.0}, {WidthCut, 2, 500.0}});
        pattern.Boards[0].Width = c.sheetWidth;
        pattern.Kerf = c.kerf;
        CuttingJob job;
        ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, SimulationScreenBuild(true)), 1);
        EXPECT_NEAR(job.groups[0].trim, c.trim, 1e-9) << c.sheetWidth;
        EXPECT_NEAR(job.groups[0].remnant, c.remnant, 1e-9) << c.sheetWidth;
    }
}

// The sheet cut both ways, with two parts listed under it.
TestPattern OrdinaryBoardCutBothWays() {
    // Board 0 is cut across its width at 600 and 400 and across its length at 1000 and 800; the
    // two parts are children of board 0.
    TestPattern pattern = SheetWithCuts({{WidthCut, 1, 600.0},
                                         {WidthCut, 1, 400.0},
                                         {LengthCut, 1, 1000.0},
                                         {LengthCut, 1, 800.0}});
    pattern.AddChild(Board("000010", 0, 1000.0, 600.0));
    pattern.AddChild(Board("000011", 0, 800.0, 400.0));
    return pattern;
}

TEST(CuttingGroups, OrdinaryBoardCutBothWaysGivesAWidthAndALengthGroup) {
    CuttingJob job;
    ASSERT_EQ(
        BuildCuttingGroups(OrdinaryBoardCutBothWays().Source(), job, SimulationScreenBuild(false)),
        1);
    // The width cuts and the length cuts of one board give two groups, the width group first.
    ASSERT_EQ(job.groupCount, 2);
    EXPECT_EQ(job.continuousCount, 1);

    const CuttingGroup& widthGroup = job.groups[0];
    EXPECT_EQ(widthGroup.direction, kMainCutsAcrossWidth);
    EXPECT_EQ(MainCuts(widthGroup),
              (std::vector<CutItem>{{WidthCut, 1, 600.0}, {WidthCut, 1, 400.0}}));
    EXPECT_EQ(widthGroup.sideCutCount, 0);
    EXPECT_EQ(widthGroup.combination, kNoSideCuts);
    // The parts are listed with the last added first; each size is the two dimensions the part was
    // given, with two decimals.
    EXPECT_EQ(job.codeTexts[0], "CODE: 000011 000010");
    EXPECT_EQ(job.sizeTexts[0], "SIZE: 800.00,400.00 1000.00,600.00");

    const CuttingGroup& lengthGroup = job.groups[1];
    EXPECT_EQ(lengthGroup.boardIndex, 0);
    EXPECT_EQ(lengthGroup.direction, kMainCutsAcrossLength);
    EXPECT_DOUBLE_EQ(lengthGroup.feedLength, 2440.0);
    EXPECT_DOUBLE_EQ(lengthGroup.cutLength, 1220.0);
    EXPECT_DOUBLE_EQ(lengthGroup.trim, 0.0);
    EXPECT_EQ(MainCuts(lengthGroup),
              (std::vector<CutItem>{{LengthCut, 1, 1000.0}, {LengthCut, 1, 800.0}}));
    EXPECT_EQ(SideCuts(lengthGroup), MainCuts(widthGroup));
    EXPECT_EQ(lengthGroup.combination, kSideCutsWidthBoard);
    // Each length cut takes its kerf: 2440 - (1000 + 4.8) - (800 + 4.8) = 630.4.
    EXPECT_NEAR(lengthGroup.remnant, 2440.0 - 1004.8 - 804.8, 1e-9);
    // Only the first group lists the codes, while the length group repeats the sizes.
    EXPECT_EQ(job.codeTexts[1], "CODE:");
    EXPECT_EQ(job.sizeTexts[1], job.sizeTexts[0]);
}

TEST(CuttingGroups, LengthCutsAloneGiveOneLengthGroupWithTheParts) {
    // Length cuts alone give a single length group whose trim is the length trim, 5, and whose
    // texts list the part.
    TestPattern pattern = SheetWithCuts({{LengthTrim, 1, 5.0}, {LengthCut, 2, 1200.0}});
    pattern.AddChild(Board("000010", 0, 1200.0, 1220.0));
    CuttingJob job;
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, SimulationScreenBuild(false)), 1);
    ASSERT_EQ(job.groupCount, 1);
    const CuttingGroup& g = job.groups[0];
    EXPECT_EQ(g.direction, kMainCutsAcrossLength);
    EXPECT_DOUBLE_EQ(g.trim, 5.0);
    EXPECT_EQ(MainCuts(g), (std::vector<CutItem>{{LengthCut, 2, 1200.0}}));
    EXPECT_EQ(g.combination, kNoSideCuts);
    EXPECT_EQ(g.sideCutCount, 0);
    EXPECT_EQ(job.codeTexts[0], "CODE: 000010");
    EXPECT_EQ(job.sizeTexts[0], "SIZE: 1200.00,1220.00");
}

TEST(CuttingGroups, AHugeWidthTrimIsCarriedIntoTheLengthGroup) {
    const TestPattern pattern =
        SheetWithCuts({{WidthTrim, 1, 10000.5}, {WidthCut, 1, 600.0}, {LengthCut, 1, 1000.0}});
    CuttingJob job;
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, SimulationScreenBuild(false)), 1);
    ASSERT_EQ(job.groupCount, 2);
    // A width trim of 10000.5, larger than the sheet, is still passed into the length group as its
    // first side cut, ahead of the width cut.
    EXPECT_EQ(SideCuts(job.groups[1]),
              (std::vector<CutItem>{{WidthTrim, 1, 10000.5}, {WidthCut, 1, 600.0}}));
}

TEST(CuttingGroups, CombinedBoardsCutTheirOwnDirection) {
    // Kind 1: three boards side by side along the length, cut across their width.
    TestPattern widthBoard = SheetWithCuts({{LengthCut, 1, 800.0},
                                            {LengthCut, 1, 800.0},
                                            {WidthTrim, 1, 8.0},
                                            {WidthCut, 1, 300.0},
                                            {WidthCut, 1, 300.0},
                                            {WidthCut, 1, 200.0}},
                                           1);
    CuttingJob job;
    ASSERT_EQ(BuildCuttingGroups(widthBoard.Source(), job, SimulationScreenBuild(false)), 1);
    ASSERT_EQ(job.groupCount, 1);
    EXPECT_EQ(job.groups[0].direction, kMainCutsAcrossWidth);
    EXPECT_EQ(job.groups[0].combination, kSideCutsWidthBoard);
    // The cut length is the sheet length less one kerf, 2440 - 4.8, with the two side cuts of 800.
    EXPECT_DOUBLE_EQ(job.groups[0].cutLength, 2440.0 - 4.8);
    EXPECT_DOUBLE_EQ(job.groups[0].trim, 8.0);
    EXPECT_EQ(MainCuts(job.groups[0]),
              (std::vector<CutItem>{{WidthCut, 2, 300.0}, {WidthCut, 1, 200.0}}));
    // The two equal side cuts stay two entries, while equal main cuts merge into one.
    EXPECT_EQ(job.groups[0].sideCutCount, 2);

    // Kind 2: boards one above another, cut across their length.
    const TestPattern lengthBoard =
        SheetWithCuts({{WidthCut, 1, 600.0}, {LengthTrim, 1, 6.0}, {LengthCut, 1, 1000.0}}, 2);
    // The same job is reused; the build replaces its groups.
    ASSERT_EQ(BuildCuttingGroups(lengthBoard.Source(), job, SimulationScreenBuild(false)), 1);
    ASSERT_EQ(job.groupCount, 1);
    const CuttingGroup& g = job.groups[0];
    EXPECT_EQ(g.direction, kMainCutsAcrossLength);
    EXPECT_EQ(g.combination, kSideCutsLengthBoard);
    EXPECT_DOUBLE_EQ(g.feedLength, 2440.0);
    EXPECT_DOUBLE_EQ(g.cutLength, 1220.0);  // one side cut: no kerf between pieces
    EXPECT_DOUBLE_EQ(g.trim, 6.0);
    EXPECT_EQ(SideCuts(g), (std::vector<CutItem>{{WidthCut, 1, 600.0}}));

    // Any other kind gives no group.
    const TestPattern unknownKind = SheetWithCuts({{WidthCut, 1, 600.0}}, 3);
    EXPECT_EQ(BuildCuttingGroups(unknownKind.Source(), job, SimulationScreenBuild(false)), 0);
}

TEST(CuttingGroups, StripsBecomeGroupsWithTheirOwnParts) {
    // The sheet cut into two strips; the first strip cut into a part and an unnamed piece.
    TestPattern pattern = SheetWithCuts({{WidthCut, 2, 600.0}});
    // Board 0 is the sheet, and boards 1 and 4 are its two 600-wide strips. Boards 2 and 3 are the
    // pieces of strip 1, whose length cut of 1000 leaves 2440 - 1000 - 4.8 = 1435.2 for the
    // unnamed piece.
    pattern.AddChild(Board("000010", 0, 2440.0, 600.0, {{LengthCut, 1, 1000.0}}));
    pattern.AddChild(Board("000100", 1, 1000.0, 600.0));
    pattern.AddChild(Board("NONE", 1, 1435.2, 600.0));
    pattern.AddChild(Board("000011", 0, 2440.0, 600.0));
    // Board 1's Y becomes the cut position of the group built for it.
    pattern.Boards[1].Y = 604.8;
    CuttingJob job;
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, SimulationScreenBuild(false)), 1);
    ASSERT_EQ(job.groupCount, 2);
    // A strip with children lists its code but no size.
    EXPECT_EQ(job.codeTexts[0], "CODE: 000011 000010");
    EXPECT_EQ(job.sizeTexts[0], "SIZE: 2440.00,600.00");
    EXPECT_EQ(job.groups[1].boardIndex, 1);
    EXPECT_DOUBLE_EQ(job.groups[1].cutPosition, 604.8);
    // The second group, built for board 1, lists its two pieces with the last added first.
    EXPECT_EQ(job.codeTexts[1], "CODE: NONE 000100");
    EXPECT_EQ(job.sizeTexts[1], "SIZE: 1435.20,600.00 1000.00,600.00");
}

TEST(CuttingGroups, LayersGiveEachSheetItsLabelLayer) {
    TestPattern pattern = SheetWithCuts({{WidthCut, 1, 600.0}});
    pattern.Layers.resize(3);
    pattern.Layers[0].SheetCount = 2;
    pattern.Layers[1].SheetCount = 3;
    pattern.Layers[2].SheetCount = -4;  // damaged: no sheets
    CuttingJob job;
    BuildCuttingGroups(pattern.Source(), job, SimulationScreenBuild(false));
    // Sheet counts 2 and 3 give one entry per sheet: two on layer 0, three on layer 1.
    EXPECT_EQ(job.sheetLayers, (std::vector<std::int32_t>{0, 0, 1, 1, 1}));
}

TEST(CuttingGroups, APatternWithoutCutsEmptiesTheJob) {
    CuttingJob job;
    // A first build fills the job, so the failed build below is seen to empty it.
    ASSERT_EQ(
        BuildCuttingGroups(OrdinaryBoardCutBothWays().Source(), job, SimulationScreenBuild(false)),
        1);
    TestPattern uncut = SheetWithCuts({});
    uncut.AddChild(Board("000010", 0, 2440.0, 1220.0));
    // A board with no cuts gives no group; the build returns 0 and clears the job, texts included.
    EXPECT_EQ(BuildCuttingGroups(uncut.Source(), job, SimulationScreenBuild(false)), 0);
    EXPECT_EQ(job.ready, 0);
    EXPECT_EQ(job.groupCount, 0);
    EXPECT_TRUE(job.groups.empty());
    EXPECT_TRUE(job.codeTexts.empty());
    EXPECT_TRUE(job.sizeTexts.empty());
}

TEST(CuttingGroups, CallersDifferInSheetCountsAndInPatternsWithoutBoards) {
    const TestPattern pattern = SheetWithCuts({{WidthCut, 1, 600.0}});
    CuttingJob job;
    job.totalSheets = job.remainingSheets = job.sheetsPerLoad = 3;
    // The cutting-screen build leaves the caller's sheet counts as they are.
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, CuttingScreenBuild(false)), 1);
    EXPECT_EQ(job.totalSheets, 3);
    EXPECT_EQ(job.remainingSheets, 3);
    EXPECT_EQ(job.sheetsPerLoad, 3);

    TestPattern empty;
    empty.Kerf = 3.0;
    // For a pattern with no boards, the simulation build returns 0 and leaves the job from the
    // build above, kerf 4.8 included.
    EXPECT_EQ(BuildCuttingGroups(empty.Source(), job, SimulationScreenBuild(false)), 0);
    EXPECT_EQ(job.ready, 1);  // not touched
    EXPECT_EQ(job.groupCount, 1);
    EXPECT_DOUBLE_EQ(job.kerf, 4.8);

    // The cutting-screen build also returns 0 but resets the job and takes the empty pattern's
    // kerf of 3.0.
    EXPECT_EQ(BuildCuttingGroups(empty.Source(), job, CuttingScreenBuild(false)), 0);
    EXPECT_EQ(job.ready, 0);
    EXPECT_EQ(job.groupCount, 0);
    EXPECT_DOUBLE_EQ(job.kerf, 3.0);
}

// Board 0 with the children 1, 2, 3; board 3 with the children 4 and 5.
TestPattern TwoLevelTree() {
    // Board indices are 0 the sheet, 1 A, 2 B, 3 C, 4 C1, 5 C2; C's length cut of count 2 gives it
    // a group of its own.
    TestPattern pattern = SheetWithCuts({{WidthCut, 3, 400.0}});
    pattern.AddChild(Board("A", 0, 2440.0, 400.0));
    pattern.AddChild(Board("B", 0, 2440.0, 400.0));
    pattern.AddChild(Board("C", 0, 2440.0, 400.0, {{LengthCut, 2, 1200.0}}));
    pattern.AddChild(Board("C1", 3, 1200.0, 400.0));
    pattern.AddChild(Board("C2", 3, 1200.0, 400.0));
    return pattern;
}

TEST(CuttingGroups, FirstOutFirstCutOrderIsDepthFirstWithTheLastChildFirst) {
    const TestPattern pattern = TwoLevelTree();
    const std::vector<PatternBoard> ordered = FirstOutFirstCutOrder(pattern.Boards);
    std::vector<std::string> codes;
    std::vector<int> parents;
    for (const PatternBoard& board : ordered) {
        codes.push_back(board.Code);
        parents.push_back(board.Parent);
    }
    // Depth first from the sheet with the last child first: C before B and A, and C's own children
    // C2, C1 right after C.
    EXPECT_EQ(codes, (std::vector<std::string>{"000001", "C", "C2", "C1", "B", "A"}));
    // Parents are given as positions in the new order, so C2 and C1 point at C's new position 1.
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1, 1, 0, 0}));

    // A board whose parent chain does not reach board 0 is left out.
    std::vector<PatternBoard> orphaned = pattern.Boards;
    // C1 is given board 5 as its parent, a board stored after it; C1 is then left out, leaving
    // five boards.
    orphaned[4].Parent = 5;
    EXPECT_EQ(FirstOutFirstCutOrder(orphaned).size(), 5u);
    EXPECT_TRUE(FirstOutFirstCutOrder({}).empty());
}

TEST(CuttingGroups, TheDocumentBuildFollowsTheFirstOutFirstCutOrder) {
    const TestPattern pattern = TwoLevelTree();
    const std::vector<PatternBoard> stored = pattern.Boards;
    CuttingJob job;
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, DocumentBuild(false, true)), 1);
    ASSERT_EQ(job.groupCount, 2);
    EXPECT_EQ(job.groups[1].boardIndex, 1);  // C's position in the new order
    // Codes are listed in reverse of the board order used: C, B, A gives "A B C", and C2, C1 gives
    // "C1 C2".
    EXPECT_EQ(job.codeTexts[0], "CODE: A B C");
    EXPECT_EQ(job.codeTexts[1], "CODE: C1 C2");
    // The reordering leaves the pattern's stored boards unchanged.
    EXPECT_EQ(pattern.Boards, stored);

    // Without first-out order the stored order holds: C keeps index 3 and the codes read C B A.
    ASSERT_EQ(BuildCuttingGroups(pattern.Source(), job, DocumentBuild(false, false)), 1);
    EXPECT_EQ(job.groups[1].boardIndex, 3);
    EXPECT_EQ(job.codeTexts[0], "CODE: C B A");
}

}  // namespace
