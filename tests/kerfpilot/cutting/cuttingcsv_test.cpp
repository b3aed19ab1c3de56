// The CSV table of a pattern file's cutting groups, read back by Python's csv module.

#include "kerfpilot/cutting/cuttingcsv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/encoding.h"
#include "tests/kerfpilot/cutting/cuttingtestpattern.h"
#include "tests/support/runcommand.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

// The script opens the table as GBK with newline="" so the csv module itself handles CRLF ends and
// quoted fields. It prints each row's fields joined by '|' in UTF-8.
constexpr char kReadRows[] = R"(import csv, sys
sys.stdout.reconfigure(encoding="utf-8")
with open(sys.argv[1], encoding="gbk", newline="") as table:
    for row in csv.reader(table):
        print("|".join(row))
)";

// The built-in sheet heading: seven fields matching the seven values of the sheet row.
const Row kBuiltInSheetHeading{"总板长度", "总板宽度", "材料",  "厚度",
                               "编号",     "锯片厚度", "总组别"};

class CuttingCsv : public ::testing::Test {
protected:
    // Writes the pattern as a pattern file; its path.
    fs::path WritePattern(const TestPattern& pattern, const std::string& material = "MDF") {
        PatternModel model;
        model.SheetLength = pattern.SheetLength;
        model.SheetWidth = pattern.SheetWidth;
        model.Thickness = pattern.Thickness;
        model.Kerf = pattern.Kerf;
        model.Boards = pattern.Boards;
        model.Layers = pattern.Layers;
        model.Material = material;
        model.Modified = 1;
        // Every call writes the same path, P.ncp.
        const fs::path path = folder_.Path() / "P.ncp";
        EXPECT_EQ(WritePatternFile(path, model), 1);
        return path;
    }

    int Export(const fs::path& patternPath, bool firstOutFirstCut = false) {
        // The template path lies in UI_Language of the temporary folder; tests that write no
        // template there get the built-in headings.
        return ExportCuttingCsvFile(patternPath, csvPath_, firstOutFirstCut, templatePath_);
    }

    // The table's rows as Python's csv module reads them.
    std::vector<Row> ReadRows() {
        const auto script = folder_.WriteFile("rows.py", kReadRows);
        std::istringstream lines(
            RunCommand("/usr/bin/python3 '" + script.string() + "' '" + csvPath_.string() + "'"));
        std::vector<Row> rows;
        // getline on '|' drops a trailing empty field, so a line ending in '|' gets one added:
        // "a|" gives {"a", ""}. An empty line gives an empty row, like the blank line after the
        // sheet row.
        for (std::string line; std::getline(lines, line);) {
            Row row;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '|');) {
                row.push_back(field);
            }
            if (!line.empty() && line.back() == '|') {
                row.emplace_back();
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The processing length of each group row (the heading rows taken out).
    std::vector<std::string> ProcessingLengths() {
        const std::vector<Row> rows = ReadRows();
        std::vector<std::string> lengths;
        // Rows 0 to 3 are the sheet heading, the sheet row, a blank line and a group heading. From
        // row 4 each group row is followed by the next group's heading, so every second row is a
        // group, and its field 1 is the processing length.
        for (std::size_t i = 4; i < rows.size(); i += 2) {
            lengths.push_back(rows[i].at(1));
        }
        return lengths;
    }

    TempAppFolder folder_;
    ScopedTemporaryFolder temporary_{folder_.Path() / "tmp"};
    const fs::path csvPath_ = folder_.Path() / "P.csv";
    const fs::path templatePath_ = folder_.Path() / "UI_Language" / "csv_template.txt";
};

TEST_F(CuttingCsv, TwoWidthCutsOfTheSheet) {
    ASSERT_EQ(Export(WritePattern(SheetWithCuts({{WidthCut, 1, 600.0}, {WidthCut, 1, 600.0}}))), 1);
    const std::string bytes = ReadFileBytes(csvPath_);
    // In the raw bytes, lines end in CRLF and the sheet row is followed by an empty line.
    EXPECT_NE(bytes.find("\r\n2440.0,1220.0,MDF,18.0,,4.8,1\r\n\r\n"), std::string::npos);
    // The group row holds group 1, 1220.0, 2440.0 and a trim of 0.0. Then come the two stored 600
    // cuts as distance and count, each count padded by a space, and eight filler pairs "0.0,0"
    // making ten entries. Last is the remnant 1220 - 2 x 600 - 2 x 4.8 = 10.4.
    EXPECT_NE(bytes.find("\r\n1,1220.0,2440.0,0.0,600.0, 1,600.0, 1,0.0,0,0.0,0,0.0,0,0.0,0,0.0,0,"
                         "0.0,0,0.0,0,0.0,0,10.4\r\n"),
              std::string::npos);

    const std::vector<Row> rows = ReadRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], kBuiltInSheetHeading);
    EXPECT_EQ(rows[1], (Row{"2440.0", "1220.0", "MDF", "18.0", "", "4.8", "1"}));
    EXPECT_EQ(rows[2], Row{});
    ASSERT_EQ(rows[3].size(), 25u);
    EXPECT_EQ(rows[3][0], "组别数");
    EXPECT_EQ(rows[3][24], "余料");
    ASSERT_EQ(rows[4].size(), 25u);
    EXPECT_EQ(Row(rows[4].begin(), rows[4].begin() + 8),
              (Row{"1", "1220.0", "2440.0", "0.0", "600.0", " 1", "600.0", " 1"}));
    EXPECT_EQ(rows[4][23], "0");
    EXPECT_EQ(rows[4][24], "10.4");
}

