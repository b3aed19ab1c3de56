/*
 * Checks the conversion between binary pattern files and their GBK comma-separated text form.
 * WriteTextPatternFile turns a pattern file into text with CRLF line ends. ImportTextPatternFile
 * parses such text and writes a pattern file, returning 1 on success, or 0 with a Chinese message
 * naming the text line and the cause. The fixture writes UTF-8 test text through the code-page
 * conversion into in.csv, imports it into out.ncp, and ReadTarget decodes the result for
 * comparison. Refusal tests first fill out.ncp with known bytes and check that they are unchanged
 * afterwards. In the text, each record follows a comment line, each board's cut records follow
 * their own comment, and layer entries stand under a heading.
 */
#include "kerfpilot/pattern/textpatternfile.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text/encoding.h"
#include "tests/kerfpilot/pattern/patterntest.h"

namespace {

namespace fs = std::filesystem;

// The lines of a text joined by the line end given.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) {
        // Every line gets the end, the last one included, so a text built here always ends with a
        // line end; the open-last-line test strips that final end by hand.
        text += line + end;
    }
    return text;
}

// The importer takes the line where a comment is due without checking its text, as the table's
// case with one cut line too many shows, so one "#" serves for every comment in these texts.
const std::string kComment = "#";
// The bare prefix of the heading above the layer entries. The writer adds a parenthesised note and
// the field names after it, and the importer accepts the prefix alone.
const std::string kHeading = "#编码";

class TextPatternTest : public PatternTest {
protected:
    // Joins the name onto the fixture folder, where in.csv and out.ncp also live.
    fs::path File(const std::string& name) const { return folder_.Path() / name; }

    // Writes the text (UTF-8 here) as a GBK file and imports it into target.
    int Import(const std::string& utf8, std::string* error = nullptr) {
        // Chinese in the tests is written as UTF-8 literals; converting it before writing gives
        // the importer the code-page bytes that a real file would hold.
        const auto textPath = folder_.WriteFile("in.csv", text::Utf8ToCodePage(utf8));
        // Returns 1 when the file imports and the target is written, and 0 when it is refused,
        // with the reason in error if a string is given.
        return ImportTextPatternFile(textPath, target_, defaults_, error);
    }

    PatternFileContent ReadTarget() const {
        PatternFileContent content;
        std::string error;
        // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function; if
        // decoding fails, the content stays default and the later checks fail with it.
        EXPECT_TRUE(DecodePatternFile(ReadFileBytes(target_), content, error)) << error;
        return content;
    }

    // Sheet with a length trim and two length cuts, split into strips with Chinese codes, and a
    // layer of label entries; every size passes the text's six decimals exactly.
    void MakeLabelledPattern(PatternModel& model) {
        model.Init(2440.0, 1220.0, 4.0, 18.0, 0, "密度板", 1, 1);
        model.AddCutLines(10.0, LengthTrim, 1);
        model.AddCutLines(1000.0, LengthCut, 2);
        model.SplitBoards();
        model.RenameBoard(2, "门板A");
        model.PlannedCount = 6;
        model.RemainingCount = 4;
        // More than six decimals on purpose: the text prints this value with "%f" as 0.123457, so
        // the round trip shows that rounding.
        model.Utilisation = 0.1234567f;
        model.Layers.resize(1);
        model.Layers[0].SheetCount = 6;
        // The first entry begins with the code given to board 2 above; entries are kept as whole
        // lines of text.
        model.Layers[0].Entries = {"门板A,左门,1200", "000012,侧板,600"};
    }

    // folder_ belongs to the base class, so it already exists when this member is initialised.
    const fs::path target_ = folder_.Path() / "out.ncp";
};

TEST_F(TextPatternTest, NewPatternWritesTheReferenceHeader) {
    PatternModel model(defaults_);
    const auto patternPath = File("NEWPATTERN.ncp");
    ASSERT_EQ(CreatePatternFile(patternPath, model, defaults_), 1);
    ASSERT_EQ(WriteTextPatternFile(patternPath, File("new.csv"), {}), 1);
    const std::string written = text::CodePageToUtf8(ReadFileBytes(File("new.csv")));
    // Skips the first line, a comment, to reach the start of the header record, which ends at the
    // next CRLF.
    const auto header = written.find("\r\n") + 2;
    // The values come from defaults_ through CreatePatternFile. Fractions print with six decimals,
    // and the material field of a new pattern reads NONE.
    EXPECT_EQ(written.substr(header, written.find("\r\n", header) - header),
              "14.000000,1,1,2440.000000,1420.000000,4.800000,5.000000,1,0.000000,0,NONE");
}

