// The cutting-list import without windows: a fake port answers the two dialogs and records the
// console. Every pattern file written is read back and its layout checked on its own.

#include "kerfpilot/editor/cuttinglistimport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "kerfpilot/editor/cuttinglistrows.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the import's dialogs and console. It answers the column and sheet dialogs from its
// public fields, records every header, group key, thickness, refusal and printed line, and can
// stop the work at a chosen progress update or end the session at a chosen sheet dialog. Recorded
// vectors and the session flag carry over between imports, so tests clear them or assign a fresh
// port before importing again.
class FakeImportPort : public CuttingListImportPort {
public:
    // As the dialog's OK: columns the check refuses are not taken, and the operator tries the
    // next columns or cancels.
    std::optional<ImportColumnChoice> ChooseColumns(const std::string& header,
                                                    const ImportColumnCheck& check) override {
        // Tests compare this against the expected header text, and check it stays empty to show
        // that a refused list never opens the column dialog.
        Headers.push_back(header);
        // FirstColumns is tried before Columns, so a test can offer a choice the check refuses and
        // then see the second one taken. An empty optional is skipped, and when both are empty or
        // refused the dialog ends as cancelled with nullopt.
        for (const auto& choice : {FirstColumns, Columns}) {
            if (!choice) {
                continue;
            }
            // The check accepts with an empty string. Any other text is the refusal the operator
            // would see, so it is kept in Refusals and the next choice is tried.
            if (std::string refusal = check(*choice); !refusal.empty()) {
                Refusals.push_back(std::move(refusal));
                continue;
            }
            return choice;
        }
        return std::nullopt;
    }
    std::optional<ImportSheetChoice> ChooseSheet(const std::string& groupKey,
                                                 double thickness) override {
        GroupKeys.push_back(groupKey);
        Thicknesses.push_back(thickness);
        // GroupKeys has already grown, so its size is this dialog's number counting from 1. With
        // SessionEndsAtSheet left at 0 this never matches, because the size is at least 1 here.
        if (std::ssize(GroupKeys) == SessionEndsAtSheet) {
            // Stays set for the rest of this import and after it, so SessionEnding reports true
            // from then on until the port is replaced.
            sessionEnded_ = true;
            return std::nullopt;  // as the session's end closes the dialog
        }
        return Sheet;
    }
    bool SessionEnding() const override { return sessionEnded_; }
    // Texts overrides the built-in text of one index only; every other index gets the import's own
    // text.
    std::string Message(int index, std::string_view builtIn) const override {
        const auto text = Texts.find(index);
        return text == Texts.end() ? std::string(builtIn) : text->second;
    }
    // Collects the lines of every call in order, and counts the calls so a test can check that one
    // import prints only once.
    void PrintLines(const std::vector<std::string>& lines) override {
        Lines.insert(Lines.end(), lines.begin(), lines.end());
        ++Answers;
    }

    // Each piece of work gets a fresh counter, so StopAt counts the updates of that work alone.
    std::unique_ptr<WorkProgress> StartWork(std::string_view) override {
        return std::make_unique<StopAtUpdate>(StopAt);
    }

    // Stops the import at that update (counting from 1); never at 0.
    class StopAtUpdate : public WorkProgress {
    public:
        explicit StopAtUpdate(int stopAt) : stopAt_(stopAt) {}
        // Returning false asks the import to stop. The pre-increment numbers the first update 1,
        // so StopAt 1 stops at the first update, while the default 0 never matches and the work
        // runs to the end. Each update is also checked to report done no larger than total.
        bool Update(long long done, long long total, std::string_view) override {
            EXPECT_LE(done, total);
            return ++updates_ != stopAt_;
        }

    private:
        int stopAt_;
        int updates_ = 0;
    };

    int StopAt = 0;
    int SessionEndsAtSheet = 0;  // the dialog the session ends at, counting from 1
    std::optional<ImportColumnChoice> FirstColumns;
    // 1-based column numbers of length, width, quantity, material and thickness, in that order.
    // Columns 1 to 5 fit lists headed "L,W,Q,M,T"; the mixed list, headed name, width, length,
    // material, quantity, thickness, needs 3, 2, 5, 4, 6.
    std::optional<ImportColumnChoice> Columns = ImportColumnChoice{{1, 2, 3, 4, 5}, false};
    // Sheet length and width, then the two spacing values. Set to 0 and 0, four 600 by 610 parts
    // fill a 1220 square sheet exactly, as the one-row test checks.
    std::optional<ImportSheetChoice> Sheet = ImportSheetChoice{2440, 1220, 4.8, 10};
    // Indexed overrides for the port's Message, set by tests that check how the import formats a
    // text it is given.
    std::map<int, std::string> Texts;
    std::vector<std::string> Headers;
    std::vector<std::string> GroupKeys;
    std::vector<double> Thicknesses;
    std::vector<std::string> Lines;
    std::vector<std::string> Refusals;
    int Answers = 0;  // each import answers once

private:
    // Read through SessionEnding; only ChooseSheet sets it, so it stays false unless
    // SessionEndsAtSheet is reached.
    bool sessionEnded_ = false;
};

// Parts by size, the shorter side first unless the grain counts.
using Tally = std::map<std::pair<long long, long long>, long long>;

// Sizes are kept in tenths of a millimetre, rounded, so 600 and 600.0 from different sources fall
// on one key. Without grain the shorter side goes first: 600 by 400 is counted under (4000, 6000),
// the same key as 400 by 600.
void Count(Tally& tally, double length, double width, long long quantity, bool keepGrain) {
    auto l = std::llround(length * 10);
    auto w = std::llround(width * 10);
    if (!keepGrain && l > w) {
        std::swap(l, w);
    }
    tally[{l, w}] += quantity;
}

// A finished part whose code begins with '$' is not counted as a part cut from the list.
bool IsCutPart(const PatternBoard& board) {
    return IsFinishedPart(board) && !board.Code.starts_with('$');
}

// Each test gets its own temporary app folder, a document built on defaults the test can read
// back, the plan folder NCData/P1 and a fresh fake port.
class CuttingListImporting : public testing::Test {
protected:
    // Set before any import so that the document's event log and pattern output land inside the
    // temporary folder. The plan folder must exist, because tests list it, count its entries and
    // check that it stays empty.
    void SetUp() override {
        document.AppFolder = folder.Path();
        document.LogPath = folder.Path() / "log" / "run.log";
        fs::create_directories(plan);
    }

    // Each line reported, as the event log holds it.
    void ExpectLogged(const std::vector<std::string>& lines) const {
        // In the log a console line's line breaks become spaces, and the text must end a logged
        // line right after " 1 ".
        for (std::string line : lines) {
            // The copy is changed rather than the input, because the same lines are also compared
            // as printed.
            std::replace(line.begin(), line.end(), '\n', ' ');
            EXPECT_TRUE(std::any_of(
                document.LogLines.begin(), document.LogLines.end(),
                [&](const std::string& logged) { return logged.ends_with(" 1 " + line); }))
                << line;
        }
    }

