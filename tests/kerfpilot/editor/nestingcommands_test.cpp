// The nesting screen's words without a window: a fake screen answers through a real console
// buffer, the pending rows and the job are read back, and OPT writes into a test's own plan.

#include "kerfpilot/editor/nestingcommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "kerfpilot/editor/consolebuffer.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// It stands in for both screen ports. Each print is sent through a real ConsoleBuffer, the text it
// adds is stored in Answers and its message index in Indices; the other calls only count or are
// ignored.
class FakeNestingScreen : public EditorScreenPort, public NestingScreenPort {
public:
    // A text set in Texts for an index overrides the built-in one, as a language file would;
    // otherwise the built-in text is used.
    std::string MessageText(int index, std::string_view builtIn) const override {
        const auto text = Texts.find(index);
        return text == Texts.end() ? std::string(builtIn) : text->second;
    }
    void PrintMessage(int index, std::string_view builtIn,
                      const std::vector<FormatArg>& args) override {
        Indices.push_back(index);
        // The built-in text is passed along with the chosen one, and the language-file test relies
        // on this when the two texts' conversions differ.
        Record([&] { console.PrintMessage(MessageText(index, builtIn), builtIn, args); });
    }
    void PrintFormatted(std::string_view text) override {
        Record([&] { console.PrintMessage(text); });
    }
    void PrintLine(std::string_view text) override {
        Record([&] { console.PrintLine(text); });
    }
    void ShowPendingRows() override { ++RowsShown; }
    void RefreshPlanTree() override { ++TreeRefreshes; }
    void SetInput(std::string_view) override {}
    void SubmitLine() override {}
    void FocusConsole() override { ++Focused; }
    void SetToolPushed(int, bool) override {}
    void EnableUndoRedo(bool undo, bool redo) override { UndoRedo = {undo, redo}; }
    void ShowStatusLine(int) override {}
    void Redraw() override { ++Redraws; }
    void RedrawMarks() override { ++Redraws; }
    void RedrawCrosshair() override {}

    std::map<int, std::string> Texts;  // the screen's language texts by index
    std::vector<std::string> Answers;
    std::vector<int> Indices;
    int RowsShown = 0;
    int TreeRefreshes = 0;
    int Focused = 0;
    int Redraws = 0;
    std::pair<bool, bool> UndoRedo{true, true};

private:
    // The answer as the console shows it, without the line breaks around it.
    template <typename Print>
    void Record(Print print) {
        // The buffer is measured before and after the print, so only what this call adds is kept
        // while earlier answers stay in the buffer.
        const std::size_t before = console.TextUtf8().size();
        print();
        const std::string added = console.TextUtf8().substr(before);
        Answers.push_back(added.substr(1, added.size() - 2));
    }
    ConsoleBuffer console;
};

class NestingCommandsTest : public testing::Test {
protected:
    // The sheet is 2440 by 1220 with a 4.8 blade. The pattern base.ncp is created in PLAN1 with
    // trim 20, and job.Init is given the pattern's sheet size with 4.8 and 20 twice to match.
    void SetUp() override {
        defaults.DefaultBoardLength = 2440;
        defaults.DefaultBoardWidth = 1220;
        defaults.BladeThickness = 4.8f;
        document.NCDataRoot = folder.Path() / "NCData";
        fs::create_directories(Plan());
        ASSERT_TRUE(document.CreatePattern(Plan() / "base.ncp"));
        document.Pattern.Trim = 20.0;
        job.Init(document.Pattern.SheetLength, document.Pattern.SheetWidth, 4.8, 20.0, 20.0);
    }
    fs::path Plan() const { return document.NCDataRoot / "PLAN1"; }

