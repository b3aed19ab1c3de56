// The cutting list as text and the column map: splitting rows, finding the encoding, the 20-byte
// map file.

#include "kerfpilot/editor/cuttinglistrows.h"

#include <gtest/gtest.h>

#include "kerfpilot/editor/importcolumnmap.h"
#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

using Fields = std::vector<std::string>;

// Empty fields between commas come back as the word NONE, while a quoted empty field stays empty;
// a trailing comma adds no field, so the first line gives four fields and a lone comma gives one.
// Without trim, the spaces around a field are kept. A quote opens a field only at its start, after
// any trimmed spaces, and doubled quotes inside it read as one. An unclosed quote still returns
// the field read so far and sets OpenQuote.
TEST(ListRowSplit, FieldsByTheRowRule) {
    const struct {
        const char* line;
        bool trim;
        Fields fields;
        bool openQuote;
    } cases[] = {
        {"长度, 宽度 ,,数量,", false, {"长度", " 宽度 ", "NONE", "数量"}, false},
        {" a , b ,,c", true, {"a", "b", "NONE", "c"}, false},
        {",", true, {"NONE"}, false},
        {"600,\"Oak, waxed\",3", true, {"600", "Oak, waxed", "3"}, false},
        {"\"say \"\"hi\"\"\",\"\"", true, {"say \"hi\"", ""}, false},
        {"12\"x,in\"ch", true, {"12\"x", "in\"ch"}, false},  // a quote inside is plain
        {" \" padded \" ,x", true, {" padded ", "x"}, false},
        {"600,\"Oak, waxed", true, {"600", "Oak, waxed"}, true},
    };
    for (const auto& c : cases) {
        const ListRowFields row = SplitListRow(c.line, c.trim);
        EXPECT_EQ(row.Fields, c.fields) << c.line;
        EXPECT_EQ(row.OpenQuote, c.openQuote) << c.line;
    }
}

TEST(ListRowSplit, QuotedFieldsSplitBackToThemselves) {
    // Whatever QuoteListField makes of a field, commas and quotes included, SplitListRow with trim
    // on must turn it back into that field; the appended ",x" shows that the quoted field ends at
    // its closing quote.
    for (const std::string field : {"plain", "a,b", "\"q\"", "say \"hi\", then go"}) {
        EXPECT_EQ(SplitListRow(QuoteListField(field) + ",x", true).Fields, (Fields{field, "x"}));
    }
}

TEST(ListRowSplit, OneFieldReplacedAndEveryOtherByteKept) {
    // The row is converted with Utf8ToCodePage, so the replacement is checked on multibyte bytes
    // rather than on UTF-8.
    const std::string gbk = text::Utf8ToCodePage("侧板, 720 ,\"5\",橡木");
    const struct {
        std::string row;
        std::size_t index;
        std::string replaced;
    } cases[] = {
        {"a, 5 ,b", 1, "a, 2 ,b"},
        {" 5,b", 0, " 2,b"},
        {"a,,5", 2, "a,,2"},
        {"a,\"x, y\",5\t", 2, "a,\"x, y\",2\t"},
        {gbk, 2, text::Utf8ToCodePage("侧板, 720 ,2,橡木")},
        {"a,b", 5, "a,b"},
    };
    // Only the field at the index changes. Spaces around it stay (" 5" becomes " 2"), quotes
    // around it go (the quoted 5 in the converted row becomes a bare 2), and the trailing tab and
    // every byte of the other fields are kept. Index 5 in a two-field row returns the row
    // unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceListField(c.row, c.index, "2"), c.replaced) << c.row;
    }
}