    // The test writes its text as UTF-8 and converts it to the code page, so one literal can be
    // written as a UTF-8 list or as a list in the ANSI code page, which the suite's instantiation
    // names GBK.
    fs::path WriteList(const std::string& utf8, int codePage = text::kCodePageUtf8,
                       const std::string& name = "list.csv") {
        return folder.WriteFile(name, text::Utf8ToCodePage(utf8, codePage));
    }

    // Always imports into the fixture's document and plan through the fixture's port, so port
    // fields set before the call take effect and its recordings keep growing across calls.
    CuttingListImportResult Import(const fs::path& list) {
        return ImportCuttingList(document, plan, list, port);
    }

    // A label item that prints the row's field of that index.
    void PrintField(int index) {
        CLabelItem item;
        item.Kind = ItemKind::DynamicText;
        item.FieldIndex = index;
        document.LabelTemplate.Template.Items.push_back(item);
    }

    // Decoding and the nesting check both report through EXPECT, not ASSERT, so a bad file is
    // named and the test goes on with whatever decoded.
    PatternFileContent ReadBack(const fs::path& file) {
        PatternFileContent content;
        std::string error;
        EXPECT_TRUE(DecodePatternFile(ReadFileBytes(file), content, error)) << file << error;
        EXPECT_EQ(CheckNestedSheet(content.Boards, content.Kerf), std::vector<std::string>{})
            << file;
        return content;
    }

    // The parts of every file times its sheets.
    Tally CutParts(const CuttingListImportResult& result, bool keepGrain) {
        Tally tally;
        for (const fs::path& file : result.PatternFiles) {
            const PatternFileContent content = ReadBack(file);
            for (const PatternBoard& board : content.Boards) {
                if (IsCutPart(board)) {
                    Count(tally, board.Length, board.Width, content.PlannedCount, keepGrain);
                }
            }
        }
        return tally;
    }

    // The same and the rows of the left file.
    Tally CutAndLeft(const CuttingListImportResult& result, bool keepGrain) {
        // Needs port.Columns to hold the columns the import used, because the left rows are read
        // back through that same map.
        Tally tally = CutParts(result, keepGrain);
        if (!result.LeftFile.empty()) {
            const CuttingListText left = ParseCuttingList(ReadFileBytes(result.LeftFile));
            const auto& columns = port.Columns->Columns;
            for (const CuttingListLine& line : left.Rows) {
                const Fields fields = SplitListRow(line.Text, true).Fields;
                // Columns are 1-based, so column 3 reads fields[2]. A column past the row's end
                // reads as 0, and the guard below then skips that row.
                const auto at = [&](int column) {
                    const int index = columns[column] - 1;
                    return index < std::ssize(fields) ? atof(fields[index].c_str()) : 0.0;
                };
                // Only rows that would form a real part are counted: quantity at least 1 and both
                // sides above 0. Left rows with bad fields add nothing, and the quantity is
                // rounded to whole parts.
                if (at(kQuantityColumn) >= 1 && at(kLengthColumn) > 0 && at(kWidthColumn) > 0) {
                    Count(tally, at(kLengthColumn), at(kWidthColumn),
                          std::llround(at(kQuantityColumn)), keepGrain);
                }
            }
        }
        return tally;
    }
    using Fields = std::vector<std::string>;

    // Members are built in declaration order: the temporary folder uses folder's path and the
    // document holds defaults, so both must come after what they use.
    TempAppFolder folder;
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    fs::path plan = folder.Path() / "NCData" / "P1";
    FakeImportPort port;
};

// Columns reordered: name, width, length, material, quantity, thickness.
constexpr char kMixedList[] =
    "名称,宽度,长度,材料,数量,厚度\r\n"
    "侧板,400,600,橡木,5,18\r\n"
    "顶板,300,800,Oak,7,18\r\n"
    "背板,550,1150,橡木,3,18\r\n"
    "门板,450,700,Oak,4,18\r\n"
    "超长,500,3000,橡木,2,18\r\n"
    "隔板,250,500,橡木,9,25\r\n";

// The parameter is the code page the mixed list is written in.
class ListEncodings : public CuttingListImporting, public testing::WithParamInterface<int> {};

TEST_P(ListEncodings, GroupsNestIntoSoundFilesAndEveryPartIsAccountedFor) {
    const int codePage = GetParam();
    // Maps the reordered columns: length is the third, width the second, quantity the fifth,
    // material the fourth and thickness the sixth.
    port.Columns = ImportColumnChoice{{3, 2, 5, 4, 6}, false};
    const fs::path list = WriteList(kMixedList, codePage);
    const CuttingListImportResult result = Import(list);

    ASSERT_TRUE(result.Ran);
    EXPECT_EQ(port.Headers, (std::vector<std::string>{"名称,宽度,长度,材料,数量,厚度"}));
    // One dialog for each material and thickness, in the order each first appears in the list.
    // Materials that differ only in script or case stay apart, and the dialog shows the material
    // as the list spells it.
    EXPECT_EQ(port.GroupKeys, (std::vector<std::string>{"橡木_H18", "Oak_H18", "橡木_H25"}));
    EXPECT_EQ(port.Thicknesses, (std::vector<double>{18, 18, 25}));
    EXPECT_TRUE(fs::exists(plan / "橡木_H18_001.NCP"));
    // The file name upper-cases the material, so "Oak" becomes OAK_H18_001.NCP.
    EXPECT_TRUE(fs::exists(plan / "OAK_H18_001.NCP"));
    EXPECT_TRUE(fs::exists(plan / "橡木_H25_001.NCP"));
    EXPECT_EQ(ReadBack(plan / "OAK_H18_001.NCP").Material, "OAK_H18");
    EXPECT_EQ(ReadBack(plan / "橡木_H25_001.NCP").Thickness, 25.0);

    // Holds every row of the list, the 3000 mm one too. That row is longer than the 2440 sheet, so
    // it can only come back through the left file.
    Tally listed;
    for (const auto& [l, w, q] : {std::tuple{600, 400, 5},
                                  {800, 300, 7},
                                  {1150, 550, 3},
                                  {700, 450, 4},
                                  {3000, 500, 2},
                                  {500, 250, 9}}) {
        Count(listed, l, w, q, false);
    }
    // Equal tallies mean no part was lost or doubled: the parts cut times their sheets, plus the
    // left rows, give back every row of the list.
    EXPECT_EQ(CutAndLeft(result, false), listed);

    // The 3000 mm row is left, in the list's encoding and line ends, under the header and an
    // empty line.
    EXPECT_EQ(result.LeftFile, folder.Path() / "list_LEFT.csv");
    // The left file keeps the list's code page and CRLF line ends, and puts an empty line between
    // the header and the rows.
    EXPECT_EQ(ReadFileBytes(result.LeftFile),
              text::Utf8ToCodePage(
                  "名称,宽度,长度,材料,数量,厚度\r\n\r\n超长,500,3000,橡木,2,18\r\n", codePage));
    ASSERT_FALSE(port.Lines.empty());
    EXPECT_EQ(port.Lines.front(), "第6行未导入：尺寸超出板材");
    // The utilisation figure is taken from the printed line itself, after its last colon, so only
    // the text around it and the sheet count are checked here.
    EXPECT_EQ(port.Lines.back(), "存在未排列数据，请在文件：" + result.LeftFile.string() +
                                     "中查看！\n共需要:" + std::to_string(result.Sheets) +
                                     "块板,板材平均利用率:" +
                                     port.Lines.back().substr(port.Lines.back().rfind(':') + 1));
    EXPECT_TRUE(port.Lines.back().ends_with("%"));
    ExpectLogged(port.Lines);
    // The sheet answered in the dialog becomes the new default length.
    EXPECT_EQ(defaults.DefaultBoardLength, 2440.0);
}

