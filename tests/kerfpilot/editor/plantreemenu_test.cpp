// The plan tree's menu model, its file work and the end of a label edit, on a test's own data
// root.

#include "kerfpilot/editor/plantreemenu.h"

#include <gtest/gtest.h>

#include "kerfpilot/editor/treelabeledit.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/bytecodec.h"
#include "tests/kerfpilot/editor/planfolders.h"

namespace {

namespace fs = std::filesystem;
using namespace tree_command;

class PlanTreeMenu : public PlanFolders {};

// A plan hit gives the plan menu only when the second flag is true, and a pattern hit gives its
// menu only when the third is true. Otherwise there is no menu. Greyed commands follow the same
// two flags: one case greys paste, the other the list import.
TEST(TreeMenuChoice, ByWhatTheClickHitsAndWhatIsGreyed) {
    EXPECT_EQ(ChooseTreeMenu(TreeHit::Nothing, false, false), TreeMenu::Blank);
    EXPECT_EQ(ChooseTreeMenu(TreeHit::Plan, true, false), TreeMenu::Plan);
    EXPECT_EQ(ChooseTreeMenu(TreeHit::Plan, false, false), TreeMenu::None);
    EXPECT_EQ(ChooseTreeMenu(TreeHit::Pattern, false, true), TreeMenu::OpenPattern);
    EXPECT_EQ(ChooseTreeMenu(TreeHit::Pattern, true, false), TreeMenu::None);
    EXPECT_EQ(GreyedCommands(TreeMenu::Plan, false, true), std::vector<int>{kPatternPaste});
    EXPECT_EQ(GreyedCommands(TreeMenu::Plan, true, false), std::vector<int>{kPlanImportList});
    EXPECT_TRUE(GreyedCommands(TreeMenu::OpenPattern, false, false).empty());
    EXPECT_FALSE(EmptiesClipboard(kPatternCut));
    EXPECT_FALSE(EmptiesClipboard(kPatternCopy));
    EXPECT_TRUE(EmptiesClipboard(kDeleteAll));
}

TEST_F(PlanTreeMenu, NamesComeFromTheFileNameAndAnExistingFileInAnotherCaseIsThatFile) {
    // Only the file name's last extension becomes .lab. Dots in folder names stay, and a name
    // without an extension gets .lab added.
    EXPECT_EQ(CompanionPath("/d.v2/B.NCP"), fs::path("/d.v2/B.lab"));
    EXPECT_EQ(CompanionPath("/d.v2/noext"), fs::path("/d.v2/noext.lab"));
    const fs::path existing = Write("P/OAK.NCP", PatternBytes(1, 1));
    // The imported file's stem is matched without case against the plan folder, so oak.csv finds
    // OAK.NCP. With no match the stem gets ".ncp": a.b.txt becomes a.b.ncp.
    EXPECT_EQ(ImportTargetPath(Root() / "P", "/in.v2/oak.csv"), existing);
    EXPECT_EQ(ImportTargetPath(Root() / "P", "/in.v2/pine"), Root() / "P" / "pine.ncp");
    EXPECT_EQ(ImportTargetPath(Root() / "P", "/in/a.b.txt"), Root() / "P" / "a.b.ncp");
}

TEST_F(PlanTreeMenu, RemainingCountResetOnlyInSoundPatternFiles) {
    const fs::path sound = Write("P/a.ncp", PatternBytes(6, 1));
    const fs::path other = Write("P/b.ncp", "not a pattern file, though long enough for counts");
    // The remaining count is set back to the planned 6, written to the file and returned. A file
    // that is not a pattern gives nullopt and keeps its bytes.
    EXPECT_EQ(ResetRemainingCount(sound), 6);
    EXPECT_EQ(text::Uint32At(ReadFileBytes(sound), kRemainingCountOffset), 6u);
    EXPECT_EQ(ResetRemainingCount(other), std::nullopt);
    EXPECT_EQ(ReadFileBytes(other), "not a pattern file, though long enough for counts");
}

// Summary uses %s, so the built-in summary is used instead. Replaced uses %d and is kept, filled
// with the replaced count 1. Of 3 chosen files with one failed path, 2 succeeded. The log holds
// the summary and then each failed path. With default texts and nothing replaced, the log has one
// line and no replaced part.
TEST_F(PlanTreeMenu, ImportReportFallsBackFromFormatsWithOtherConversions) {
    ImportReportTexts texts;
    texts.Summary = "%s tried";
    texts.Replaced = "，%d replaced";
    const ImportReport report = MakeImportReport(texts, 3, 1, {"/in/bad.csv"});
    EXPECT_EQ(report.Text,
              "导入第三方图案文件完成！\n共选择导入3个第三方图案，2成功，1失败，1 replaced！\n"
              "导入失败第三方图案文件如下：\n/in/bad.csv");
    ASSERT_EQ(report.LogLines.size(), 2u);
    EXPECT_EQ(report.LogLines[1], "/in/bad.csv");
    EXPECT_EQ(MakeImportReport({}, 2, 0, {}).LogLines,
              std::vector<std::string>{
                  "导入第三方图案文件完成！\n共选择导入2个第三方图案，2成功，0失败"});
}

TEST_F(PlanTreeMenu, ANewPatternWhosePlanIsGoneLosesItsItem) {
    CKerfpilotDoc document(defaults_);
    document.NCDataRoot = Root();
    // Creating a pattern in a plan folder that no longer exists removes the tree item, leaves
    // nothing pending and does not make the folder.
    const TreeLabelEditResult result =
        EndTreeLabelEdit(document, {kPatternNew, false, "GONE", "NEWPATTERN", std::nullopt});
    EXPECT_EQ(result.Reply, EditReply::RemoveItem);
    EXPECT_EQ(result.PendingAfter, 0);
    EXPECT_FALSE(fs::exists(Root() / "GONE"));
}

// The first edit of a pattern can be undone back to the pattern as it was made or opened.
TEST_F(PlanTreeMenu, ANewPatternsFirstEditCanBeUndoneAsAnOpenedPatterns) {
    const fs::path opened = Write("P1/OLD.ncp", PatternBytes(1, 1));
    CKerfpilotDoc document(defaults_);
    document.NCDataRoot = Root();
    // Copies board 0 first, so its cut count can be compared after the undo. Expects undo state 0
    // before the edit, 1 after one added cut, and Undo returning 2 with the cut count back as it
    // was.
    const auto undoesTheFirstEdit = [&document](const char* name) {
        const PatternBoard sheet = document.Pattern.Boards.at(0);
        EXPECT_EQ(document.Pattern.GetUndoRedoState(), 0) << name;
        ASSERT_GT(document.Pattern.AddCutLines(300.0, LengthCut, 1), 0) << name;
        EXPECT_EQ(document.Pattern.GetUndoRedoState(), 1) << name;
        EXPECT_EQ(document.Pattern.Undo(), 2) << name;
        EXPECT_EQ(document.Pattern.Boards.at(0).CutCount, sheet.CutCount) << name;
    };
    ASSERT_TRUE(document.ReadPattern(opened));
    undoesTheFirstEdit("opened");
    const TreeLabelEditResult made =
        EndTreeLabelEdit(document, {kPatternNew, false, "P1", "NEWPATTERN", "N1"});
    ASSERT_TRUE(made.PatternCreated);
    undoesTheFirstEdit("new");
}

TEST_F(PlanTreeMenu, RenamesTouchTheDocumentOnlyForTheOpenPattern) {
    const fs::path open = Write("P1/B.NCP", PatternBytes(1, 1));
    Write("P1/c.ncp", PatternBytes(1, 1));
    Write("P1/c.lab", "label");
    CKerfpilotDoc document(defaults_);
    document.NCDataRoot = Root();
    ASSERT_TRUE(document.ReadPattern(open));
    // Another pattern of the plan: its files move, the open pattern's names stay.
    EXPECT_EQ(EndTreeLabelEdit(document, {0, false, "P1", "c", "d"}).Reply, EditReply::ShowTyped);
    EXPECT_TRUE(fs::exists(Root() / "P1" / "d.ncp"));
    EXPECT_TRUE(fs::exists(Root() / "P1" / "d.lab"));
    EXPECT_EQ(document.PatternName, "B");
    // The open pattern's file is found in its own letter case.
    EXPECT_TRUE(EndTreeLabelEdit(document, {0, false, "P1", "b", "B2"}).OpenNamesChanged);
    EXPECT_EQ(document.PatternPath, Root() / "P1" / "B2.ncp");
    // The plan: only the folder part of the path changes.
    EXPECT_TRUE(EndTreeLabelEdit(document, {0, true, "P1", "P1", "Q"}).OpenNamesChanged);
    EXPECT_EQ(document.PatternPath, Root() / "Q" / "B2.ncp");
    EXPECT_EQ(document.PlanName, "Q");
    // A change of case only is no rename.
    EXPECT_EQ(EndTreeLabelEdit(document, {0, true, "Q", "Q", "q"}).Reply, EditReply::KeepOld);
    EXPECT_TRUE(fs::is_directory(Root() / "Q"));
}

}  // namespace