    // Runs a line and gives its last answer; "" when it printed none.
    std::string Run(std::string_view line) {
        // Answers and Indices are cleared so each run reports only its own output. A command may
        // print several answers, and only the last is returned.
        screen.Answers.clear();
        screen.Indices.clear();
        editor.OnConsoleCommand(line);
        return screen.Answers.empty() ? "" : screen.Answers.back();
    }
    // The cells are copied as text in the order length, width, quantity, name.
    std::vector<std::array<std::string, 4>> Rows() const {
        std::vector<std::array<std::string, 4>> rows;
        for (const PendingRow& row : commands.Rows()) {
            rows.push_back(row.Cells);
        }
        return rows;
    }
    std::vector<std::pair<std::string, int>> Pending() const {
        std::vector<std::pair<std::string, int>> pending;
        for (const PendingBoard& board : job.Pending) {
            pending.emplace_back(board.Name, board.Quantity);
        }
        return pending;
    }
    PatternFileContent ReadBack(const fs::path& path) {
        PatternFileContent content;
        std::string error;
        EXPECT_TRUE(DecodePatternFile(ReadFileBytes(path), content, error)) << path << error;
        return content;
    }

    TempAppFolder folder;
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    NestingJob job{defaults};
    FakeNestingScreen screen;
    int armed = 0;
    // Members are built in declaration order, so document, job and screen exist before editor and
    // commands take them by reference.
    PatternEditor editor{document, screen, EditorVariant{}, armed};
    NestingCommands commands{document, job, screen, editor};
};

using RowCells = std::array<std::string, 4>;
using PendingEntries = std::vector<std::pair<std::string, int>>;

TEST_F(NestingCommandsTest, AddAppendsRowsUnderTheJobsNamesAndMergesANamedBoard) {
    // Command words match in any case and need no space before the first number. An unnamed board
    // takes the job's next six-digit number, starting at 000001. Message 6 is the answer for a
    // board added.
    EXPECT_EQ(Run("ADD 600 400"), "1种待排板已经添加！");
    EXPECT_EQ(screen.Indices, std::vector<int>{6});
    EXPECT_EQ(Run("add 600 400"), "1种待排板已经添加！");
    EXPECT_EQ(Run("ADD600 400"), "1种待排板已经添加！");
    EXPECT_EQ(Run("ADD 600 400 2 P1"), "1种待排板已经添加！");
    // A board with an existing name and size adds to its quantity, 2 + 3 = 5, and answers with
    // message 7 instead of adding a row.
    EXPECT_EQ(Run("ADD 600 400 3 p1"), "待排板数量已修改！");
    EXPECT_EQ(screen.Indices, std::vector<int>{7});
    // A word where the quantity stands is no quantity: one board, and no name is read.
    EXPECT_EQ(Run("ADD 500 300 P2"), "1种待排板已经添加！");

    // Unnamed boards are numbered in order of adding, so P2's board is 000004. Sizes show one
    // decimal.
    EXPECT_EQ(Rows(), (std::vector<RowCells>{{"600.0", "400.0", "1", "000001"},
                                             {"600.0", "400.0", "1", "000002"},
                                             {"600.0", "400.0", "1", "000003"},
                                             {"600.0", "400.0", "5", "P1"},
                                             {"500.0", "300.0", "1", "000004"}}));
    EXPECT_EQ(
        Pending(),
        (PendingEntries{{"000001", 1}, {"000002", 1}, {"000003", 1}, {"P1", 5}, {"000004", 1}}));
    EXPECT_GT(screen.Redraws, 0);
}

TEST_F(NestingCommandsTest, AMergeUpdatesTheRowOfThatNameAndSizeOnly) {
    Run("ADD 600 400 1 A");
    Run("ADD 600 400 1 B");
    Run("ADD 700 400 1 B");
    // A merge needs both name and size to agree: the 700 by 400 B becomes 1 + 4 = 5, while the 600
    // by 400 B stays at 1.
    EXPECT_EQ(Run("ADD 700 400 4 B"), "待排板数量已修改！");
    EXPECT_EQ(Rows(), (std::vector<RowCells>{{"600.0", "400.0", "1", "A"},
                                             {"600.0", "400.0", "1", "B"},
                                             {"700.0", "400.0", "5", "B"}}));
}