INSTANTIATE_TEST_SUITE_P(GbkAndUtf8, ListEncodings,
                         testing::Values(text::kCodePageAnsi, text::kCodePageUtf8));

// The list ends without a line break and its material contains a slash, which the file name turns
// into an underscore. Four 600 by 610 parts on one 1220 square sheet give 1,464,000 / 1,488,400 ≈
// 0.984, printed as 98.4%.
TEST_F(CuttingListImporting, OneRowMakesOneFileAndTheSummary) {
    port.Sheet = ImportSheetChoice{1220, 1220, 0, 0};
    const CuttingListImportResult result = Import(WriteList("L,W,Q,M,T\n600,610,4,M/1,18"));
    ASSERT_EQ(result.PatternFiles, (std::vector<fs::path>{plan / "M_1_H18_001.NCP"}));
    const PatternFileContent content = ReadBack(result.PatternFiles[0]);
    EXPECT_EQ(content.PlannedCount, 1);
    EXPECT_EQ(std::count_if(content.Boards.begin(), content.Boards.end(), IsCutPart), 4);
    EXPECT_NEAR(content.Utilisation, 600.0 * 610 * 4 / (1220.0 * 1220), 1e-4);
    EXPECT_EQ(port.Lines, (std::vector<std::string>{
                              "下料清单所有工件均已处理！\n共需要1块板，板材平均利用率:98.4%"}));
    EXPECT_TRUE(result.LeftFile.empty());
    EXPECT_EQ(defaults.DefaultBoardLength, 1220.0);  // the sheet accepted becomes the default
}

// Stopped at any point, the import ends with whole files, and every board it did not cut is in
// the left file, in a row of the list with its quantity the number not cut.
TEST_F(CuttingListImporting, StoppedItLeavesWholeFilesAndTheRestInTheLeftFile) {
    // A 1220 square sheet spreads the list over several sheets and files, so there are several
    // points at which stopping can fall.
    port.Columns = ImportColumnChoice{{3, 2, 5, 4, 6}, false};
    port.Sheet = ImportSheetChoice{1220, 1220, 4.8, 10};
    const fs::path list = WriteList(kMixedList);
    // The tally of an import left to finish, which each stopped run must match once its left file
    // is added in.
    const Tally whole = CutAndLeft(Import(list), false);
    // Field 4, counting from 0, is the quantity. Blanking it lets a left row whose quantity shrank
    // to the number not cut still match its list row.
    const auto withoutQuantity = [](std::string_view row) { return ReplaceListField(row, 4, ""); };
    std::set<std::string> listRows;
    for (const CuttingListLine& line : ParseCuttingList(kMixedList).Rows) {
        listRows.insert(withoutQuantity(line.Bytes));
    }
    // The plan is emptied before each run so earlier files take no names. Earlier left files are
    // kept, and each run's left file is read from result.LeftFile rather than from a fixed name.
    for (const int stopAt : {1, 2, 3}) {
        fs::remove_all(plan);
        fs::create_directories(plan);
        port.Lines.clear();
        port.StopAt = stopAt;
        const CuttingListImportResult result = Import(list);
        EXPECT_EQ(CutAndLeft(result, false), whole) << stopAt;
        for (const CuttingListLine& line : ParseCuttingList(ReadFileBytes(result.LeftFile)).Rows) {
            EXPECT_TRUE(listRows.contains(withoutQuantity(line.Bytes))) << line.Bytes;
        }
        EXPECT_TRUE(port.Lines.back().starts_with("导入已取消！未导入的工件已列入文件：" +
                                                  result.LeftFile.string()))
            << port.Lines.back();
        EXPECT_NE(
            std::find_if(port.Lines.begin(), port.Lines.end(),
                         [](const std::string& line) { return line.ends_with("：导入已取消"); }),
            port.Lines.end())
            << stopAt;
    }
}

// The byte order mark comes back first, followed by the header, an empty line and the left row.
TEST_F(CuttingListImporting, ALeftFileKeepsTheByteOrderMark) {
    const CuttingListImportResult result =
        Import(folder.WriteFile("l.csv", "\xEF\xBB\xBFL,W,Q,M,T\n9000,400,1,A,18\n"));
    EXPECT_EQ(ReadFileBytes(result.LeftFile), "\xEF\xBB\xBFL,W,Q,M,T\n\n9000,400,1,A,18\n");
}

// A header whose first character is U+FEFF, after an empty first line, in a list without the
// mark: the left file gets the mark before it, or its bytes would be taken for the mark.
TEST_F(CuttingListImporting, AHeaderThatBeginsWithTheMarksBytesKeepsThemInTheLeftFile) {
    // The empty first line is not carried over. Reading the left file removes one mark, so the
    // mark added in front keeps the header's own leading bytes, and both files parse to the same
    // header bytes.
    const std::string list =
        "\n\xEF\xBB\xBF"
        "L,W,Q,M,T\n9000,400,1,A,18\n";
    const CuttingListImportResult result = Import(folder.WriteFile("l.csv", list));
    const std::string left = ReadFileBytes(result.LeftFile);
    EXPECT_EQ(left,
              "\xEF\xBB\xBF\xEF\xBB\xBF"
              "L,W,Q,M,T\n\n9000,400,1,A,18\n");
    EXPECT_EQ(ParseCuttingList(left).HeaderBytes, ParseCuttingList(list).HeaderBytes);
}

// A list of one named column whose only row left holds control bytes: the left file, nearly all
// control bytes, still reads as a list with the header.
TEST_F(CuttingListImporting, ALeftFileOfControlBytesUnderAHeaderWithoutCommasReadsBack) {
    // The header has one field while each row has five, and twenty good 100 by 100 rows are
    // imported, so only the control-byte row is left.
    std::string list = "Parts\n";
    for (int i = 0; i < 20; ++i) {
        list += "100,100,1,A,18\n";
    }
    const std::string controlRow = "\x01\x02\x03\x04\x05\x06\x07\x08";
    list += controlRow + "\n";
    const CuttingListImportResult result = Import(folder.WriteFile("l.csv", list));
    const std::string left = ReadFileBytes(result.LeftFile);
    ASSERT_EQ(left, "Parts\n\n" + controlRow + "\n");
    // The left file, though it is mostly control bytes, is not refused when read back as a list.
    EXPECT_EQ(ParseCuttingList(left).Refusal, ListRefusal::None);
    EXPECT_EQ(ParseCuttingList(left).HeaderBytes, "Parts");
}