TEST_F(TextPatternTest, RoundTripKeepsBoardsCutsAndLayersInGbk) {
    PatternModel model(defaults_);
    MakeLabelledPattern(model);
    const auto patternPath = File("P.ncp");
    ASSERT_EQ(WritePatternFile(patternPath, model), 1);
    // Names for the template's fields, appended to the heading line after its note.
    const std::vector<std::string> fields{"名称", "条码"};
    ASSERT_EQ(WriteTextPatternFile(patternPath, File("P.csv"), fields), 1);
    const std::string bytes = ReadFileBytes(File("P.csv"));
    // Searched in the raw code-page bytes, so the entry and the heading must be stored in GBK and
    // end with CRLF.
    EXPECT_NE(bytes.find(text::Utf8ToCodePage("\r\n门板A,左门,1200\r\n")), std::string::npos);
    EXPECT_NE(bytes.find(text::Utf8ToCodePage("\r\n#编码(关键字-要求在图案中唯一),名称,条码\r\n")),
              std::string::npos);

    std::string error;
    // Imports the written file as it stands rather than through Import, which would convert it a
    // second time.
    ASSERT_EQ(ImportTextPatternFile(File("P.csv"), target_, defaults_, &error), 1) << error;
    const PatternFileContent read = ReadTarget();
    // Whole boards compare equal, so codes, sizes, cuts and the board tree all survive the text.
    EXPECT_EQ(read.Boards, model.Boards);
    EXPECT_EQ(read.Material, "密度板");
    EXPECT_EQ(read.PlannedCount, 6);
    EXPECT_EQ(read.RemainingCount, 4);
    EXPECT_EQ(read.Utilisation, 0.123457f);  // through "%f"
    EXPECT_EQ(read.Thickness, model.Thickness);
    EXPECT_EQ(read.Kerf, model.Kerf);
    EXPECT_EQ(read.Trim, model.Trim);
    ASSERT_EQ(read.Layers.size(), 1u);
    EXPECT_EQ(read.Layers[0].SheetCount, 6);
    EXPECT_EQ(read.Layers[0].Entries, model.Layers[0].Entries);
}

// Without a label template the layers stand under the bare heading, so the text imports whole;
// LF line ends and a last line without one are read as well.
TEST_F(TextPatternTest, BareHeadingLfAndAnOpenLastLineImport) {
    PatternModel model(defaults_);
    MakeLabelledPattern(model);
    const auto patternPath = File("P.ncp");
    ASSERT_EQ(WritePatternFile(patternPath, model), 1);
    ASSERT_EQ(WriteTextPatternFile(patternPath, File("P.csv"), {}), 1);
    std::string text = text::CodePageToUtf8(ReadFileBytes(File("P.csv")));
    // Without fields, the heading ends right after its note.
    EXPECT_NE(text.find("\r\n#编码(关键字-要求在图案中唯一)\r\n"), std::string::npos);
    // Erases the CR of each CRLF. at then points at the LF, where the next search finds no match
    // and moves on.
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    // Drops the final LF, leaving the last entry without a line end.
    text.pop_back();

    std::string error;
    // Import converts the edited UTF-8 text back to the code page.
    ASSERT_EQ(Import(text, &error), 1) << error;
    const PatternFileContent read = ReadTarget();
    EXPECT_EQ(read.Boards, model.Boards);
    ASSERT_EQ(read.Layers.size(), 1u);
    EXPECT_EQ(read.Layers[0].Entries, model.Layers[0].Entries);
}