TEST_F(NestingCommandsTest, RefusedAddsChangeNothing) {
    Run("ADD 600 400 2 P1");
    const struct {
        const char* Line;
        int Index;
        const char* Answer;
    } cases[] = {
        {"ADD", 14, "命令错误，缺少板长度数据"},
        {"ADD X 400", 14, "命令错误，缺少板长度数据"},
        {"ADD 1E3 400", 14, "命令错误，缺少板长度数据"},
        {"ADD 600", 13, "命令错误，缺少板宽度信息"},
        {"ADD 600 4,0", 13, "命令错误，缺少板宽度信息"},
        {"ADD 600 400 0", 12, "所添加待排板数量为0，待排板列表未改变！"},
        {"ADD 600 400 0 P1", 12, "所添加待排板数量为0，待排板列表未改变！"},
        {"ADD 600 400 -1", 11, "待添加板长度宽度或面积无法排入！"},
        {"ADD 600 400 -1 P1", 11, "待添加板长度宽度或面积无法排入！"},
        {"ADD 2420.1 400", 11, "待添加板长度宽度或面积无法排入！"},
        {"ADD 600 1200.1", 11, "待添加板长度宽度或面积无法排入！"},
        {"ADD - 400", 11, "待添加板长度宽度或面积无法排入！"},
    };
    // Every refused line must leave the rows and the job as the one good add left them. A bad
    // length answers 14 and a bad width 13, with 1E3 and 4,0 not read as numbers. Quantity 0
    // answers 12 even for a known name. A negative quantity, a size beyond the sheet less trim, or
    // a lone minus answers 11.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Line), c.Answer) << c.Line;
        EXPECT_EQ(screen.Indices, std::vector<int>{c.Index}) << c.Line;
        EXPECT_EQ(Rows(), (std::vector<RowCells>{{"600.0", "400.0", "2", "P1"}})) << c.Line;
        EXPECT_EQ(Pending(), (PendingEntries{{"P1", 2}})) << c.Line;
    }
    // The board that just fits the sheet less the trim is taken.
    EXPECT_EQ(Run("ADD 2420 1200"), "1种待排板已经添加！");
}

TEST_F(NestingCommandsTest, ClrEmptiesRowsAndJobWithoutAnAnswer) {
    Run("ADD 600 400 2 P1");
    Run("ADD 300 200");
    // CLR prints nothing, so Run returns an empty answer.
    EXPECT_EQ(Run("CLR"), "");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(job.Pending.empty());
}

TEST_F(NestingCommandsTest, SettSetsTheThreeTrimsWithinRange) {
    const struct {
        const char* Line;
        int Index;
        const char* Answer;
        double Trim;  // afterwards
    } cases[] = {
        {"SETT 15", 22, "完成修改裁边宽度：15.0", 15.0},
        {"SETT0", 22, "完成修改裁边宽度：0.0", 0.0},
        {"SETT 1000", 22, "完成修改裁边宽度：1000.0", 1000.0},
        {"SETT -1", 24, "命令错误，缺少裁边距离数据", 1000.0},
        {"SETT 1000.1", 24, "命令错误，缺少裁边距离数据", 1000.0},
        {"SETT", 24, "命令错误，缺少裁边距离数据", 1000.0},
        {"SETT X", 24, "命令错误，缺少裁边距离数据", 1000.0},
        {"SETT 15 2", 23, "命令错误：多余信息错误", 1000.0},
        {"SETT12.5", 22, "完成修改裁边宽度：12.5", 12.5},
    };
    // SETT takes values from 0 to 1000 inclusive and sets the pattern's trim and both trims of the
    // job together. A value out of range, missing or not a number answers 24, and an extra number
    // answers 23; both keep the previous 1000.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Line), c.Answer) << c.Line;
        EXPECT_EQ(screen.Indices, std::vector<int>{c.Index}) << c.Line;
        EXPECT_EQ(document.Pattern.Trim, c.Trim) << c.Line;
        EXPECT_EQ(job.Trim, c.Trim) << c.Line;
        EXPECT_EQ(job.SecondTrim, c.Trim) << c.Line;
    }
}