TEST_F(CuttingListImporting, TheSummaryTextComesThroughTheCheckedFormatter) {
    // The text's "\\n" is printed as a line break. A format with one integer and one floating
    // conversion is accepted, and the line begins with the sheet count 1.
    port.Texts[163] = "完成\\n%d 块 %.1f%%%%";
    Import(WriteList("L,W,Q,M,T\n600,400,1,A,18"));
    EXPECT_TRUE(port.Lines.back().starts_with("完成\n1 块 ")) << port.Lines.back();
    port.Texts[163] = "完成 %s";  // a conversion of another kind falls back
    port.Lines.clear();
    Import(WriteList("L,W,Q,M,T\n600,400,1,A,18"));
    // A "%s" does not fit the values passed, so the built-in summary is printed instead of the
    // override.
    EXPECT_TRUE(port.Lines.back().starts_with("下料清单所有工件均已处理！\n共需要1块板"));
}

// With grain kept, 400 by 600 and 600 by 400 stay two sizes of 3 and 2 parts; turned, they become
// one size of 5.
TEST_F(CuttingListImporting, KeepGrainKeepsTurnedSizesApart) {
    const std::string list = "L,W,Q,M,T\n400,600,3,A,18\n600,400,2,A,18\n";
    port.Columns->KeepGrain = true;
    const CuttingListImportResult kept = Import(WriteList(list));
    Tally apart;
    Count(apart, 400, 600, 3, true);
    Count(apart, 600, 400, 2, true);
    EXPECT_EQ(CutAndLeft(kept, true), apart);

    // The plan is emptied so the second import gets the same file names and none of the first
    // import's files is counted twice.
    fs::remove_all(plan);
    fs::create_directories(plan);
    port.Columns->KeepGrain = false;
    const CuttingListImportResult turned = Import(WriteList(list));
    Tally together;
    Count(together, 400, 600, 5, false);
    EXPECT_EQ(CutAndLeft(turned, false), together);
}

TEST_F(CuttingListImporting, EqualSheetsShareOneLabelLayer) {
    // FieldIndex counts from 0, so 5 is the sixth column, N. Index 9 reads nothing, and its part
    // of each entry becomes NONE.
    PrintField(5);  // the name column
    PrintField(9);  // no such column
    port.Sheet = ImportSheetChoice{2440, 1220, 4.8, 10};
    const CuttingListImportResult same = Import(WriteList("L,W,Q,M,T,N\n1200,600,12,A,18,P1\n"));
    ASSERT_EQ(same.PatternFiles.size(), 1u);
    const PatternFileContent content = ReadBack(same.PatternFiles[0]);
    // Twelve 1200 by 600 parts on three sheets means four per sheet. All three sheets carry the
    // same labels, so they share one layer with SheetCount 3.
    EXPECT_EQ(content.PlannedCount, 3);
    ASSERT_EQ(content.Layers.size(), 1u);
    EXPECT_EQ(content.Layers[0].SheetCount, 3);
    ASSERT_EQ(content.Layers[0].Entries.size(), 4u);
    for (const std::string& entry : content.Layers[0].Entries) {
        EXPECT_TRUE(entry.starts_with("L1200.0_W600.0_")) << entry;
        EXPECT_TRUE(entry.ends_with(",P1,NONE")) << entry;
    }
    fs::remove_all(plan);
    fs::create_directories(plan);
    // Same sizes but different names: two sheets of four, each needing its own labels, so two
    // layers of one sheet each.
    const CuttingListImportResult differ =
        Import(WriteList("L,W,Q,M,T,N\n1200,600,4,A,18,P1\n1200,600,4,A,18,P2\n"));
    ASSERT_EQ(differ.PatternFiles.size(), 1u);
    const PatternFileContent two = ReadBack(differ.PatternFiles[0]);
    EXPECT_EQ(two.PlannedCount, 2);
    ASSERT_EQ(two.Layers.size(), 2u);
    EXPECT_EQ(two.Layers[0].SheetCount, 1);
    EXPECT_TRUE(two.Layers[0].Entries.at(3).ends_with(",P1,NONE"));
    EXPECT_TRUE(two.Layers[1].Entries.at(0).ends_with(",P2,NONE"));
}

// Field 5 is the name and field 6 the barcode, both counted from 0.
TEST_F(CuttingListImporting, AQuotedCommaInAPrintedFieldKeepsTheLaterFieldsInPlace) {
    PrintField(5);  // the name
    PrintField(6);  // the barcode number
    const CuttingListImportResult result =
        Import(WriteList("L,W,Q,M,T,N,B\n1200,600,1,A,18,\"Door, left\",6901234567892\n"));
    ASSERT_EQ(result.PatternFiles.size(), 1u);
    const PatternFileContent content = ReadBack(result.PatternFiles[0]);
    ASSERT_EQ(content.Layers.size(), 1u);
    ASSERT_EQ(content.Layers[0].Entries.size(), 1u);
    // The quoted comma inside the name comes out as a full-width comma, so the barcode stays the
    // next comma-separated field of the entry.
    EXPECT_TRUE(content.Layers[0].Entries[0].ends_with(",Door， left,6901234567892"))
        << content.Layers[0].Entries[0];
}

TEST_F(CuttingListImporting, BadRowsAreNamedByLineAndTheRestIsImported) {
    const std::string list = std::string(
                                 "L,W,Q,M,N\n"
                                 "abc,400,1,A,x\n"        // 2
                                 "-600,400,1,A,x\n"       // 3
                                 "600,0,1,A,x\n"          // 4
                                 "600,400,0,A,x\n"        // 5
                                 "600,400,2.5,A,x\n"      // 6
                                 "600,400,100001,A,x\n"   // 7
                                 "5000,400,1,A,x\n"       // 8
                                 "600,400\n"              // 9
                                 "600,400,1,\"A,x\n"      // 10
                                 "600,400,2,A,\"x,y\"\n"  // 11: a quoted comma imports
                                 "\n")                    // 12
                             + "600,400,1,A," + std::string(4100, 'n') +
                             "\n"                // 13
                             "600,400,3,A,x\n";  // 14
    const CuttingListImportResult result = Import(WriteList(list));
    const std::vector<std::string> expected{"第2行未导入：长度非法",     "第3行未导入：长度非法",
                                            "第4行未导入：宽度非法",     "第5行未导入：数量非法",
                                            "第6行未导入：数量非法",     "第7行未导入：数量非法",
                                            "第8行未导入：尺寸超出板材", "第9行未导入：缺少列",
                                            "第10行未导入：引号不完整",  "第13行未导入：行过长"};
    // More lines than the ten row messages, because the summary follows them.
    ASSERT_GT(port.Lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(port.Lines.begin(), port.Lines.begin() + expected.size()),
              expected);
    Tally five;
    Count(five, 600, 400, 5, false);
    EXPECT_EQ(CutParts(result, false), five);
    const CuttingListText left = ParseCuttingList(ReadFileBytes(result.LeftFile));
    // Every row named in the console is left, and the empty line is not, so there are exactly ten
    // left rows.
    ASSERT_EQ(left.Rows.size(), expected.size());
    EXPECT_EQ(left.Rows[8].Text, "600,400,1,\"A,x");
    // Twelve bytes of "600,400,1,A," plus the 4100-byte field: the line is left whole, not cut
    // short.
    EXPECT_EQ(left.Rows[9].Text.size(), 12u + 4100u);  // the long line kept whole
}