// A sheet cut into 19 strips whose first cut record is lost: the file is refused whole, at the
// line where the third cut line should stand, and the pattern already there stays.
TEST_F(TextPatternTest, APatternCutShortIsRefusedWhole) {
    // The header states 20 boards, and the sheet record states 19 children and 3 cut lines, but
    // only two cut records follow.
    std::vector<std::string> lines = {kComment,   "18,1,1,2440,1220,4.8,5,20,0.5,0,MDF",
                                      kComment,   "0,19,0,2440,2440,3,0,-1,0,0,1220,1220,0,S",
                                      kComment,   "0,0,100,1",
                                      "1,0,200,1"};
    // Each strip gets a comment, its record, and the comment of an empty cut block, so everything
    // after the missing cut is well formed.
    for (int i = 1; i < 20; ++i) {
        lines.push_back(kComment);
        lines.push_back(std::to_string(i) + ",0,0,100,100,0,0,0,0,0,1220,1220,0,P" +
                        std::to_string(i));
        lines.push_back(kComment);
    }
    // The comment that opens the layer data.
    lines.push_back(kComment);
    folder_.WriteFile("out.ncp", "the pattern that was here");
    std::string error;
    // The eighth text line is the loop's first comment, read as the third cut record; its "#" is
    // no number, so the whole file is refused there.
    EXPECT_EQ(Import(Lines(lines), &error), 0);
    EXPECT_EQ(
        error,
        "第8行：子板0的第3条裁切线（共3条）不是裁切线记录：第1个字段“裁切线序号”不是有效的数值");
    // The refusal comes before anything is written, so the target keeps its old bytes.
    EXPECT_EQ(ReadFileBytes(target_), "the pattern that was here");
}

// A board without a code has an empty code and is no finished part.
TEST_F(TextPatternTest, ABoardWithoutACodeIsNoFinishedPart) {
    // The sheet record has 13 fields and no code. The layer record states two entries, but the
    // text ends after one; both are accepted.
    const std::string text = Lines({
        kComment, "18,2,2,2440,1220,4.8,5,2,0.5,1,MDF",        //
        kComment, "0,1,0,2440,2440,1,0,-1,0,0,1220,1220,0",    // no code
        kComment, "0,0,1000,1",                                //
        kComment, "1,0,0,1000,1000,0,0,0,0,0,1220,1220,0,AB",  //
        kComment, kComment,                                    //
        kComment, "0,3,2", kHeading, "AB,x",                   // one label line of two
    });
    std::string error;
    ASSERT_EQ(Import(text, &error), 1) << error;
    const PatternFileContent read = ReadTarget();
    ASSERT_EQ(read.Boards.size(), 2u);
    EXPECT_EQ(read.Boards[0].Code, "");
    EXPECT_FALSE(IsFinishedPart(read.Boards[0]));
    EXPECT_EQ(read.Boards[0].Cuts[0], (CutItem{0, 1, 1000.0}));
    EXPECT_EQ(read.Boards[1].Code, "AB");
    // The header's 5 comes through as the trim.
    EXPECT_EQ(read.Trim, 5.0);
    ASSERT_EQ(read.Layers.size(), 1u);
    EXPECT_EQ(read.Layers[0].Entries, (std::vector<std::string>{"AB,x"}));
}