TEST_F(NestingCommandsTest, MessagesFromTheLanguageFileFallBackWhenTheirConversionsDiffer) {
    // A language text with %s where the built-in text formats a number is not used, so the
    // built-in answer appears; %.2f agrees and gives 15.00.
    screen.Texts[22] = "裁边：%s";
    EXPECT_EQ(Run("SETT 15"), "完成修改裁边宽度：15.0");
    screen.Texts[22] = "裁边=%.2f";
    EXPECT_EQ(Run("SETT 15"), "裁边=15.00");
    screen.Texts[16] = "完成%s";
    Run("ADD 2400 1100");
    // The usable share is 2400 × 1100 / (2440 × 1220) = 2,640,000 / 2,976,800 ≈ 88.7%. Message 16
    // with %s falls back, while %d and %.0f give 1 and 89.
    EXPECT_EQ(Run("OPT"), "所有工件均已处理！\n共需要1块板，板材平均利用率:88.7%");
    screen.Texts[16] = "共%d块，利用率%.0f%%";
    // ResetToSheet clears the layout from the first OPT, since a sheet that already holds cuts
    // refuses nesting.
    document.Pattern.ResetToSheet();
    Run("ADD 2400 1100");
    EXPECT_EQ(Run("OPT"), "共1块，利用率89%");
}

// Three layouts: two sheets of A, then B, then C, each filling a sheet's width. A bears the name
// the nesting gives a part of its size, so that its layout repeats.
class ThreeLayouts : public NestingCommandsTest {
protected:
    void SetUp() override {
        NestingCommandsTest::SetUp();
        // Average use for four sheets is (2 × 2400 + 2000 + 1800) × 1100 / (4 × 2440 × 1220) =
        // 9,460,000 / 11,907,200 ≈ 79.4%.
        Run("ADD 2400 1100 2 L2400.0_W1100.0");
        Run("ADD 2000 1100 1 B");
        Run("ADD 1800 1100 1 C");
    }
};

TEST_F(ThreeLayouts, OptWritesTheOpenFileAndTwoNewOnesAndSumsTheirRepeats) {
    // The first layout goes into the open base.ncp with count 2 because A repeats. Further layouts
    // are named from the upper-cased base with _001 and _002, and the last file written becomes
    // the open, unmodified pattern.
    EXPECT_EQ(Run("OPT"), "所有工件均已处理！\n共需要4块板，板材平均利用率:79.4%");
    const std::vector<std::pair<fs::path, int>> files{
        {Plan() / "base.ncp", 2}, {Plan() / "BASE_001.NCP", 1}, {Plan() / "BASE_002.NCP", 1}};
    for (const auto& [path, repeats] : files) {
        const PatternFileContent content = ReadBack(path);
        EXPECT_EQ(content.PlannedCount, repeats) << path;
        EXPECT_EQ(content.RemainingCount, repeats) << path;
        EXPECT_GT(content.Boards.size(), 1u) << path;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Plan()), fs::directory_iterator()), 3);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(job.Pending.empty());
    EXPECT_EQ(document.PatternName, "BASE");
    EXPECT_EQ(document.PatternPath, Plan() / "BASE_002.NCP");
    EXPECT_EQ(document.Pattern.PlannedCount, 1);
    EXPECT_EQ(document.Pattern.CurrentBoard, 0);
    EXPECT_EQ(document.Pattern.Modified, 0);
    EXPECT_EQ(screen.TreeRefreshes, 1);
}

TEST_F(ThreeLayouts, EoptNamesFurtherSheetsInLowerCase) {
    screen.Texts[19] = "EOPT: %d, %.1f%%%%";
    EXPECT_EQ(Run("EOPT"), "EOPT: 4, 79.4%");
    // Under EOPT the further files carry a lower-case .ncp extension.
    EXPECT_TRUE(fs::is_regular_file(Plan() / "BASE_001.ncp"));
    EXPECT_TRUE(fs::is_regular_file(Plan() / "BASE_002.ncp"));
}