TEST(CuttingListText, EncodingLineEndsAndLines) {
    const std::string gbk = text::Utf8ToCodePage("长度,材料\r\n\r\n600,橡木\r\n  \r\n 400,松木 ");
    const CuttingListText fromGbk = ParseCuttingList(gbk);
    EXPECT_EQ(fromGbk.CodePage, text::kCodePageAnsi);
    EXPECT_FALSE(fromGbk.ByteOrderMark);
    EXPECT_EQ(fromGbk.LineEnd, "\r\n");
    EXPECT_EQ(fromGbk.Header, "长度,材料");
    EXPECT_EQ(fromGbk.HeaderBytes, text::Utf8ToCodePage("长度,材料"));
    ASSERT_EQ(fromGbk.Rows.size(), 2u);
    EXPECT_EQ(fromGbk.Rows[0].Number, 3);
    EXPECT_EQ(fromGbk.Rows[1].Number, 5);
    EXPECT_EQ(fromGbk.Rows[1].Text, "400,松木");  // the last line needs no line end

    // A leading UTF-8 byte order mark selects UTF-8 and is kept out of Header; the last check
    // shows that UTF-8 text without a mark is still read as UTF-8.
    const CuttingListText withMark = ParseCuttingList("\xEF\xBB\xBFL,W\n1,2\n");
    EXPECT_EQ(withMark.CodePage, text::kCodePageUtf8);
    EXPECT_TRUE(withMark.ByteOrderMark);
    EXPECT_EQ(withMark.LineEnd, "\n");
    EXPECT_EQ(withMark.Header, "L,W");
    EXPECT_EQ(ParseCuttingList("长度\n600\n").CodePage, text::kCodePageUtf8);
}

TEST(CuttingListText, GbkMaterialThatIsAlsoValidUtf8ReadsAsGbk) {
    // Going by the test's name, the material bytes would also pass as UTF-8, yet the list is read
    // as the ANSI code page and the row text comes back converted.
    const CuttingListText list = ParseCuttingList("L,W,Q,M,T\r\n720,560,2,\xC9\xBC\xC4\xBE,18\r\n");
    EXPECT_EQ(list.CodePage, text::kCodePageAnsi);
    ASSERT_EQ(list.Rows.size(), 1u);
    EXPECT_EQ(list.Rows[0].Text, "720,560,2,杉木,18");
}

TEST(CuttingListText, ALineBeyond4095CharactersIsMarkedWhole) {
    // A line of 4095 characters is an ordinary row. One of 4096 is marked TooLong but kept whole
    // as a single row, and the next line still starts a row of its own.
    const std::string longest(4095, 'x');
    const CuttingListText list = ParseCuttingList("H\n" + longest + "\n" + longest + "y\nz");
    ASSERT_EQ(list.Rows.size(), 3u);
    EXPECT_FALSE(list.Rows[0].TooLong);
    EXPECT_TRUE(list.Rows[1].TooLong);
    EXPECT_EQ(list.Rows[1].Text.size(), 4096u);
    EXPECT_EQ(list.Rows[2].Text, "z");  // no piece of the long line becomes a row
}

TEST(ImportColumnMapFile, TwentyBytesOrNothing) {
    // With no map file in the app folder, LoadColumnMap returns a default-constructed map.
    TempAppFolder folder;
    EXPECT_EQ(LoadColumnMap(folder.Path()), (ImportColumnMap{}));
    std::filesystem::create_directories(folder.Path() / "ini");
    // The ini folder is made first, and then five values are saved as 4-byte little-endian
    // integers: 5 × 4 = 20 bytes, with 3 and then 2 opening the file.
    ASSERT_TRUE(SaveColumnMap(folder.Path(), {3, 2, 5, 4, 6}));
    const std::string bytes = ReadFileBytes(ColumnMapPath(folder.Path()));
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x03\0\0\0\x02\0\0\0", 8));
    EXPECT_EQ(LoadColumnMap(folder.Path()), (ImportColumnMap{3, 2, 5, 4, 6}));

    // A file one byte longer or four bytes shorter than 20 is rejected whole, and the default map
    // comes back rather than a partial one.
    folder.WriteFile("ini/init_import_list.dat", bytes + "x");
    EXPECT_EQ(LoadColumnMap(folder.Path()), (ImportColumnMap{}));
    folder.WriteFile("ini/init_import_list.dat", bytes.substr(0, 16));
    EXPECT_EQ(LoadColumnMap(folder.Path()), (ImportColumnMap{}));
}

}  // namespace
