/*
 * Exercises PatternModel's edits on the fixture's 2440 by 1420 sheet with a 4.8 kerf: adding cut
 * entries and splitting a board into child records, merging stacked or side-by-side boards into a
 * combined record, and deleting either a cut line with everything cut from it or a single record.
 * Pieces sit one kerf apart, and what is left becomes a remnant whose code starts with '$'. Split
 * children are inserted right after their parent and later records move down. In the tests that
 * check it, the last new record becomes current.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "kerfpilot/pattern/patternmodel.h"
#include "tests/kerfpilot/pattern/patterntest.h"

namespace {

struct Rect {
    double x, y, length, width;
};

class PatternEditTest : public PatternTest {
protected:
    // The sheet and finished parts lying where the rectangles say, all children of the sheet.
    void PlaceParts(std::initializer_list<Rect> parts) {
        NewSheet(model_);
        for (const Rect& rect : parts) {
            PatternBoard part;
            // The size is read before the push, so part codes P1, P2 and so on match each part's
            // record index.
            part.Code = "P" + std::to_string(model_.Boards.size());
            part.Parent = 0;
            part.X = rect.x;
            part.Y = rect.y;
            part.Length = part.UsableLength = rect.length;
            part.Width = part.UsableWidth = rect.width;
            model_.Boards.push_back(part);
        }
        // The parts are pushed straight into Boards, so the sheet's ChildCount and BoardCount must
        // be set by hand.
        model_.Boards[0].ChildCount = static_cast<int>(parts.size());
        model_.BoardCount = static_cast<int>(model_.Boards.size());
    }

    // Cuts on the current board, then the split.
    int Split(std::initializer_list<CutItem> cuts) {
        for (const CutItem& cut : cuts)
            EXPECT_GT(model_.AddCutLines(cut.Distance, cut.Kind, cut.Count), 0);
        return model_.SplitBoards();
    }

    std::vector<std::string> Codes(int from) const {
        std::vector<std::string> codes;
        for (std::size_t i = from; i < model_.Boards.size(); ++i)
            codes.push_back(model_.Boards[i].Code);
        return codes;
    }

    PatternModel model_{defaults_};
};

TEST_F(PatternEditTest, LengthSplitOfTheSheet) {
    NewSheet(model_);
    // Pieces are laid from X 0: the two 800s at 0 and 804.8, the 500 at 1609.6, and the remnant at
    // 2114.4 with 2440 - 2114.4 = 325.6. Records list the remnant first, then the entries from
    // last to first, each entry's pieces in X order. An entry's index gives its code digit, and
    // the remnant takes the next index.
    ASSERT_EQ(Split({{LengthCut, 2, 800.0}, {LengthCut, 1, 500.0}}), 1);
    EXPECT_EQ(Codes(1), (std::vector<std::string>{"$000012", "000011", "000010", "000010"}));
    const double xs[] = {2114.4, 1609.6, 0.0, 804.8};
    const double lengths[] = {325.6, 500.0, 800.0, 800.0};
    for (int i = 0; i < 4; ++i) {
        const PatternBoard& piece = model_.Boards[i + 1];
        EXPECT_NEAR(piece.X, xs[i], 1e-9) << i;
        EXPECT_NEAR(piece.Length, lengths[i], 1e-9) << i;
        EXPECT_NEAR(piece.UsableLength, lengths[i], 1e-9) << i;
        EXPECT_EQ(piece.Width, 1420.0);
        EXPECT_EQ(piece.Parent, 0);
    }
    EXPECT_EQ(model_.Boards[0].ChildCount, 4);
    EXPECT_EQ(model_.CurrentBoard, 4);
    EXPECT_EQ(model_.BoardCount, 5);
    EXPECT_EQ(model_.SplitBoards(), 0);  // a board with children is not split again
}

TEST_F(PatternEditTest, TrimFirstMakesNoPieceAndShiftsTheCuts) {
    NewSheet(model_);
    // The trim uses code index 0 but makes no record. The 500 piece starts at X 10 with no kerf
    // after the trim, and the remnant at 10 + 500 + 4.8 = 514.8 takes index 2.
    ASSERT_EQ(Split({{LengthTrim, 1, 10.0}, {LengthCut, 1, 500.0}}), 1);
    EXPECT_EQ(Codes(1), (std::vector<std::string>{"$000012", "000011"}));
    EXPECT_EQ(model_.Boards[2].X, 10.0);
    EXPECT_NEAR(model_.Boards[1].X, 514.8, 1e-9);
}

TEST_F(PatternEditTest, ExactFillLeavesARemnantOneKerfNegative) {
    NewSheet(model_);
    // Two 1217.6 pieces and their kerfs reach 2444.8, so the split still succeeds and the
    // remnant's length is 2440 - 2444.8 = -4.8.
    ASSERT_EQ(Split({{LengthCut, 2, 1217.6}}), 1);
    EXPECT_NEAR(model_.Boards[1].Length, -4.8, 1e-9);
}

TEST_F(PatternEditTest, WidthSplitListsPiecesInReverse) {
    NewSheet(model_);
    // A width split returns 3 where a length split returns 1. Pieces rise by 304.8 from Y 0, the
    // remnant sits at 609.6, and records run from the remnant down to the piece at Y 0, which
    // becomes current.
    ASSERT_EQ(Split({{WidthCut, 2, 300.0}}), 3);
    EXPECT_EQ(Codes(1), (std::vector<std::string>{"$000011", "000010", "000010"}));
    EXPECT_NEAR(model_.Boards[1].Y, 609.6, 1e-9);
    EXPECT_NEAR(model_.Boards[2].Y, 304.8, 1e-9);
    EXPECT_EQ(model_.Boards[3].Y, 0.0);
    EXPECT_EQ(model_.Boards[3].Length, 2440.0);
    EXPECT_EQ(model_.CurrentBoard, 3);
}

// 22 entries of 100000 pieces each would make 2.2 million boards: refused before anything changes.
TEST_F(PatternEditTest, SplitIntoMoreBoardsThanASawCutsIsRefused) {
    // Both a plain board and a side-by-side combined board must refuse on the total before
    // touching any record.
    for (const int combine : {0, 1}) {
        NewSheet(model_);
        PatternBoard& sheet = model_.Boards[0];
        sheet.CombineKind = combine;
        for (int i = 0; i < kMaxCutEntries; ++i)
            sheet.Cuts[i] = CutItem{i % 2 == 0 ? LengthCut : WidthCut, 100000, 0.01};
        sheet.CutCount = kMaxCutEntries;
        const std::vector<PatternBoard> before = model_.Boards;
        EXPECT_EQ(model_.SplitBoards(), 0) << combine;
        EXPECT_EQ(model_.Boards, before) << combine;
    }
}

TEST_F(PatternEditTest, BoardWithoutEntriesIsNotSplit) {
    NewSheet(model_);
    model_.Modified = 0;
    EXPECT_EQ(model_.SplitBoards(), 0);
    EXPECT_EQ(model_.BoardCount, 1);
    EXPECT_EQ(model_.Modified, 0);
}

TEST_F(PatternEditTest, SplitRemovesTheBoardsLabel) {
    NewSheet(model_);
    model_.Layers.resize(1);
    model_.Layers[0].Entries = {"000001,sheet", "000010,part"};
    Split({{LengthCut, 1, 500.0}});
    EXPECT_EQ(model_.Layers[0].Entries, (std::vector<std::string>{"000010,part"}));
}

TEST_F(PatternEditTest, StackedMergeMakesAWidthCombinedBoardInEitherOrder) {
    for (bool reversed : {false, true}) {
        PatternModel& model = model_;
        NewSheet(model);
        ASSERT_EQ(Split({{WidthCut, 2, 500.0}}), 3);  // 1 remnant, 2 at Y 504.8, 3 at Y 0
        // Either argument order gives the same record. Its width is 500 + 4.8 + 500 = 1004.8 and
        // its Y comes from board 3 at Y 0, while Parent is board 2. One 500 entry marks the joint,
        // and each member gets ChildCount 1.
        ASSERT_EQ(reversed ? model.MergeBoards(2, 3) : model.MergeBoards(3, 2), 1);
        ASSERT_EQ(model.BoardCount, 5);
        const PatternBoard& combined = model.Boards[4];
        EXPECT_EQ(combined.CombineKind, 2);
        EXPECT_EQ(combined.Code, "000010");
        EXPECT_EQ(combined.Length, 2440.0);
        EXPECT_NEAR(combined.Width, 1004.8, 1e-9);
        EXPECT_EQ(combined.UsableWidth, 0.0);
        EXPECT_EQ(combined.Y, 0.0);
        EXPECT_EQ(combined.Parent, 2);
        ASSERT_EQ(combined.CutCount, 1);
        EXPECT_EQ(combined.Cuts[0], (CutItem{WidthCut, 1, 500.0}));
        EXPECT_EQ(model.Boards[2].ChildCount, 1);
        EXPECT_EQ(model.Boards[3].ChildCount, 1);
        EXPECT_EQ(model.CurrentBoard, 4);
    }
}

TEST_F(PatternEditTest, MergeRefusals) {
    PlaceParts({{0, 0, 600, 300}, {0, 310, 600, 300}});  // gap of 10, nothing between
    EXPECT_EQ(model_.MergeBoards(1, 2), 0);

    PlaceParts({{0, 0, 600, 40}, {0, 44.8, 600, 500}});  // the 40 mm member is dropped
    EXPECT_EQ(model_.MergeBoards(1, 2), 0);

    // An offset in Y of 0.00001 is enough to refuse, and the refusal adds no record and no child.
    PlaceParts({{0, 0, 600, 300}, {604.8, 0.00001, 600, 300}});  // side by side, Y differs
    EXPECT_EQ(model_.MergeBoards(1, 2), 0);
    EXPECT_EQ(model_.BoardCount, 3);
    EXPECT_EQ(model_.Boards[1].ChildCount, 0);
}

TEST_F(PatternEditTest, StackedMergeKeepsMembersUpToTheThresholds) {
    PlaceParts({{0, 0, 600, 100},
                {0, 104.8, 600, 100},
                {0, 209.6, 600, 100},
                {0, 314.4, 600, 100},
                {0, 419.2, 600, 100}});
    // The arguments can come in descending order. A width of 309.6 = 3 * 100 + 2 * 4.8 shows that
    // parts 1 to 3 joined and the merge stopped before parts 4 and 5.
    ASSERT_EQ(model_.MergeBoards(5, 1), 1);
    const PatternBoard& combined = model_.Boards.back();
    EXPECT_NEAR(combined.Width, 309.6, 1e-9);
    ASSERT_EQ(combined.CutCount, 1);
    EXPECT_EQ(combined.Cuts[0], (CutItem{WidthCut, 2, 100.0}));
    EXPECT_EQ(model_.Boards[3].ChildCount, 1);
    EXPECT_EQ(model_.Boards[4].ChildCount, 0);
    EXPECT_EQ(model_.Boards[5].ChildCount, 0);
}

TEST_F(PatternEditTest, SideBySideMergeNeedsRoomForItsEntries) {
    // From the right-hand end: 60, 110, 100, 216 and 232 pass every threshold; then members of
    // distinct lengths until there are `members` of them.
    for (int members : {22, 23}) {
        std::vector<double> lengths{60, 110, 100, 216, 232};
        for (int i = 0; std::ssize(lengths) < members; ++i)
            lengths.push_back(30.0 + 0.1 * i);
        NewSheet(model_);
        double x = 0.0;
        // The list is laid in reverse from X 0, so its first value lands at the right-hand end and
        // each part starts one kerf after the one before.
        for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
            PatternBoard part;
            part.Parent = 0;
            part.X = x;
            part.Length = part.UsableLength = *length;
            part.Width = part.UsableWidth = 300.0;
            model_.Boards.push_back(part);
            x += *length + 4.8;
        }
        model_.BoardCount = static_cast<int>(model_.Boards.size());
        const int merged = model_.MergeBoards(1, model_.BoardCount - 1);
        // With 22 members the combined board uses all 22 cut slots, the first for the left-most
        // part. A 23rd member would need one slot more, so that merge is refused and no member
        // gains a child.
        if (members == 22) {
            ASSERT_EQ(merged, 1);
            const PatternBoard& combined = model_.Boards.back();
            EXPECT_EQ(combined.CombineKind, 1);
            EXPECT_EQ(combined.CutCount, 22);
            EXPECT_EQ(combined.Cuts[0].Distance, lengths.back());  // from the left-hand end
            EXPECT_EQ(combined.X, 0.0);
        } else {
            EXPECT_EQ(merged, 0);
            EXPECT_EQ(model_.Boards[1].ChildCount, 0);
        }
    }
}

TEST_F(PatternEditTest, CombinedSideBySideSplitCutsEachMember) {
    NewSheet(model_);
    ASSERT_EQ(Split({{LengthCut, 2, 800.0}}), 1);  // 1 remnant, 2 at X 0, 3 at X 804.8
    // Length 800 + 4.8 + 800 = 1604.8, and the two equal 800 members share one entry with count 2.
    ASSERT_EQ(model_.MergeBoards(2, 3), 1);
    const PatternBoard& combined = model_.Boards[4];
    EXPECT_EQ(combined.CombineKind, 1);
    EXPECT_NEAR(combined.Length, 1604.8, 1e-9);
    EXPECT_EQ(combined.Cuts[0], (CutItem{LengthCut, 2, 800.0}));

    // The combined board's length entry is cut again, leaving a remnant at 1609.6 that is 1604.8 -
    // 1609.6 = -4.8 long. Each member is then cut at 600 across: for the member at X 0, the
    // remnant at Y 604.8 is 1420 - 604.8 = 815.2 wide, and its piece becomes current.
    ASSERT_EQ(Split({{WidthCut, 1, 600.0}}), 2);
    EXPECT_EQ(Codes(5), (std::vector<std::string>{"$000101", "$0001010", "$000101", "001000",
                                                  "$000101", "001000"}));
    EXPECT_NEAR(model_.Boards[6].X, 1609.6, 1e-9);
    EXPECT_NEAR(model_.Boards[6].Length, -4.8, 1e-9);
    EXPECT_NEAR(model_.Boards[9].Y, 604.8, 1e-9);
    EXPECT_NEAR(model_.Boards[9].Width, 815.2, 1e-9);
    EXPECT_EQ(model_.Boards[10].X, 0.0);
    EXPECT_EQ(model_.Boards[10].Width, 600.0);
    EXPECT_EQ(model_.CurrentBoard, 10);
    for (int i = 5; i <= 10; ++i)
        EXPECT_EQ(model_.Boards[i].Parent, 4);
}

TEST_F(PatternEditTest, CombinedStackedSplitKeepsThePlainLastSection) {
    NewSheet(model_);
    ASSERT_EQ(Split({{WidthCut, 2, 500.0}}), 3);
    ASSERT_EQ(model_.MergeBoards(2, 3), 1);
    // Each member section is cut at 1000. The first remnant starts at 1000 + 4.8 = 1004.8 and is
    // 2440 - 1004.8 = 1435.2 long, and board 6 keeps the upper member's Y of 504.8 and its width
    // of 500.
    ASSERT_EQ(Split({{LengthCut, 1, 1000.0}}), 2);
    // Sections 000100 (the lower member) and 000101 (the top one), each cut at 1000.
    EXPECT_EQ(Codes(5), (std::vector<std::string>{"$000101", "001010", "$000101", "001000"}));
    EXPECT_NEAR(model_.Boards[5].X, 1004.8, 1e-9);
    EXPECT_NEAR(model_.Boards[5].Length, 1435.2, 1e-9);
    EXPECT_NEAR(model_.Boards[6].Y, 504.8, 1e-9);
    EXPECT_NEAR(model_.Boards[6].Width, 500.0, 1e-9);
    EXPECT_EQ(model_.CurrentBoard, 8);
}

TEST_F(PatternEditTest, DeleteLineRemovesTheSubtreeAndGivesTheRoomBack) {
    NewSheet(model_);
    Split({{LengthCut, 2, 800.0}, {LengthCut, 1, 500.0}});
    model_.CurrentBoard = 3;  // the strip at X 0
    ASSERT_EQ(Split({{WidthCut, 1, 300.0}}), 3);
    ASSERT_EQ(model_.BoardCount, 7);
    ASSERT_EQ(model_.DeleteLine(0, 0), 1);
    EXPECT_EQ(model_.BoardCount, 1);
    EXPECT_EQ(model_.Boards[0].ChildCount, 0);
    EXPECT_EQ(model_.Boards[0].CutCount, 0);
    EXPECT_NEAR(model_.Boards[0].UsableLength, 2440.0, 1e-9);
    EXPECT_EQ(model_.CurrentBoard, 0);
}

TEST_F(PatternEditTest, DeleteLineShiftsTheParentsOfLaterSubtrees) {
    NewSheet(model_);
    Split({{WidthCut, 3, 400.0}});  // 1 remnant, 2 Y 809.6, 3 Y 404.8, 4 Y 0
    model_.CurrentBoard = 2;
    Split({{LengthCut, 1, 1000.0}});  // children 3 and 4; the strip at Y 0 moves to 6
    model_.CurrentBoard = 6;
    Split({{LengthCut, 1, 700.0}});  // children 7 and 8
    // Records 3 and 4 are dropped. The strip moves from 6 to 4, and its children, now at 5 and 6,
    // get Parent 4 instead of 6.
    ASSERT_EQ(model_.DeleteLine(2, 0), 1);
    ASSERT_EQ(model_.BoardCount, 7);
    EXPECT_EQ(model_.Boards[4].Y, 0.0);
    EXPECT_EQ(model_.Boards[5].Parent, 4);
    EXPECT_EQ(model_.Boards[6].Parent, 4);
    EXPECT_EQ(model_.Boards[2].ChildCount, 0);
}

TEST_F(PatternEditTest, DeleteLineDropsTheLaterEntriesOfItsDirection) {
    NewSheet(model_);
    model_.AddCutLines(10.0, LengthTrim, 1);
    model_.AddCutLines(500.0, LengthCut, 1);
    model_.AddCutLines(300.0, LengthCut, 2);
    // Removing entry 0, the trim, also drops the later length entries, so usable length returns to
    // 2440 while LengthTrim keeps 10.
    ASSERT_EQ(model_.DeleteLine(0, 0), 1);
    EXPECT_EQ(model_.Boards[0].CutCount, 0);
    EXPECT_NEAR(model_.Boards[0].UsableLength, 2440.0, 1e-9);
    EXPECT_EQ(model_.Boards[0].LengthTrim, 10.0);

    // With no entries left, or with a board index past BoardCount, the call returns 0.
    EXPECT_EQ(model_.DeleteLine(0, 0), 0);
    EXPECT_EQ(model_.DeleteLine(1, 0), 0);
}

TEST_F(PatternEditTest, DeleteLineKeepsTheOtherDirectionOfACombinedBoard) {
    NewSheet(model_);
    Split({{LengthCut, 2, 800.0}});
    model_.MergeBoards(2, 3);
    model_.AddCutLines(600.0, WidthCut, 1);
    // Only the length entry goes. The width entry moves into slot 0, slot 1 is cleared, and usable
    // length becomes 1609.6, one kerf more than the combined length of 1604.8.
    ASSERT_EQ(model_.DeleteLine(4, 0), 1);
    const PatternBoard& combined = model_.Boards[4];
    ASSERT_EQ(combined.CutCount, 1);
    EXPECT_EQ(combined.Cuts[0], (CutItem{WidthCut, 1, 600.0}));
    EXPECT_EQ(combined.Cuts[1], CutItem{});
    EXPECT_NEAR(combined.UsableLength, 1609.6, 1e-9);
}

TEST_F(PatternEditTest, DeleteLineFollowsParentLinks) {
    // A combined board of a nesting run stands before a part of another strip.
    NewSheet(model_);
    model_.Boards.resize(6);
    const int parents[] = {-1, 0, 0, 2, 2, 1};
    for (int i = 1; i < 6; ++i) {
        model_.Boards[i].Code = "B" + std::to_string(i);
        model_.Boards[i].Parent = parents[i];
    }
    model_.Boards[2].ChildCount = 2;
    model_.Boards[2].CombineKind = 1;
    model_.Boards[2].Cuts[0] = CutItem{WidthCut, 1, 100.0};
    model_.Boards[2].CutCount = 1;
    model_.BoardCount = 6;
    ASSERT_EQ(model_.DeleteLine(2, 0), 1);
    EXPECT_EQ(Codes(1), (std::vector<std::string>{"B1", "B2", "B5"}));
    // B5 keeps Parent 1 because index 1 lies before the removed records, while its own index drops
    // to 3.
    EXPECT_EQ(model_.Boards[3].Parent, 1);
}

TEST_F(PatternEditTest, DeleteLineRemovesACombinedBoardWithItsMembers) {
    NewSheet(model_);
    Split({{WidthCut, 2, 400.0}});  // 1 remnant, 2 Y 404.8, 3 Y 0
    model_.CurrentBoard = 2;
    Split({{LengthCut, 2, 800.0}});  // 3 remnant, 4 X 0, 5 X 804.8; the strip at Y 0 moves to 6
    ASSERT_EQ(model_.MergeBoards(4, 5), 1);
    ASSERT_EQ(model_.Boards[7].Parent, 4);
    // The combined board 7 hangs from member 4, so deleting board 2's line removes boards 3, 4, 5
    // and 7, leaving 4 records with the strip at index 3 under the sheet.
    ASSERT_EQ(model_.DeleteLine(2, 0), 1);
    ASSERT_EQ(model_.BoardCount, 4);
    EXPECT_EQ(model_.Boards[3].Y, 0.0);
    EXPECT_EQ(model_.Boards[3].Parent, 0);
}

TEST_F(PatternEditTest, DeleteBoardRemovesOneRecord) {
    NewSheet(model_);
    Split({{WidthCut, 1, 400.0}});  // 1 remnant, 2 piece (current)
    model_.CurrentBoard = 2;
    Split({{LengthCut, 1, 1000.0}});  // 3, 4 under 2
    model_.CurrentBoard = 1;
    // Five records less one gives the 4 returned here. Old board 3, a child of board 2, moves to
    // index 2 and its Parent follows to 1, and the current board drops to 0.
    EXPECT_EQ(model_.DeleteBoard(1), 4);
    EXPECT_EQ(model_.CurrentBoard, 0);
    EXPECT_EQ(model_.Boards[2].Parent, 1);
    EXPECT_EQ(model_.Boards[0].ChildCount, 2);  // the parent's count stays
    EXPECT_EQ(model_.DeleteBoard(0), -1);
    EXPECT_EQ(model_.DeleteBoard(4), -1);
}

}  // namespace
