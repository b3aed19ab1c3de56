/*
 * Exercises CXlsWorkbook end to end. Books are built in memory with CreateNew, then filled and
 * written with SaveAs into the fixture's temporary folder. The tests then inspect three things:
 * the BIFF records that SaveAs left in book.globals and book.biffSheets, the raw Workbook stream
 * read back through CStorageFile, and a second workbook opened from the same file. The last three
 * tests check CXlsCell values, how a CXlsSheet grid grows, and its delimited text output, without
 * saving.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "kerfpilot/xls/xlsworkbook.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"
#include "tests/support/tempappfolder.h"

namespace {

// Returns an empty string when GetSheetName fails, so the caller's comparison fails along with the
// EXPECT here.
std::string NameOf(CXlsWorkbook& book, int index) {
    std::string name;
    EXPECT_TRUE(book.GetSheetName(index, name));
    return name;
}

// Opens the saved file read-only (mode 1) and returns the whole Workbook stream, which holds the
// globals followed by each sheet's records.
std::vector<char> WorkbookStream(const std::filesystem::path& path) {
    CStorageFile file;
    std::vector<char> stream;
    EXPECT_TRUE(file.Open(path.string(), 1));
    EXPECT_EQ(file.ReadStream("Workbook", stream), CStorageFile::kSuccess);
    return stream;
}

// The codes of the records of the first sheet's row blocks, after a save.
std::vector<int> CellCodes(CXlsWorkbook& book) {
    std::vector<int> codes;
    // Only the first sheet is read, block by block and then cell by cell in stored order, so a
    // MULRK counts once however many columns it spans.
    for (const CBiffRowBlock& block : book.biffSheets[0].cellTable.blocks) {
        for (const CBiffCellRecord& cell : block.cells) {
            codes.push_back(cell.code);
        }
    }
    return codes;
}

class XlsWorkbookTest : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return folder.Path() / name; }

    TempAppFolder folder;
};

}  // namespace

TEST_F(XlsWorkbookTest, NewWorkbookOfThreeSheets) {
    CXlsWorkbook book;
    book.CreateNew(3);
    ASSERT_EQ(book.SheetCount(), 3);
    EXPECT_EQ(NameOf(book, 0), "Sheet1");
    EXPECT_EQ(NameOf(book, 2), "Sheet3");
    ASSERT_TRUE(book.SaveAs(File("new.xls").string()));

    // The globals take 784 bytes and each sheet 88, so the sheets start at 784, 784 + 88 = 872 and
    // 872 + 88 = 960, and the stream ends at 960 + 88 = 1048.
    EXPECT_EQ(book.globals.RecordSize(), 784u);
    for (CBiffSheet& sheet : book.biffSheets) {
        EXPECT_EQ(sheet.RecordSize(), 88u);
    }
    EXPECT_EQ(book.globals.boundSheets[0].bofPosition, 784u);
    EXPECT_EQ(book.globals.boundSheets[1].bofPosition, 872u);
    EXPECT_EQ(book.globals.boundSheets[2].bofPosition, 960u);
    const std::vector<char> stream = WorkbookStream(File("new.xls"));
    EXPECT_EQ(stream.size(), 1048u);
    EXPECT_EQ(PeekRecordCode(stream, 960), biff::kBof);
    // Only the first sheet is selected.
    EXPECT_EQ(book.biffSheets[0].window2.optionFlags, 0x06B6);
    // The two flag values differ only in the 0x0200 bit.
    EXPECT_EQ(book.biffSheets[1].window2.optionFlags, 0x04B6);

    CXlsWorkbook reopened;
    ASSERT_TRUE(reopened.Open(File("new.xls").u16string()));
    EXPECT_EQ(reopened.SheetCount(), 3);
    EXPECT_EQ(reopened.SheetAt(1)->RowCount(), 0u);
}

TEST_F(XlsWorkbookTest, SheetNames) {
    CXlsWorkbook book;
    book.CreateNew(3);
    ASSERT_TRUE(book.RemoveSheet("Sheet2"));
    // With Sheet1 and Sheet3 left, the added sheet goes last and does not take the freed name
    // Sheet2.
    EXPECT_EQ(book.AddSheet()->Index(), 2);
    EXPECT_EQ(NameOf(book, 2), "Sheet4");

    // No two sheets share a name, whichever width holds it.
    EXPECT_EQ(book.AddSheet(u"Sheet1"), nullptr);
    // Inserting at position 0 shifts the other sheets up, and Index follows, so Sheet1 now reports
    // 1.
    CXlsSheet* chinese = book.AddSheet("报表", 0);
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(book.SheetAt(1)->Index(), 1);
    EXPECT_EQ(book.SheetAt(u"报表"), chinese);
    EXPECT_EQ(book.AddSheet(u"报表"), nullptr);
    std::u16string wide;
    EXPECT_TRUE(chinese->GetName(wide));
    EXPECT_EQ(wide, u"报表");
    std::string narrow;
    // The name given in UTF-8 is read back only through the u16string form of GetName.
    EXPECT_FALSE(chinese->GetName(narrow));

    // Renaming fails onto another sheet's name and onto the sheet's own current name; once
    // renamed, the old name no longer finds the sheet.
    EXPECT_FALSE(chinese->Rename("Sheet4"));
    EXPECT_FALSE(chinese->Rename("报表"));
    EXPECT_TRUE(chinese->Rename("Parts"));
    EXPECT_TRUE(book.RenameSheet("Parts", "Cuts"));
    EXPECT_FALSE(book.RenameSheet("Parts", "Other"));
    EXPECT_EQ(book.SheetAt("Cuts"), chinese);

    // The format's limit: 255 characters.
    EXPECT_NE(book.AddSheet(std::string(255, 'n')), nullptr);
    EXPECT_EQ(book.AddSheet(std::string(256, 'm')), nullptr);
    EXPECT_FALSE(book.RenameSheet(0, std::u16string(256, u'm')));
    EXPECT_EQ(book.AddSheet("x", 99), nullptr);
    EXPECT_EQ(book.AddSheet(99), nullptr);

    // Trace: Cuts was inserted before Sheet1, Sheet3 and Sheet4, and the 255-character sheet was
    // appended, so count is 5. Removing index 0 takes Cuts, Sheet1 returns to index 0, and index 5
    // no longer exists.
    const int count = book.SheetCount();
    EXPECT_TRUE(book.RemoveSheet(0));
    EXPECT_EQ(book.SheetCount(), count - 1);
    EXPECT_EQ(NameOf(book, 0), "Sheet1");
    EXPECT_EQ(book.SheetAt(0)->Index(), 0);
    EXPECT_FALSE(book.RemoveSheet(count));
}

TEST_F(XlsWorkbookTest, ChoosesMulRkRkAndNumber) {
    CXlsWorkbook book;
    book.CreateNew(1);
    CXlsSheet& sheet = *book.SheetAt(0);
    sheet.CellAt(0, 0)->SetInt(1);
    sheet.CellAt(0, 1)->SetInt(2);
    sheet.CellAt(0, 2)->SetInt(3);
    sheet.CellAt(0, 3)->SetDouble(4.5);
    sheet.CellAt(0, 5)->SetInt(7);
    sheet.CellAt(1, 0)->SetDouble(1234567.0);
    sheet.CellAt(1, 1)->SetInt(600000000);
    sheet.CellAt(1, 2)->SetDouble(0.25);
    sheet.CellAt(1, 3)->SetDouble(-1.5);
    sheet.CellAt(1, 4)->SetDouble(12.34);
    ASSERT_TRUE(book.SaveAs(File("kinds.xls").string()));

    // Row 0 gives one MULRK for columns 0 to 2, an RK for 4.5, and a separate RK at column 5
    // because column 4 is empty. Row 1 gives NUMBER records for columns 0 and 1, then one MULRK
    // for columns 2 to 4.
    EXPECT_EQ(CellCodes(book), (std::vector<int>{biff::kMulRk, biff::kRk, biff::kRk, biff::kNumber,
                                                 biff::kNumber, biff::kMulRk}));
    const auto& cells = book.biffSheets[0].cellTable.blocks[0].cells;
    const auto& mulRk = std::get<CBiffMulRk>(cells[0].cell);
    EXPECT_EQ(mulRk.lastColumn, 2);
    EXPECT_EQ(mulRk.cells[2].rk, IntToRk(3));
    // 4.5 is kept as the RK of 450.0 with its low bit set, the form for a value multiplied by 100.
    EXPECT_EQ(std::get<CBiffRk>(cells[1].cell).rk, DoubleToRk(450.0) | 1);
    EXPECT_EQ(std::get<CBiffRk>(cells[2].cell).column, 5);
    // 12.34 is 1234 scaled by 100.
    EXPECT_EQ(std::get<CBiffMulRk>(cells[5].cell).lastColumn, 4);

    CXlsWorkbook reopened;
    ASSERT_TRUE(reopened.Open(File("kinds.xls").string()));
    CXlsSheet& read = *reopened.SheetAt(0);
    // On reading back, an integer cell keeps kInt, the skipped column 4 stays kUndefined, and
    // every double, 12.34 included, compares exactly equal.
    EXPECT_EQ(read.CellAt(0, 2)->Type(), CXlsCell::kInt);
    EXPECT_EQ(read.CellAt(0, 3)->GetDouble(), 4.5);
    EXPECT_EQ(read.CellAt(0, 4)->Type(), CXlsCell::kUndefined);
    EXPECT_EQ(read.CellAt(1, 0)->GetDouble(), 1234567.0);
    EXPECT_EQ(read.CellAt(1, 1)->GetDouble(), 600000000.0);
    EXPECT_EQ(read.CellAt(1, 3)->GetDouble(), -1.5);
    EXPECT_EQ(read.CellAt(1, 4)->GetDouble(), 12.34);
}

TEST_F(XlsWorkbookTest, SharedStringsAndDimensions) {
    CXlsWorkbook book;
    book.CreateNew(2);
    CXlsSheet& first = *book.SheetAt(0);
    first.CellAt(0, 1)->SetText("abc");
    first.CellAt(1, 0)->SetWideText(u"abc");
    book.SheetAt(1)->CellAt(40, 3)->SetText("abc");
    ASSERT_TRUE(book.SaveAs(File("strings.xls").string()));

    // Narrow "abc" is used twice and counts once; the wide u"abc" is a separate unique string,
    // giving 2 unique strings out of 3 uses.
    EXPECT_EQ(book.globals.sst.uniqueCount, 2u);
    EXPECT_EQ(book.globals.sst.totalCount, 3u);
    EXPECT_EQ(book.biffSheets[0].dimensions.firstRow, 0u);
    EXPECT_EQ(book.biffSheets[0].dimensions.firstColumn, 0);
    EXPECT_EQ(book.biffSheets[0].dimensions.lastColumnPlus1, 2);
    CBiffSheet& second = book.biffSheets[1];
    // The second sheet's only cell is at row 40, column 3, so its range starts there and ends one
    // past row 40.
    EXPECT_EQ(second.dimensions.firstRow, 40u);
    EXPECT_EQ(second.index.firstRow, 40u);
    EXPECT_EQ(second.dimensions.firstColumn, 3);
    EXPECT_EQ(second.dimensions.lastRowPlus1, 41u);

    // Every INDEX entry of the second sheet points at a DBCELL of the written stream.
    const std::vector<char> stream = WorkbookStream(File("strings.xls"));
    EXPECT_EQ(PeekRecordCode(stream, book.globals.boundSheets[1].bofPosition), biff::kBof);
    ASSERT_EQ(second.index.dbCellPositions.size(), 2u);
    for (std::uint32_t position : second.index.dbCellPositions) {
        EXPECT_EQ(PeekRecordCode(stream, position), biff::kDbCell);
    }
}

// GetInt truncates toward zero, so 2.9 gives 2 and -2.9 gives -2; the bool form reports false when
// the value, like 1e12, does not fit an int.
TEST(XlsCell, Values) {
    CXlsCell cell;
    EXPECT_EQ(cell.Type(), CXlsCell::kUndefined);
    cell.SetDouble(2.9);
    EXPECT_EQ(cell.GetInt(), 2);
    cell.SetDouble(-2.9);
    EXPECT_EQ(cell.GetInt(), -2);
    cell.SetDouble(1e12);
    int value = 0;
    EXPECT_FALSE(cell.GetInt(value));
    cell.SetInt(7);
    EXPECT_EQ(cell.GetDouble(), 7.0);
    EXPECT_EQ(cell.GetText(), nullptr);

    // For text, numeric reads fail or yield 0, each getter answers only for the width that was
    // set, and TextLength counts 2 characters for the six UTF-8 bytes of 木板.
    ASSERT_TRUE(cell.SetText("木板"));
    EXPECT_FALSE(cell.GetInt(value));
    EXPECT_EQ(cell.GetInt(), 0);
    EXPECT_STREQ(cell.GetText(), "木板");
    EXPECT_EQ(cell.GetWideText(), nullptr);
    std::string copy;
    std::u16string wideCopy;
    EXPECT_TRUE(cell.GetText(copy));
    EXPECT_EQ(copy, "木板");
    EXPECT_FALSE(cell.GetWideText(wideCopy));
    EXPECT_EQ(cell.TextLength(), 2u);
    // Setting empty text leaves the cell undefined rather than holding an empty string.
    EXPECT_TRUE(cell.SetText(""));
    EXPECT_EQ(cell.Type(), CXlsCell::kUndefined);

    // Longer than a cell of the file can hold: refused, the cell keeps its value.
    cell.SetWideText(u"ok");
    EXPECT_TRUE(cell.SetWideText(std::u16string(65535, u'x')));
    EXPECT_FALSE(cell.SetWideText(std::u16string(65536, u'x')));
    EXPECT_FALSE(cell.SetText(std::string(65536, 'x')));
    EXPECT_EQ(cell.TextLength(), 65535u);

    std::ostringstream out;
    CXlsCell empty;
    cell.SetWideText(u"中");
    // The undefined cell writes one zero byte and the wide text writes its three UTF-8 bytes, 1 +
    // 3 = 4 in all.
    out << empty << cell;
    EXPECT_EQ(out.str(), std::string("\0中", 4));
}

// Rows 0 to 65535 and columns 0 to 255 can be addressed; one past either end returns null and does
// not grow the grid.
TEST(XlsSheet, GridGrowsOnDemandWithinTheLimits) {
    CXlsWorkbook book;
    book.CreateNew(1);
    CXlsSheet& sheet = *book.SheetAt(0);
    EXPECT_EQ(sheet.CellAt(65536, 0), nullptr);
    EXPECT_EQ(sheet.CellAt(0, 256), nullptr);
    EXPECT_EQ(sheet.RowCount(), 0u);
    // Reaching cell (10,3) grows the grid to 11 rows and 4 columns, and the cells inside it start
    // undefined.
    ASSERT_NE(sheet.CellAt(10, 3), nullptr);
    EXPECT_EQ(sheet.RowCount(), 11u);
    EXPECT_EQ(sheet.ColumnCount(), 4u);
    EXPECT_EQ(sheet.CellAt(0, 0)->Type(), CXlsCell::kUndefined);
    sheet.CellAt(2, 2)->SetInt(5);
    // EraseCell resets a cell inside the grid and returns false outside it, without growing the
    // grid.
    EXPECT_TRUE(sheet.EraseCell(2, 2));
    EXPECT_EQ(sheet.CellAt(2, 2)->Type(), CXlsCell::kUndefined);
    EXPECT_FALSE(sheet.EraseCell(11, 0));
    EXPECT_EQ(sheet.RowCount(), 11u);
}

// The grid is 3 columns wide, so row 1 writes two empty fields after its 1. The quote in a'b is
// doubled inside the qualifier, numbers go unquoted, the 300-character wide text comes out whole
// in UTF-8, and 0.1 + 0.2 prints as 0.3.
TEST(XlsSheet, WriteDelimited) {
    CXlsWorkbook book;
    book.CreateNew(1);
    CXlsSheet& sheet = *book.SheetAt(0);
    sheet.CellAt(0, 0)->SetInt(1);
    sheet.CellAt(0, 1)->SetDouble(2.5);
    sheet.CellAt(0, 2)->SetText("a'b");
    sheet.CellAt(1, 0)->SetInt(1);
    sheet.CellAt(2, 1)->SetWideText(std::u16string(300, u'板'));
    sheet.CellAt(2, 2)->SetDouble(0.1 + 0.2);

    std::ostringstream qualified;
    sheet.WriteDelimited(qualified, ';', '\'');
    std::string wide;
    for (int i = 0; i < 300; ++i) {
        wide += "板";
    }
    EXPECT_EQ(qualified.str(), "1;2.5;'a''b'\n1;;\n;'" + wide + "';0.3\n");

    std::ostringstream plain;
    // With a zero qualifier nothing is quoted or doubled; the first 15 bytes are the first two
    // rows and the third row's leading separator.
    sheet.WriteDelimited(plain, ';', 0);
    EXPECT_EQ(plain.str().substr(0, 15), "1;2.5;a'b\n1;;\n;");
}