// The leading length trim is the group's trim, not one of its twelve entries, and twelve entries
// need no filler.
TEST_F(CuttingCsv, LengthTrimAndTwelveEntries) {
    TestPattern pattern = SheetWithCuts({{LengthTrim, 1, 10.0}});
    for (int i = 0; i < 12; ++i) {
        PatternBoard& sheet = pattern.Boards[0];
        sheet.Cuts[sheet.CutCount++] = CutItem{LengthCut, 1, 100.0 + i};
    }
    ASSERT_EQ(Export(WritePattern(pattern)), 1);
    const std::vector<Row> rows = ReadRows();
    ASSERT_EQ(rows.size(), 5u);
    const Row& group = rows[4];
    // The group number, two lengths and the trim, twelve distance-count pairs, and the remnant.
    ASSERT_EQ(group.size(), 4u + 24u + 1u);
    EXPECT_EQ(Row(group.begin(), group.begin() + 6),
              (Row{"1", "2440.0", "1220.0", "10.0", "100.0", " 1"}));
    // Field 26 is 4 + 2 x 11, the distance of the twelfth entry, 100 + 11.
    EXPECT_EQ(group[26], "111.0");
    EXPECT_EQ(group[28], "1106.4");  // 2440 - 10 - 1266 - 12 x 4.8
}

TEST_F(CuttingCsv, FirstOutFirstCutOrdersTheGroups) {
    TestPattern pattern = SheetWithCuts({{WidthCut, 1, 100.0}});
    for (int i = 1; i <= 5; ++i) {
        // Board 0 is the sheet; boards 1 to 3 are its children and boards 4 and 5 are children of
        // board 3. Each is 100 x its number wide with a width cut of its own, so each gives a
        // group.
        pattern.AddChild(Board("B" + std::to_string(i), i <= 3 ? 0 : 3, 500.0, 100.0 * i,
                               {{WidthCut, 1, 10.0}}));
    }
    const fs::path path = WritePattern(pattern);
    ASSERT_EQ(Export(path, true), 1);
    EXPECT_EQ(ProcessingLengths(),
              (std::vector<std::string>{"1220.0", "300.0", "500.0", "400.0", "200.0", "100.0"}));
    ASSERT_EQ(Export(path, false), 1);
    // Without it the groups follow the stored order.
    EXPECT_EQ(ProcessingLengths(),
              (std::vector<std::string>{"1220.0", "100.0", "200.0", "300.0", "400.0", "500.0"}));
}