// Each refusal says, in Chinese, at which line the file goes wrong and how.
TEST_F(TextPatternTest, BadFilesAreRefusedWithTheirLineAndCauseAndTheTargetStays) {
    const std::string header = "18,1,1,2440,1220,4.8,5,2,0.5,0,MDF";
    const std::string sheet = "0,1,0,2440,2440,0,0,-1,0,0,1220,1220,0,S";
    const std::string part = "1,0,0,1000,1000,0,0,0,0,0,1220,1220,0,P";
    // Header on line 2, the sheet's record on line 4, the part's on line 7.
    auto file = [&](const std::string& head, const std::string& first, const std::string& second) {
        return Lines(
            {kComment, head, kComment, first, kComment, kComment, second, kComment, kComment});
    };
    // Ranges the importer enforces: 0 to 22 cut lines per board, sizes and coordinates from 0 to
    // 100000 mm, repeat and sheet counts from 0 to 100000, and lines of up to 2047 bytes. A
    // surplus cut line takes the place of the next comment, so the error lands on the following
    // record, which is then "#". A surplus child is reported at its parent's line, after all
    // boards are read.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "文件为空，缺少表头记录"},
        {"only the comment", Lines({kComment}), "文件在第1行后结束，缺少表头记录"},
        {"header without material", file("18,1,1,2440,1220,4.8,5,2,0.5,0,", sheet, part),
         "第2行：表头记录不完整：第11个字段“材料”缺失"},
        {"header number not a number", file("18,x,1,2440,1220,4.8,5,2,0.5,0,M", sheet, part),
         "第2行：表头记录不完整：第2个字段“重复数量”不是有效的数值"},
        {"header number with text after it", file("18x,1,1,2440,1220,4.8,5,2,0.5,0,M", sheet, part),
         "第2行：表头记录不完整：第1个字段“厚度”后面有多余的字符"},
        {"header value out of range", file("18,1,1,-2440,1220,4.8,5,2,0.5,0,M", sheet, part),
         "第2行：表头的板材长度为-2440，不在0～100000 mm之内"},
        {"no board stated", Lines({kComment, "18,1,1,2440,1220,4.8,5,0,0.5,0,M", kComment}),
         "第2行：表头的子板数量为0，图案中没有子板"},
        {"first board record short", file(header, "0,1,0,2440", part),
         "第4行：子板0（表头说明共2块子板）的记录不完整：第5个字段“可用长度”缺失"},
        {"cut count 23", file(header, "0,1,0,2440,2440,23,0,-1,0,0,1220,1220,0,S", part),
         "第4行：子板0的裁切线数量为23，不在0～22之内"},
        {"cut count -1", file(header, "0,1,0,2440,2440,-1,0,-1,0,0,1220,1220,0,S", part),
         "第4行：子板0的裁切线数量为-1，不在0～22之内"},
        {"sheet with a parent", file(header, "0,1,0,2440,2440,0,0,0,0,0,1220,1220,0,S", part),
         "第4行：子板0的父板序号为0，第一块子板（整张板材）应为-1"},
        {"parent is itself", file(header, sheet, "1,0,0,1000,1000,0,0,1,0,0,1220,1220,0,P"),
         "第7行：子板1的父板序号为1，不是前面的子板"},
        {"parent is later", file(header, sheet, "1,0,0,1000,1000,0,0,2,0,0,1220,1220,0,P"),
         "第7行：子板1的父板序号为2，不是前面的子板"},
        {"parent -1 after the sheet", file(header, sheet, "1,0,0,1000,1000,0,0,-1,0,0,1,1,0,P"),
         "第7行：子板1的父板序号为-1，不是前面的子板"},
        {"board value out of range", file(header, sheet, "1,0,0,1000,1000,0,0,0,-5,0,1,1,0,P"),
         "第7行：子板1的X坐标为-5，不在0～100000 mm之内"},
        {"ends inside a board", Lines({kComment, header, kComment, sheet, kComment, kComment}),
         "文件在第6行后结束，缺少子板1（表头说明共2块子板）的记录"},
        {"ends before the layers",
         Lines({kComment, header, kComment, sheet, kComment, kComment, part, kComment}),
         "文件在第8行后结束，缺少图层数据注释行"},
        {"repeat count beyond range",
         Lines({kComment, "18,1,1,2440,1220,4.8,5,1,0.5,0,M", kComment,
                "0,0,0,2440,2440,1,0,-1,0,0,1220,1220,0,S", kComment, "0,0,100,100001", kComment}),
         "第6行：子板0的裁切线0的重复线数为100001，不在0～100000之内"},
        {"a line over 2047 bytes", file(header, sheet, part) + std::string(2048, 'x') + "\n",
         "第10行：长2048字节，超过每行最多2047字节"},
        {"second board record short", file(header, sheet, "1,0,0,1000,1000,0,0,0"),
         "第7行：子板1（表头说明共2块子板）的记录不完整：第9个字段“X坐标”缺失"},
        {"fewer boards than stated",
         Lines({kComment, "18,1,1,2440,1220,4.8,5,3,0.5,0,MDF", kComment, sheet, kComment, kComment,
                part, kComment, kComment}),
         "文件在第9行后结束，缺少子板2（表头说明共3块子板）的记录"},
        {"fewer cut lines than stated",
         Lines({kComment, header, kComment, "0,1,0,2440,2440,2,0,-1,0,0,1220,1220,0,S", kComment,
                "0,0,100,1", kComment, part, kComment, kComment}),
         "第7行：子板0的第2条裁切线（共2条）不是裁切线记录：第1个字段“裁切线序号”不是有效的数值"},
        {"a cut record short",
         Lines({kComment, header, kComment, "0,1,0,2440,2440,1,0,-1,0,0,1220,1220,0,S", kComment,
                "0,0,100", kComment, part, kComment, kComment}),
         "第6行：子板0的第1条裁切线（共1条）不是裁切线记录：第4个字段“重复线数”缺失"},
        {"the file ends inside the cut lines",
         Lines({kComment, header, kComment, "0,1,0,2440,2440,1,0,-1,0,0,1220,1220,0,S", kComment}),
         "文件在第5行后结束，缺少子板0的第1条裁切线（共1条）"},
        {"more cut lines than stated",
         Lines({kComment, header, kComment, sheet, kComment, "0,0,100,1", kComment, part, kComment,
                kComment}),
         "第7行：子板1（表头说明共2块子板）的记录不完整：第1个字段“子板序号”不是有效的数值"},
        {"more children than the child count",
         Lines({kComment, "18,1,1,2440,1220,4.8,5,3,0.5,0,MDF", kComment, sheet, kComment, kComment,
                part, kComment, kComment, "2,0,0,1000,1000,0,0,0,0,0,1220,1220,0,Q", kComment,
                kComment}),
         "第4行：子板0的下一级子板数量为1，但有2块子板以它为父板"},
        {"a layer's sheet count out of range",
         Lines({kComment, "18,1,1,2440,1220,4.8,5,2,0.5,1,MDF", kComment, sheet, kComment, kComment,
                part, kComment, kComment, kComment, "0,-3,0", kHeading}),
         "第11行：图层0的包含板数为-3，不在0～100000之内"},
    };
    const std::string before = "the pattern that was here";
    folder_.WriteFile("out.ncp", before);
    // The unchanged file imports, so each case below fails only through its own change.
    ASSERT_EQ(Import(file(header, sheet, part)), 1);  // the well-formed file of the table
    for (const auto& c : cases) {
        // Restored before each case, so every case is checked against the same bytes.
        folder_.WriteFile("out.ncp", before);
        std::string error;
        EXPECT_EQ(Import(c.text, &error), 0) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(ReadFileBytes(target_), before) << c.name;
    }
    std::string error;
    // A missing text file gives a message of its own.
    EXPECT_EQ(ImportTextPatternFile(File("missing.csv"), target_, defaults_, &error), 0);
    EXPECT_EQ(error, "文件无法打开或读取");
}