TEST_F(ThreeLayouts, AFileThatCannotBeWrittenStopsTheRunWithThePendingBoardsBeforeIt) {
    // A folder at BASE_001.NCP makes the second write fail, and the run stops there. base.ncp
    // keeps A's two sheets, no BASE_002 is made, B and C return to the job and the rows, and the
    // failure is also added to the document's log.
    fs::create_directory(Plan() / "BASE_001.NCP");
    const std::string failed =
        "图案文件无法写入：" + (Plan() / "BASE_001.NCP").string() + "，原因：目标是一个文件夹";
    Run("OPT");
    EXPECT_EQ(screen.Answers, (std::vector<std::string>{failed, "已写入1个图案文件，共2块板"}));
    EXPECT_TRUE(std::any_of(document.LogLines.begin(), document.LogLines.end(),
                            [&](const std::string& line) { return line.ends_with(failed); }));
    EXPECT_EQ(ReadBack(Plan() / "base.ncp").PlannedCount, 2);
    EXPECT_FALSE(fs::exists(Plan() / "BASE_002.NCP"));
    EXPECT_EQ(Pending(), (PendingEntries{{"B", 1}, {"C", 1}}));
    EXPECT_EQ(Rows(), (std::vector<RowCells>{{"2000.0", "1100.0", "1", "B"},
                                             {"1800.0", "1100.0", "1", "C"}}));
    // The open pattern is the sheet on file, not the layout that was not written.
    EXPECT_EQ(document.PatternPath, Plan() / "base.ncp");
    EXPECT_EQ(document.PatternName, "base");
    EXPECT_EQ(document.Pattern.PlannedCount, 2);
    EXPECT_EQ(document.Pattern.Modified, 0);
    EXPECT_EQ(screen.TreeRefreshes, 1);
}

TEST_F(NestingCommandsTest, AnOpenFileThatCannotBeWrittenLeavesABareSheetAndTheBoardsPending) {
    // With a folder in place of base.ncp, the very first write fails. The sheet is left with no
    // cuts and undo state 0, and P1 stays pending with quantity 2.
    fs::remove(Plan() / "base.ncp");
    fs::create_directory(Plan() / "base.ncp");
    Run("ADD 600 400 2 P1");
    EXPECT_EQ(Run("OPT"),
              "图案文件无法写入：" + (Plan() / "base.ncp").string() + "，原因：目标是一个文件夹");
    EXPECT_EQ(screen.Answers.size(), 1u);
    EXPECT_EQ(Pending(), (PendingEntries{{"P1", 2}}));
    EXPECT_EQ(Rows(), (std::vector<RowCells>{{"600.0", "400.0", "2", "P1"}}));
    ASSERT_EQ(document.Pattern.Boards.size(), 1u);
    EXPECT_EQ(document.Pattern.Boards[0].CutCount, 0);
    EXPECT_EQ(document.Pattern.GetUndoRedoState(), 0);
}

TEST_F(NestingCommandsTest, ARunPlacingNothingAfterWrittenSheetsTakesNoFurtherName) {
    Run("ADD 2400 1100 1 BIG");
    Run("ADD 1000 500 1 SMALL");
    // A trim of 100 leaves 2340 by 1120 usable, and BIG's 2400 exceeds it. Only SMALL is placed
    // into base.ncp, and the remainder that places nothing takes no numbered name.
    Run("SETT 100");  // BIG no longer fits
    EXPECT_EQ(Run("OPT"), "已写入1个图案文件，共1块板");
    EXPECT_EQ(screen.Answers.front(), "部分待排板尺寸超限");
    EXPECT_EQ(std::distance(fs::directory_iterator(Plan()), fs::directory_iterator()), 1);
    EXPECT_EQ(document.PatternPath, Plan() / "base.ncp");
    EXPECT_EQ(document.Pattern.Modified, 0);
    EXPECT_EQ(Rows(), (std::vector<RowCells>{{"2400.0", "1100.0", "1", "BIG"}}));
    EXPECT_EQ(screen.TreeRefreshes, 1);
}

