// The document's build of its cutting job from the open pattern.

#include <gtest/gtest.h>

#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/kerfpilot/cutting/cuttingtestpattern.h"
#include "tests/support/tempappfolder.h"

namespace {

// Each test gets a document whose open pattern has 5 planned and 2 remaining sheets, with the
// boards of SheetWithStrips.
class DocumentBuild : public ::testing::Test {
protected:
    DocumentBuild() {
        const TestPattern tree = SheetWithStrips();
        doc.Pattern.Boards = tree.Boards;
        doc.Pattern.Kerf = 4.8;
        doc.Pattern.PlannedCount = 5;
        doc.Pattern.RemainingCount = 2;
        doc.PatternOpen = 1;
    }

    // The sheet cut into strips A and B; B cut into the parts B1 and B2.
    static TestPattern SheetWithStrips() {
        // The sheet sits at index 0 and its width cut gives two 600 strips. AddChild then raises
        // the parent's ChildCount, so the sheet and B each count two children.
        TestPattern pattern = SheetWithCuts({{WidthCut, 2, 600.0}});
        pattern.AddChild(Board("A", 0, 2440.0, 600.0));
        pattern.AddChild(Board("B", 0, 2440.0, 600.0, {{LengthCut, 2, 1200.0}}));
        pattern.AddChild(Board("B1", 2, 1200.0, 600.0));
        pattern.AddChild(Board("B2", 2, 1200.0, 600.0));
        return pattern;
    }

    // These members are declared before doc, so they are built before it and destroyed after it;
    // doc's constructor is given defaults.
    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
};

TEST_F(DocumentBuild, FillsTheDocumentsJobInTheFirstOutFirstCutOrder) {
    doc.FirstOutFirstCut = 1;
    ASSERT_EQ(doc.BuildCuttingJob(0), 1);
    EXPECT_EQ(doc.Job.ready, 1);
    EXPECT_EQ(doc.Job.groupCount, 2);
    // The totals come from the pattern's planned and remaining counts.
    EXPECT_EQ(doc.Job.totalSheets, 5);
    EXPECT_EQ(doc.Job.remainingSheets, 2);
    EXPECT_EQ(doc.Job.sheetsPerLoad, 2);
    EXPECT_EQ(doc.Job.codeTexts, (std::vector<std::string>{"CODE: A B", "CODE: B1 B2"}));
    // The order flag changes which board the second group points at (1 here, 2 below) and the
    // order of its codes.
    EXPECT_EQ(doc.Job.groups[1].boardIndex, 1);
    EXPECT_EQ(doc.Pattern.Boards[1].Code, "A");  // the pattern keeps its order

    doc.FirstOutFirstCut = 0;
    ASSERT_EQ(doc.BuildCuttingJob(0), 1);
    EXPECT_EQ(doc.Job.codeTexts, (std::vector<std::string>{"CODE: B A", "CODE: B2 B1"}));
    EXPECT_EQ(doc.Job.groups[1].boardIndex, 2);
}

TEST_F(DocumentBuild, NeedsAnOpenPatternWithBoards) {
    doc.PatternOpen = 0;
    EXPECT_EQ(doc.BuildCuttingJob(0), 0);
    doc.PatternOpen = 1;
    doc.Pattern.Boards.clear();
    EXPECT_EQ(doc.BuildCuttingJob(0), 0);
    // A build that is refused returns 0 and leaves the job as it was constructed.
    EXPECT_EQ(doc.Job.totalSheets, 1);  // untouched
}

}  // namespace