TEST_F(CuttingListImporting, MoreThanTwentyBadRowsEndInACount) {
    std::string list = "L,W,Q,M,T\n";
    for (int i = 0; i < 23; ++i) {
        list += "x,400,1,A,18\n";
    }
    Import(WriteList(list + "600,400,1,A,18\n"));
    ASSERT_EQ(port.Lines.size(), 22u);
    EXPECT_EQ(port.Lines[19], "第21行未导入：长度非法");
    EXPECT_EQ(port.Lines[20], "另有3行未导入");
}

TEST_F(CuttingListImporting, EmptyUnreadableAndCancelledListsChangeNothing) {
    // A header with only empty or blank rows does not run, and prints one line.
    EXPECT_FALSE(Import(WriteList("L,W,Q,M,T\n\n  \n")).Ran);
    EXPECT_EQ(port.Lines, (std::vector<std::string>{"下料清单文件内容为空！"}));
    port.Lines.clear();
    EXPECT_FALSE(Import(folder.Path() / "missing.csv").Ran);
    // A missing path and a folder each print two lines: the failure with the path, then its cause.
    EXPECT_FALSE(Import(folder.Path()).Ran);  // a folder
    EXPECT_EQ(port.Lines, (std::vector<std::string>{
                              "文件导入失败！" + (folder.Path() / "missing.csv").string(),
                              "原因：文件或文件夹不存在", "文件导入失败！" + folder.Path().string(),
                              "原因：目标是一个文件夹"}));
    ExpectLogged(port.Lines);

    port.Lines.clear();
    // The column dialog is cancelled: nothing is printed, no sheet dialog opens and the plan stays
    // empty.
    port.Columns.reset();
    EXPECT_FALSE(Import(WriteList("L,W,Q,M,T\n600,400,1,A,18")).Ran);
    EXPECT_TRUE(port.Lines.empty());
    EXPECT_TRUE(port.GroupKeys.empty());
    EXPECT_TRUE(fs::is_empty(plan));
}

TEST_F(CuttingListImporting, ACancelledSheetDialogNestsOnTheDefaultSheet) {
    // With the sheet dialog cancelled, the layout uses the default sheet, a trim of 10 and the
    // default blade thickness as its kerf.
    defaults.DefaultBoardLength = 1000;
    defaults.DefaultBoardWidth = 800;
    port.Sheet.reset();
    const CuttingListImportResult result = Import(WriteList("L,W,Q,M,T\n600,400,1,A,18"));
    const PatternFileContent content = ReadBack(result.PatternFiles.at(0));
    EXPECT_EQ(content.SheetLength, 1000.0);
    EXPECT_EQ(content.SheetWidth, 800.0);
    EXPECT_EQ(content.Trim, 10.0);
    EXPECT_NEAR(content.Kerf, defaults.BladeThickness, 1e-6);
}

// A group whose pattern file cannot be written leaves its rows to the left file as the list holds
// them, whatever went into the files before (a name too long for the file system here), and the
// console names the file and the cause.
TEST_F(CuttingListImporting, RowsOfAGroupWhoseFileCannotBeWrittenAreLeftByteForByte) {
    // 45 repeats give a 90-character material, which with the _H18_001.NCP suffix makes the name
    // too long for the file system.
    std::string material;
    for (int i = 0; i < 45; ++i) {
        material += "橡木";
    }
    const std::string header = "名称,长度,宽度,数量,材料,厚度";
    // Spaces around fields and a quoted comma must come back unchanged in the left file, not
    // rebuilt from parsed fields.
    const std::vector<std::string> longRows{
        "侧板,720,560,2," + material + ",18",
        " 门板 , 600,400 ,40," + material + ",18 ",
        "\"隔板, 左\",500,250,4," + material + ",18",
    };
    const std::string list = header + "\r\n" + longRows[0] + "\r\n顶板,800,300,1,Oak,18\r\n" +
                             longRows[1] + "\r\n" + longRows[2] + "\r\n";
    port.Columns = ImportColumnChoice{{2, 3, 4, 5, 6}, false};
    const CuttingListImportResult result = Import(WriteList(list, text::kCodePageAnsi));

    // The Oak group between the long rows is still written.
    EXPECT_EQ(result.PatternFiles, (std::vector<fs::path>{plan / "OAK_H18_001.NCP"}));
    EXPECT_EQ(ReadFileBytes(result.LeftFile),
              text::Utf8ToCodePage(header + "\r\n\r\n" + longRows[0] + "\r\n" + longRows[1] +
                                   "\r\n" + longRows[2] + "\r\n"));
    const std::string longFile = (plan / (material + "_H18_001.NCP")).string();
    // Each row of the unwritten group is named by its line, then the file with its cause, then the
    // summary with one file and one sheet written.
    EXPECT_EQ(port.Lines, (std::vector<std::string>{
                              "第2行未导入：图案文件无法写入", "第4行未导入：图案文件无法写入",
                              "第5行未导入：图案文件无法写入",
                              "图案文件无法写入：" + longFile + "，原因：名称太长",
                              "有图案文件无法写入，导入未完成！未导入的工件已列入文件：" +
                                  result.LeftFile.string() + "\n已写入1个图案文件，共1块板。"}));
}

// A plan folder that takes no file, read-only or on a full disk: each file is named with the
// cause, and every row is left as the list holds it.
TEST_F(CuttingListImporting, APlanFolderThatTakesNoFileNamesTheFileAndTheCause) {
    const std::string list =
        "名称,长度,宽度,数量,材料,厚度\r\n侧板,720,560,2,橡木,18\r\n顶板,800,300,1,Oak,18\r\n";
    const fs::path path = WriteList(list, text::kCodePageAnsi);
    port.Columns = ImportColumnChoice{{2, 3, 4, 5, 6}, false};
    // Opens the test folder to everyone, so the list and its left file beside it stay reachable
    // while the plan is made unwritable.
    fs::permissions(folder.Path(), fs::perms::all);  // the list and its left file stay reachable
    const auto importRefused = [&](const std::string& cause) {
        port.Lines.clear();
        // Removing the previous left file makes every run write list_LEFT.csv again, not a
        // numbered name beside it.
        fs::remove(LeftListPath(path));
        const CuttingListImportResult result = Import(path);
        // Both groups fail, so no file is written and every row of the list is left.
        EXPECT_TRUE(result.PatternFiles.empty());
        const std::string header = "名称,长度,宽度,数量,材料,厚度\r\n";
        EXPECT_EQ(ReadFileBytes(result.LeftFile),
                  text::Utf8ToCodePage(header + "\r\n" + list.substr(header.size())));
        EXPECT_EQ(
            port.Lines,
            (std::vector<std::string>{
                "第2行未导入：图案文件无法写入", "第3行未导入：图案文件无法写入",
                "图案文件无法写入：" + (plan / "橡木_H18_001.NCP").string() + "，原因：" + cause,
                "图案文件无法写入：" + (plan / "OAK_H18_001.NCP").string() + "，原因：" + cause,
                "有图案文件无法写入，导入未完成！未导入的工件已列入文件：" +
                    result.LeftFile.string() + "\n已写入0个图案文件，共0块板。"}));
    };
    {
        // The read-only state lasts only for this block, so the plan is writable again before the
        // disk-full case.
        ReadOnlyFolder readOnly(plan);
        importRefused("没有写入权限");
    }
    FullFileSystem full(plan);
    // A full file system may not be possible to set up here; the test is then skipped rather than
    // failed.
    if (!full.Failure().empty()) {
        GTEST_SKIP() << full.Failure();
    }
    importRefused("磁盘空间已满");
}