TEST_F(TextPatternTest, APatternFileThatCannotBeWrittenIsNamedWithItsCause) {
    const std::string text =
        Lines({kComment, "18,1,1,2440,1220,4.8,5,1,0.5,0,M", kComment,
               "0,0,0,2440,2440,0,0,-1,0,0,1220,1220,0,S", kComment, kComment});
    const auto textPath = folder_.WriteFile("in.csv", text);
    // The folder does not exist, so the text parses but the write fails.
    const fs::path target = folder_.Path() / "no-such-plan" / "in.ncp";
    std::string error;
    EXPECT_EQ(ImportTextPatternFile(textPath, target, defaults_, &error), 0);
    // The message names the target path and the cause reported for the failed write.
    EXPECT_EQ(error, "图案文件无法写入：" + target.string() + "，原因：文件或文件夹不存在");
}

TEST_F(TextPatternTest, ALineOf2047BytesIsRead) {
    // The two bytes of "P," plus 2045 make exactly 2047, the longest line accepted; the line end
    // is not counted.
    const std::string entry = "P," + std::string(2045, 'x');
    const std::string text = Lines({kComment, "18,1,1,2440,1220,4.8,5,2,0.5,1,M", kComment,
                                    "0,1,0,2440,2440,0,0,-1,0,0,1220,1220,0,S", kComment, kComment,
                                    "1,0,0,1000,1000,0,0,0,0,0,1220,1220,0,P", kComment, kComment,
                                    kComment, "0,1,1", kHeading, entry});
    std::string error;
    ASSERT_EQ(Import(text, &error), 1) << error;
    EXPECT_EQ(ReadTarget().Layers.at(0).Entries, std::vector<std::string>{entry});
}

TEST_F(TextPatternTest, WritingNeedsASoundPatternFile) {
    // Bytes that are not a pattern file.
    folder_.WriteFile("bad.ncp", "not a pattern");
    std::string error;
    EXPECT_EQ(WriteTextPatternFile(File("bad.ncp"), File("bad.csv"), {}, &error), 0);
    EXPECT_FALSE(error.empty());
    // A failed write leaves no text file behind.
    EXPECT_FALSE(fs::exists(File("bad.csv")));
    // A missing pattern file is refused too, here without asking for an error string.
    EXPECT_EQ(WriteTextPatternFile(File("missing.ncp"), File("bad.csv"), {}), 0);
}

}  // namespace