TEST_F(CuttingCsv, TemplateLinesReplaceTheHeadings) {
    const fs::path path = WritePattern(SheetWithCuts({{WidthCut, 1, 600.0}, {LengthCut, 1, 9.0}}));
    const struct {
        const char* name;
        std::string text;
        Row sheetHeading;
        Row groupHeading;
    } cases[] = {
        {"two lines", "长,宽\r\n组,长度\r\nignored\r\n", {"长", "宽"}, {"组", "长度"}},
        {"one line without line end", "长,宽", {"长", "宽"}, {}},
        {"empty", "", {}, {}},
    };
    for (const auto& c : cases) {
        folder_.WriteFile(templatePath_.lexically_relative(folder_.Path()),
                          text::Utf8ToCodePage(c.text));
        ASSERT_EQ(Export(path), 1) << c.name;
        const std::vector<Row> rows = ReadRows();
        // There are seven rows: sheet heading, sheet row, blank line, then a heading and a row for
        // each of the two groups, one for the width cut and one for the length cut.
        ASSERT_EQ(rows.size(), 7u) << c.name;
        EXPECT_EQ(rows[0], c.sheetHeading) << c.name;
        EXPECT_EQ(rows[3], c.groupHeading) << c.name;
        EXPECT_EQ(rows[5], c.groupHeading) << c.name;
    }
}

// A template line over the reader's limit (2044 bytes and its line end) gives the built-in
// heading in its place; one at the limit is taken whole.
TEST_F(CuttingCsv, AnOverLongTemplateLineGivesTheBuiltInHeading) {
    const fs::path path = WritePattern(SheetWithCuts({{WidthCut, 1, 600.0}}));
    const std::string atLimit(2044, 'x');
    const struct {
        const char* name;
        std::string text;
        bool builtInSheet;
        bool builtInGroup;
    } cases[] = {
        {"first line of 10,000 bytes", std::string(10000, 'x') + "\r\ng\r\n", true, false},
        {"second line of 10,000 bytes", "s\r\n" + std::string(10000, 'x'), false, true},
        {"lines at the limit", atLimit + "\r\n" + atLimit + "\r\n", false, false},
    };
    for (const auto& c : cases) {
        folder_.WriteFile(templatePath_.lexically_relative(folder_.Path()), c.text);
        ASSERT_EQ(Export(path), 1) << c.name;
        const std::vector<Row> rows = ReadRows();
        ASSERT_EQ(rows.size(), 5u) << c.name;
        EXPECT_EQ(rows[0],
                  c.builtInSheet ? kBuiltInSheetHeading : Row{c.text.substr(0, c.text.find('\r'))})
            << c.name;
        ASSERT_FALSE(rows[3].empty()) << c.name;
        EXPECT_EQ(rows[3][0] == "组别数" && rows[3].size() == 25u, c.builtInGroup) << c.name;
    }
}

TEST_F(CuttingCsv, MaterialWithCommaOrQuoteIsOneField) {
    // Python reads each material back as one field, so the export must quote a comma or a double
    // quote.
    for (const std::string material : {"密度板,E1", "18\" MDF"}) {
        ASSERT_EQ(Export(WritePattern(SheetWithCuts({}), material)), 1) << material;
        const std::vector<Row> rows = ReadRows();
        ASSERT_EQ(rows.size(), 3u) << material;  // no cut: no group
        EXPECT_EQ(rows[1], (Row{"2440.0", "1220.0", material, "18.0", "", "4.8", "0"}));
    }
}

TEST_F(CuttingCsv, DamagedPatternWritesNothing) {
    const std::string before = "the table that was here";
    folder_.WriteFile("P.csv", before);
    // The damaged file is the first 600 bytes of a good pattern file.
    const fs::path damaged = folder_.WriteFile(
        "bad.ncp",
        ReadFileBytes(WritePattern(SheetWithCuts({{WidthCut, 1, 600.0}}))).substr(0, 600));
    EXPECT_EQ(Export(damaged), 0);
    EXPECT_EQ(Export(folder_.Path() / "missing.ncp"), 0);
    // Neither failed export touched the table already at the CSV path.
    EXPECT_EQ(ReadFileBytes(csvPath_), before);
    // An output folder that does not exist also gives 0.
    EXPECT_EQ(ExportCuttingCsvFile(damaged, folder_.Path() / "no" / "P.csv", false, templatePath_),
              0);
}

}  // namespace