TEST_F(NestingCommandsTest, FailedRunsRefillTheRowsFromTheJob) {
    // With nothing pending, OPT and EOPT both fail, EOPT with message 20. Each failed run
    // refreshes the plan tree, three times here, and refills the rows from the job.
    EXPECT_EQ(Run("OPT"), "部分待排板尺寸超限");
    EXPECT_EQ(Run("EOPT"), "切割线生成失败！");
    EXPECT_EQ(screen.Indices, std::vector<int>{20});
    Run("ADD 2400 1100 1 BIG");
    Run("SETT 100");
    EXPECT_EQ(Run("EOPT"), "切割线生成失败！");
    EXPECT_EQ(Rows(), (std::vector<RowCells>{{"2400.0", "1100.0", "1", "BIG"}}));
    EXPECT_EQ(Pending(), (PendingEntries{{"BIG", 1}}));
    EXPECT_EQ(screen.TreeRefreshes, 3);
}

TEST_F(NestingCommandsTest, ASheetWithCutsRefusesNestingWithoutTheStepsAfterACommand) {
    Run("ADD 600 400");
    // After TW 15 the sheet holds cut data. The undo and redo states are set false beforehand so
    // the checks show that a refused OPT (message 15) or EOPTIMISE (message 18) does not touch
    // them and does not redraw.
    Run("TW 15");
    const int redraws = screen.Redraws;
    screen.UndoRedo = {false, false};
    EXPECT_EQ(Run("OPT"), "当前图案中已存在切割信息！清除后继续！");
    EXPECT_EQ(screen.Indices, std::vector<int>{15});
    EXPECT_EQ(Run("EOPTIMISE"), "当前图案中已存在切割信息！清除后继续！");
    EXPECT_EQ(screen.Indices, std::vector<int>{18});
    EXPECT_EQ(screen.Redraws, redraws);
    EXPECT_EQ(screen.UndoRedo, std::make_pair(false, false));
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(NestingCommandsTest, ACellEditRebuildsTheJobKeepingNamesAndGoodRows) {
    Run("ADD 600 400 2 P1");
    Run("ADD 300 200 3");
    const struct {
        int Row;
        int Column;
        const char* Text;
        int Answer;
        PendingEntries Pending;
    } cases[] = {
        {0, 2, "5", 2, {{"P1", 5}, {"000001", 3}}},
        {1, 0, "abc", 1, {{"P1", 5}}},
        {1, 0, "300", 2, {{"P1", 5}, {"000001", 3}}},
        {0, 2, "0", 0, {{"000001", 3}}},
        {0, 2, "2.7", 2, {{"P1", 2}, {"000001", 3}}},
        {1, 1, "1300", 0, {{"P1", 2}}},
        {1, 1, "200", 2, {{"P1", 2}, {"000001", 3}}},
        {0, 3, "door", 2, {{"DOOR", 2}, {"000001", 3}}},
    };
    // The return value of OnCellChanged indexes these answers: 0 out of range, 1 bad format, 2
    // updated.
    const char* answers[] = {"数据越界", "数据格式非法", "数据已经更新"};
    // Each edit rebuilds job.Pending from all the rows. A row with a bad cell is left out but
    // keeps its name, so fixing it brings back 000001. Quantity 2.7 counts as 2, a width of 1300
    // exceeds the 1200 usable, and a typed name is upper-cased in the job while the cell keeps
    // what was typed.
    for (const auto& c : cases) {
        screen.Answers.clear();
        EXPECT_EQ(commands.OnCellChanged(c.Row, c.Column, c.Text), c.Answer) << c.Text;
        EXPECT_EQ(screen.Answers, std::vector<std::string>{answers[c.Answer]}) << c.Text;
        EXPECT_EQ(Pending(), c.Pending) << c.Text;
        EXPECT_EQ(commands.Rows()[c.Row].Cells[c.Column], c.Text);
    }
    // Every edit, accepted or not, returns focus to the console once.
    EXPECT_EQ(screen.Focused, std::size(cases));
}

TEST_F(NestingCommandsTest, AnEditOfAnEmptyListLeavesTheJobEmpty) {
    // The board is put straight into the job with no row on screen, so rebuilding from the empty
    // row list answers "updated" and empties the job.
    job.Pending.push_back({600, 400, 1, "X"});
    EXPECT_EQ(commands.OnCellChanged(0, 0, "1"), 2);
    EXPECT_TRUE(job.Pending.empty());
}

}  // namespace