// Lists that are no 8-bit text are refused with the cause; rows that do not read in the list's
// encoding are left as they are with the reason; the rest is read, and no file is named after
// bytes that did not read.
TEST_F(CuttingListImporting, UnreadableListsAreRefusedOrTheirBadRowsLeft) {
    port.Columns = ImportColumnChoice{{2, 3, 4, 5, 6}, false};
    const std::string header = "名称,长度,宽度,数量,材料,厚度";
    const std::string gbkHeader = text::Utf8ToCodePage(header);
    const std::string gbkRow = text::Utf8ToCodePage("侧板,720,560,2,橡木,18");
    const std::string utf8Row = "顶板,800,300,1,橡木,18";
    // The UTF-16 list is built by hand, low byte first after the mark, from the UTF-8 header and
    // row.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : text::Utf8ToUtf16(header + "\r\n" + utf8Row + "\r\n")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    std::string zip("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00", 14);
    std::string picture = "\x89PNG\r\n";  // a first line without control bytes
    // The same 200 bytes follow both lead-ins. Because 37 is odd, i * 37 % 256 gives 200 different
    // byte values.
    for (int i = 0; i < 200; ++i) {
        zip += static_cast<char>(i * 37 % 256);
        picture += static_cast<char>(i * 37 % 256);
    }
    const std::string nulRow = text::Utf8ToCodePage("门板,600,400,1,橡") + std::string(1, '\0') +
                               text::Utf8ToCodePage("木,18");
    const std::string badUtf8Row = "侧板,720,560,2," + text::Utf8ToCodePage("橡木") + ",18";
    // A case with a refusal must be refused as a whole. Otherwise it lists the left file's bytes,
    // the pattern files expected and the console's first line.
    const struct {
        const char* name;
        std::string bytes;
        std::string refusal{};  // the console's one line, the path in %s
        std::string left{};     // the left file
        std::vector<std::string> files{};
        std::string firstLine{};  // of the console
    } cases[] = {
        {"utf16", utf16,
         "下料清单文件为UTF-16编码，无法导入：%s\n请将其另存为GBK或UTF-8编码的CSV文件后再导入。"},
        {"binary", zip, "文件不是文本格式的下料清单，无法导入：%s"},
        {"picture", picture, "文件不是文本格式的下料清单，无法导入：%s"},
        {"cr",
         gbkHeader + "\r" + gbkRow + "\r" + text::Utf8ToCodePage("顶板,800,300,1,Oak,18\r"),
         "",
         "",
         {"OAK_H18_001.NCP", "橡木_H18_001.NCP"}},
        {"markedUtf8",
         "\xEF\xBB\xBF" + header + "\n" + badUtf8Row + "\n" + utf8Row + "\n",
         "",
         "\xEF\xBB\xBF" + header + "\n\n" + badUtf8Row + "\n",
         {"橡木_H18_001.NCP"},
         "第2行未导入：含有无法识别的字符（清单为UTF-8编码）"},
        {"utf8WithOneGbkRow",
         header + "\n" + utf8Row + "\n" + gbkRow + "\n",
         "",
         header + "\n\n" + gbkRow + "\n",
         {"橡木_H18_001.NCP"},
         "第3行未导入：含有无法识别的字符（清单为UTF-8编码）"},
        {"mixed",
         gbkHeader + "\r\n" + gbkRow + "\r\n" + utf8Row + "\r\n",
         "",
         gbkHeader + "\r\n\r\n" + utf8Row + "\r\n",
         {"橡木_H18_001.NCP"},
         "第3行未导入：为UTF-8编码，与清单的GBK编码不同"},
        {"nul",
         gbkHeader + "\n" + nulRow + "\n" + gbkRow + "\n",
         "",
         gbkHeader + "\n\n" + nulRow + "\n",
         {"橡木_H18_001.NCP"},
         "第2行未导入：含有控制字符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(plan);
        fs::create_directories(plan);
        port.Lines.clear();
        port.Headers.clear();
        const fs::path list = folder.WriteFile(std::string(c.name) + ".csv", c.bytes);
        const CuttingListImportResult result = Import(list);
        std::set<std::string> files;
        for (const auto& file : fs::directory_iterator(plan)) {
            files.insert(file.path().filename().string());
        }
        // The refusal text gets the list's path in place of %s, and it is the only line printed.
        if (!c.refusal.empty()) {
            EXPECT_FALSE(result.Ran);
            EXPECT_TRUE(port.Headers.empty());  // the column dialog never opens
            EXPECT_EQ(port.Lines,
                      (std::vector<std::string>{text::FormatC(c.refusal.c_str(), list.c_str())}));
            EXPECT_TRUE(files.empty());
            continue;
        }
        EXPECT_EQ(port.Headers, (std::vector<std::string>{header}));
        // Which files exist shows that no file was named after a row left unread.
        EXPECT_EQ(files, (std::set<std::string>(c.files.begin(), c.files.end())));
        EXPECT_EQ(result.LeftFile.empty() ? "" : ReadFileBytes(result.LeftFile), c.left);
        // With no first line given, the console holds only the summary, so its first line is also
        // its last.
        EXPECT_EQ(port.Lines.front(), c.firstLine.empty() ? port.Lines.back() : c.firstLine);
    }
}

// Once the good rows are imported, the left file may hold nothing but rows with control bytes:
// imported again as it is, it reads as a list and leaves them again, byte for byte.
TEST_F(CuttingListImporting, ALeftFileOfRowsWithControlBytesImportsAgainAsAList) {
    port.Columns = ImportColumnChoice{{2, 3, 4, 5, 6}, false};
    const std::string header = text::Utf8ToCodePage("名称,长度,宽度,数量,材料,厚度");
    // A NUL inside the material makes a row with a control byte.
    const std::string nulRow = text::Utf8ToCodePage("门板,600,400,1,橡") + std::string(1, '\0') +
                               text::Utf8ToCodePage("木,18");
    // Control bytes, DEL included, sit inside the material field.
    const std::string controlRow =
        text::Utf8ToCodePage("抽屉,500,300,1,") + "\x01\x02\x03\x1B\x7F" + "Oak,18";
    std::string list = header + "\r\n" + nulRow + "\r\n";
    for (int i = 0; i < 4; ++i) {
        list += text::Utf8ToCodePage(text::FormatC("侧板%d,720,560,2,橡木,18\r\n", i));
    }
    list += controlRow + "\r\n";
    // The four rows of 720 by 560 import, and only the two control-byte rows are left.
    const CuttingListImportResult first = Import(folder.WriteFile("list.csv", list));
    ASSERT_TRUE(first.Ran);
    const std::string left = header + "\r\n\r\n" + nulRow + "\r\n" + controlRow + "\r\n";
    ASSERT_EQ(ReadFileBytes(first.LeftFile), left);

    port.Lines.clear();
    // The left file is imported as a list in its own right.
    const CuttingListImportResult again = Import(first.LeftFile);
    EXPECT_TRUE(again.Ran);
    // The header reaches the dialog as text converted from the list's code page.
    EXPECT_EQ(port.Headers.back(), "名称,长度,宽度,数量,材料,厚度");
    EXPECT_EQ(ReadFileBytes(again.LeftFile), left);
    EXPECT_EQ(port.Lines.front(), "第3行未导入：含有控制字符");
    EXPECT_EQ(port.Lines.at(1), "第4行未导入：含有控制字符");
}

// 200,000 parts of one size once turned, one per sheet. A file holds at most 100,000 sheets here,
// so the layout is split into two files.
TEST_F(CuttingListImporting, ALayoutCutMoreOftenThanAFileHoldsTakesSeveralFiles) {
    const CuttingListImportResult result =
        Import(WriteList("L,W,Q,M,T\n2000,1000,100000,A,18\n1000,2000,100000,A,18\n"));
    ASSERT_EQ(result.PatternFiles.size(), 2u);
    EXPECT_EQ(ReadBack(result.PatternFiles[0]).PlannedCount, 100000);
    EXPECT_EQ(ReadBack(result.PatternFiles[1]).PlannedCount, 100000);
    EXPECT_EQ(result.Sheets, 200000);
}

// A row with six fields is grouped apart from the five-field rows: the same key is asked twice and
// gets the next number.
TEST_F(CuttingListImporting, RowsWithOtherFieldCountsMakeAGroupOfTheirOwn) {
    const CuttingListImportResult result =
        Import(WriteList("L,W,Q,M,T\n600,400,1,A,18\n600,400,1,A,18,x\n500,400,1,A,18\n"));
    EXPECT_EQ(port.GroupKeys, (std::vector<std::string>{"A_H18", "A_H18"}));
    EXPECT_EQ(result.PatternFiles,
              (std::vector<fs::path>{plan / "A_H18_001.NCP", plan / "A_H18_002.NCP"}));
    // The whole import prints through a single call to PrintLines.
    EXPECT_EQ(port.Answers, 1);
}

// A list in a folder that takes no file, holding an earlier import's left file: the rows go
// beside the patterns, else to the event log, and every message names the file that holds them,
// never the earlier one. Paths are shown as they are.
TEST_F(CuttingListImporting, RowsWhoseLeftFileCannotBeWrittenBesideTheListAreNeverLost) {
    // The list name holds a percent sign and a backslash, which must be printed as they are and
    // not read as format.
    const fs::path list =
        WriteList("L,W,Q,M,T\n9000,400,1,A,18", text::kCodePageUtf8, "lists/100%\\n.csv");
    const fs::path earlier =
        folder.WriteFile("lists/100%\\n_LEFT.csv", "L,W,Q,M,T\n\n1,1,1,A,18\n");
    // Opens the test folder and the plan to everyone, so only the read-only block below makes the
    // list's folder unwritable.
    fs::permissions(folder.Path(), fs::perms::all);  // the list stays readable
    fs::permissions(plan, fs::perms::all);
    const std::string refused =
        "未排列数据文件无法写入：" + earlier.string() + "，原因：没有写入权限；";
    {
        ReadOnlyFolder readOnly(list.parent_path());
        const CuttingListImportResult result = Import(list);
        EXPECT_EQ(result.Sheets, 0);
        // The left file cannot be written beside the list, so it goes into the plan folder under
        // the same name.
        EXPECT_EQ(result.LeftFile, plan / "100%\\n_LEFT.csv");
        EXPECT_EQ(ReadFileBytes(result.LeftFile), "L,W,Q,M,T\n\n9000,400,1,A,18\n");
        EXPECT_EQ(port.Lines, (std::vector<std::string>{
                                  "第2行未导入：尺寸超出板材",
                                  refused + "本次未排列数据另存为：" + result.LeftFile.string(),
                                  "存在未排列数据，请在文件：" + result.LeftFile.string() +
                                      "中查看！\n共需要:0块板,板材平均利用率:0.0%"}));
    }
    // The earlier left file is still unchanged once the refused write is over.
    EXPECT_EQ(ReadFileBytes(earlier), "L,W,Q,M,T\n\n1,1,1,A,18\n");

    // The second run removes the left file from the plan. It is expected to write no left file and
    // to put each left row into the event log with its line number.
    port.Lines.clear();
    fs::remove(plan / "100%\\n_LEFT.csv");
    fs::permissions(plan, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    ReadOnlyFolder readOnly(list.parent_path());
    const CuttingListImportResult result = Import(list);
    EXPECT_TRUE(result.LeftFile.empty());
    const std::string log = document.LogPath.string();
    EXPECT_EQ(
        port.Lines,
        (std::vector<std::string>{
            "第2行未导入：尺寸超出板材", refused + "本次未排列数据只记录在日志文件：" + log,
            "存在未排列数据，请在文件：" + log + "中查看！\n共需要:0块板,板材平均利用率:0.0%"}));
    ExpectLogged(port.Lines);
    ExpectLogged({"未排列数据第2行：9000,400,1,A,18"});
}

// _LEFT goes before the last extension only. A name with no extension gets .csv, and a number
// becomes a three-digit suffix.
TEST(LeftList, NamedFromTheFileNameAlone) {
    EXPECT_EQ(LeftListPath("/a.b/list.csv"), fs::path("/a.b/list_LEFT.csv"));
    EXPECT_EQ(LeftListPath("/a.b/list"), fs::path("/a.b/list_LEFT.csv"));
    EXPECT_EQ(LeftListPath("/a/x.y.csv"), fs::path("/a/x.y_LEFT.csv"));
    EXPECT_EQ(LeftListPath("/a/x.y.csv", 1), fs::path("/a/x.y_LEFT_001.csv"));
}

// An earlier left file of the list, or anything else of its name, stays as it was: the rows left
// this time go beside it, and the console says where.
TEST_F(CuttingListImporting, AnEarlierLeftFileIsKeptAndTheRowsGoBesideIt) {
    const fs::path list = WriteList("L,W,Q,M,T\n600,400,1,A,18\n9000,400,1,A,18\n");
    const fs::path earlier = folder.WriteFile("list_LEFT.csv", "L,W,Q,M,T\n\n700,300,5,B,18\n");
    const std::string left = "L,W,Q,M,T\n\n9000,400,1,A,18\n";
    // Each run leaves its own left file, so the next run moves on to the next number and the
    // earlier files stay.
    for (const char* expected : {"list_LEFT_001.csv", "list_LEFT_002.csv"}) {
        port.Lines.clear();
        const CuttingListImportResult result = Import(list);
        EXPECT_EQ(result.LeftFile, folder.Path() / expected);
        EXPECT_EQ(ReadFileBytes(result.LeftFile), left);
        EXPECT_EQ(port.Lines.at(1), "未排列数据文件" + earlier.string() +
                                        "已存在，保留不变；本次未排列数据另存为：" +
                                        result.LeftFile.string());
        EXPECT_NE(port.Lines.back().find(result.LeftFile.string()), std::string::npos);
    }
    EXPECT_EQ(ReadFileBytes(earlier), "L,W,Q,M,T\n\n700,300,5,B,18\n");

    // A folder already uses the left file's name; the test checks only that the left rows are
    // written with the same bytes.
    fs::create_directories(folder.Path() / "other_LEFT.csv");  // a folder in the way
    const fs::path other =
        WriteList("L,W,Q,M,T\n9000,400,1,A,18\n", text::kCodePageUtf8, "other.csv");
    EXPECT_EQ(ReadFileBytes(Import(other).LeftFile), left);
}

// A column map left from another list (the kitchen list's 3 4 7 6 5) reads no row of this one:
// OK is refused with the first row's reason, and nothing is written until columns that read
// are chosen.
TEST_F(CuttingListImporting, ColumnsThatReadNoRowAreRefusedBeforeAnythingIsWritten) {
    const fs::path list = WriteList("长,宽,数量,材料,厚度\n600,400,2,A,18\n700,300,1,A,18\n");
    // Column 7 does not exist in this list, so the first row fails for a missing column and so
    // does every other row.
    port.FirstColumns = ImportColumnChoice{{3, 4, 7, 6, 5}, false};
    port.Columns.reset();  // the operator cancels once told
    // The refused choice writes nothing, not even a left file, and prints nothing.
    EXPECT_FALSE(Import(list).Ran);
    EXPECT_EQ(port.Refusals,
              (std::vector<std::string>{"按所选的列，清单中没有一行可以导入（第2行：缺少列）。\n"
                                        "请重新指定长度、宽度、数量等数据所在的列。"}));
    EXPECT_TRUE(fs::is_empty(plan));
    EXPECT_FALSE(fs::exists(LeftListPath(list)));
    EXPECT_TRUE(port.Lines.empty());

    port.Refusals.clear();
    // The quantity is read from column 4, the material, so every row has a bad quantity until the
    // second choice is taken.
    port.FirstColumns = ImportColumnChoice{{1, 2, 4, 3, 5}, false};  // every quantity "A"
    port.Columns = ImportColumnChoice{{1, 2, 3, 4, 5}, false};
    const CuttingListImportResult result = Import(list);
    ASSERT_EQ(port.Refusals.size(), 1u);
    EXPECT_TRUE(
        port.Refusals[0].starts_with("按所选的列，清单中没有一行可以导入（第2行：数量非法）"));
    EXPECT_EQ(result.PatternFiles.size(), 1u);
    EXPECT_TRUE(result.LeftFile.empty());
}

// The session ends while a group's pattern settings dialog is open: the groups confirmed before
// stay written, nothing is nested on a sheet nobody confirmed, every row not imported is in the
// left file, and the console and the log say the import stopped.
TEST_F(CuttingListImporting, ASessionEndAtASheetDialogWritesNothingUnconfirmed) {
    defaults.DefaultBoardLength = 2440;
    defaults.DefaultBoardWidth = 1420;
    // Length from 3, width 4, quantity 7, material 6, thickness 5.
    port.Columns = ImportColumnChoice{{3, 4, 7, 6, 5}, false};
    port.Sheet = ImportSheetChoice{2800, 2070, 4.8, 10};
    // Groups in order of first appearance: two rows of 白橡 at 18, one of 白橡 at 9, then one of
    // another material at 18.
    const std::string rows[] = {"1,侧板,720,560,18,白橡,4", "2,门板,600,400,18,白橡,6",
                                "3,背板,700,500,9,白橡,2", "4,层板,560,300,18,颗粒板,8"};
    const std::string list = "编号,名称,长度,宽度,厚度,材料,数量\r\n" + rows[0] + "\r\n" + rows[1] +
                             "\r\n" + rows[2] + "\r\n" + rows[3] + "\r\n";
    const fs::path path = WriteList(list, text::kCodePageAnsi, "厨房.csv");
    const struct {
        int endsAt;
        std::vector<std::string> files;
        std::vector<int> left;  // indices into rows
    } cases[] = {
        {1, {}, {0, 1, 2, 3}},
        {2, {"白橡_H18_001.NCP"}, {2, 3}},
        {3, {"白橡_H18_001.NCP", "白橡_H9_001.NCP"}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endsAt);
        fs::remove_all(plan);
        fs::create_directories(plan);
        fs::remove(LeftListPath(path));
        // A fresh port clears the ended session and the recordings of the last case.
        port = FakeImportPort{};
        port.Columns = ImportColumnChoice{{3, 4, 7, 6, 5}, false};
        port.Sheet = ImportSheetChoice{2800, 2070, 4.8, 10};
        port.SessionEndsAtSheet = c.endsAt;
        const CuttingListImportResult result = Import(path);

        // No sheet dialog opens after the one the session ended at.
        EXPECT_EQ(port.GroupKeys.size(), static_cast<std::size_t>(c.endsAt));  // none after it
        std::vector<std::string> files;
        for (const fs::path& file : result.PatternFiles) {
            files.push_back(file.filename().string());
            const PatternFileContent content = ReadBack(file);
            // Only the confirmed sheet is used, never the document's 2440 by 1420 default.
            EXPECT_EQ(content.SheetLength, 2800.0);
            EXPECT_EQ(content.SheetWidth, 2070.0);
        }
        EXPECT_EQ(files, c.files);
        // Only the listed files are in the plan, because the left file goes beside the list.
        EXPECT_EQ(std::distance(fs::directory_iterator(plan), fs::directory_iterator()),
                  std::ssize(c.files));
        std::string left = "编号,名称,长度,宽度,厚度,材料,数量\r\n\r\n";
        for (const int row : c.left) {
            left += rows[row] + "\r\n";
        }
        EXPECT_EQ(ReadFileBytes(result.LeftFile), text::Utf8ToCodePage(left));
        EXPECT_EQ(port.Lines.front(),
                  text::FormatC("第%d行未导入：系统退出，导入已停止", c.left.front() + 2));
        EXPECT_EQ(port.Lines.back(),
                  text::FormatC("系统退出，导入已停止！未导入的工件已列入文件：%s\n已写入%d个图案"
                                "文件，共%d块板。",
                                result.LeftFile.c_str(), static_cast<int>(c.files.size()),
                                result.Sheets));
        ExpectLogged({port.Lines.back()});
    }
}

}  // namespace
