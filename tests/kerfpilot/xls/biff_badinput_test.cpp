// Workbooks made by hand: what other programs write, and what no program should.
#include <gtest/gtest.h>

#include "kerfpilot/xls/xlsworkbook.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"
#include "tests/support/tempappfolder.h"

namespace {

// Builds a workbook stream by hand: every call appends the bytes of one or more records to `bytes`
// in call order, and each returns the stream itself so calls chain into the layout of a file.
class Stream {
public:
    template <typename Record>
    Stream& Add(Record record) {
        // `Written` gives the record's bytes and `Append` puts them after everything added so far.
        Append(bytes, Written(record));
        return *this;
    }
    // For records that have no class here, such as the STRING record that follows a FORMULA.
    Stream& Raw(std::uint16_t code, const std::vector<char>& data) {
        Append(bytes, RawRecord(code, data));
        return *this;
    }
    // The globals substream: BOF, one BOUNDSHEET per name in the order given, the SST, then EOF.
    // The BOUNDSHEET offsets stay unset here; `Workbook` points them at the sheets later.
    Stream& Globals(std::vector<std::string> names, std::vector<std::string> strings) {
        Add(CBiffBof(biff::kSubstreamGlobals));
        for (const std::string& name : names) {
            CBiffBoundSheet boundSheet;
            boundSheet.name.SetText(name);
            Add(boundSheet);
        }
        CBiffSst sst;
        for (const std::string& string : strings) {
            sst.strings.emplace_back().SetText(string);
        }
        // Counts every string given, duplicates included.
        sst.uniqueCount = static_cast<std::uint32_t>(strings.size());
        return Add(sst).Add(CBiffEof());
    }
    Stream& Row(std::uint16_t row) {
        // Only the row number is set; every other field keeps its default.
        CBiffRow record;
        record.row = row;
        return Add(record);
    }

    // The stream so far, which `Workbook` writes into a file.
    std::vector<char> bytes;
};

// Each call to `Workbook` writes a new file in the temporary folder, so one test can open several
// files side by side.
class XlsBadInputTest : public ::testing::Test {
protected:
    // The stream in a new file, its BOUNDSHEETs pointing at its sheets.
    std::filesystem::path Workbook(const std::vector<char>& handMade) {
        // Done last, once every substream is in place, because the offsets depend on where each
        // sheet's BOF ends up.
        const std::vector<char> stream = PlaceBoundSheets(handMade);
        // The counter makes each name unique: hand1.xls first, then hand2.xls, and so on.
        const auto path = folder.Path() / ("hand" + std::to_string(++files) + ".xls");
        CStorageFile file;
        // EXPECT rather than ASSERT, because this function returns a value. A failure is recorded
        // and the path is still returned.
        EXPECT_TRUE(file.Create(path.string()));
        EXPECT_EQ(file.MakeStream("Workbook"), CStorageFile::kSuccess);
        EXPECT_EQ(file.WriteStream("Workbook", stream, static_cast<std::int32_t>(stream.size())),
                  CStorageFile::kSuccess);
        return path;
    }

    TempAppFolder folder;
    int files = 0;
};

}  // namespace

TEST_F(XlsBadInputTest, TakesTheValuesOfOtherWritersCells) {
    CBiffBoolErr trueCell = Cell<CBiffBoolErr>(0, 0);
    trueCell.value = 1;
    CBiffBoolErr errorCell = Cell<CBiffBoolErr>(0, 1);
    // With `isError` set, 7 is an error code rather than a value: the cell reads as undefined.
    errorCell.value = 7;
    errorCell.isError = 1;
    CBiffRk scaled = Cell<CBiffRk>(0, 3);
    // In an RK value the low bit means divided by 100 and the next bit means integer. Here 1234 /
    // 100 gives the double 12.34.
    scaled.rk = (1234u << 2) | 3;  // the integer 1234, scaled by 100
    CBiffRk scaledWhole = Cell<CBiffRk>(0, 4);
    // 500 / 100 gives 5, a whole number, which reads back as an int cell and not a double.
    scaledWhole.rk = (500u << 2) | 3;
    CBiffLabelSst text = Cell<CBiffLabelSst>(0, 5);
    CBiffLabelSst missing = Cell<CBiffLabelSst>(0, 6);
    // The SST holds one string, so index 9 names none: the cell reads as undefined. `text` keeps
    // its default index and reads "text".
    missing.sstIndex = 9;
    CBiffMulRk pastTheEdge;
    pastTheEdge.row = 1;
    pastTheEdge.firstColumn = 254;
    // Three values for columns 254 to 256. Column 256 is past the last one, 255: columns 254 and
    // 255 are filled and the third value goes nowhere.
    pastTheEdge.lastColumn = 256;
    pastTheEdge.cells = {{0, IntToRk(1)}, {0, IntToRk(2)}, {0, IntToRk(3)}};
    CBiffDimensions everything;
    // Claims the largest sheet; the row count read back is 2 all the same.
    everything.lastRowPlus1 = 65536;
    everything.lastColumnPlus1 = 256;

    Stream stream;
    stream.Globals({"One", "Chart", "Two"}, {"text"});
    stream.Add(CBiffBof(biff::kSubstreamWorksheet)).Add(everything).Row(0).Row(1);
    // The FORMULA cell and the STRING record after it both leave column 2 undefined.
    stream.Add(trueCell).Add(errorCell).Add(Cell<CBiffFormula>(0, 2)).Raw(biff::kString, {'r', 0});
    stream.Add(scaled).Add(scaledWhole).Add(text).Add(missing).Add(pastTheEdge);
    stream.Add(CBiffDbCell()).Add(CBiffEof());
    stream.Add(CBiffBof(0x0020)).Add(CBiffEof());  // a chart
    // The third substream is an empty worksheet.
    stream.Add(CBiffBof(biff::kSubstreamWorksheet)).Add(CBiffEof());
    const auto path = Workbook(stream.bytes);

    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(path.string()));
    ASSERT_EQ(book.SheetCount(), 1);
    CXlsSheet& sheet = *book.SheetAt(0);
    EXPECT_EQ(sheet.RowCount(), 2u);  // grown from the cells, not sized from DIMENSIONS
    // 256 columns, because the MULRK reaches column 255.
    EXPECT_EQ(sheet.ColumnCount(), 256u);
    EXPECT_EQ(sheet.CellAt(0, 0)->GetInt(), 1);
    EXPECT_EQ(sheet.CellAt(0, 1)->Type(), CXlsCell::kUndefined);
    EXPECT_EQ(sheet.CellAt(0, 2)->Type(), CXlsCell::kUndefined);
    EXPECT_EQ(sheet.CellAt(0, 3)->Type(), CXlsCell::kDouble);
    EXPECT_EQ(sheet.CellAt(0, 3)->GetDouble(), 12.34);
    EXPECT_EQ(sheet.CellAt(0, 4)->Type(), CXlsCell::kInt);
    EXPECT_EQ(sheet.CellAt(0, 4)->GetInt(), 5);
    EXPECT_STREQ(sheet.CellAt(0, 5)->GetText(), "text");
    EXPECT_EQ(sheet.CellAt(0, 6)->Type(), CXlsCell::kUndefined);
    EXPECT_EQ(sheet.CellAt(1, 255)->GetInt(), 2);

    // Saved again, 12.34 stays 12.34.
    ASSERT_TRUE(book.Save());
    // Reopened from disk, so the scaled RK is checked as the save wrote it.
    CXlsWorkbook reopened;
    ASSERT_TRUE(reopened.Open(path.string()));
    EXPECT_EQ(reopened.SheetAt(0)->CellAt(0, 3)->GetDouble(), 12.34);
    std::string name;
    EXPECT_TRUE(reopened.GetSheetName(0, name));
    EXPECT_EQ(name, "One");
}

// Two worksheet substreams but only one BOUNDSHEET. The unnamed sheet gets "Sheet2", the name
// after the one already in use.
TEST_F(XlsBadInputTest, ASheetWithoutNameGetsAFreeOne) {
    Stream stream;
    stream.Globals({"Sheet1"}, {});
    stream.Add(CBiffBof(biff::kSubstreamWorksheet)).Add(CBiffEof());
    stream.Add(CBiffBof(biff::kSubstreamWorksheet)).Add(CBiffEof());
    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(Workbook(stream.bytes).string()));
    ASSERT_EQ(book.SheetCount(), 2);
    EXPECT_NE(book.SheetAt("Sheet2"), nullptr);
}

TEST_F(XlsBadInputTest, RefusesDamagedWorkbooksAndLeavesThemAsTheyWere) {
    Stream good;
    good.Globals({"Sheet1"}, {"a", "b"});
    good.Add(CBiffBof(biff::kSubstreamWorksheet)).Row(0);
    good.Add(Cell<CBiffNumber>(0, 0)).Add(CBiffDbCell()).Add(CBiffEof());
    const std::vector<char>& bytes = good.bytes;
    // The SST record starts after the 20-byte BOF and the 18-byte BOUNDSHEET for "Sheet1".
    const std::size_t sstAt = 20 + 18;  // BOF, BOUNDSHEET
    // Counted back from the end: EOF is 4 bytes, DBCELL 8 and NUMBER 18, which leaves the offset
    // of the NUMBER's header.
    const std::size_t numberAt = bytes.size() - 8 - 4 - 18;

    std::vector<std::vector<char>> damaged;
    // Cut off inside the NUMBER record.
    damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(numberAt + 10));
    // A record length that runs past the end of the stream.
    damaged.push_back(bytes);
    // Byte 2 of a record header is the low byte of its data length. 0x7F is longer than the stream
    // that is left.
    damaged.back()[numberAt + 2] = 0x7F;
    // A shared string table that claims more strings than it holds.
    damaged.push_back(bytes);
    // The SST data opens with two 4-byte counts. Byte 8 is the low byte of the second one: it
    // claims 3 strings where the table holds 2.
    damaged.back()[sstAt + 4 + 4] = 3;
    // A NUMBER too short for its value.
    damaged.push_back(bytes);
    // Six data bytes hold the row, column and format, but not the 8-byte double.
    damaged.back()[numberAt + 2] = 6;
    // A BOF too short for its fields.
    damaged.push_back(bytes);
    // The BOF's length becomes 2, the first record of the stream.
    damaged.back()[2] = 2;

    // Each damaged stream must be refused whole: no sheets, no save, and the file byte for byte as
    // before.
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const auto path = Workbook(damaged[i]);
        const std::string before = ReadFileBytes(path);
        CXlsWorkbook book;
        EXPECT_FALSE(book.Open(path.string())) << i;
        EXPECT_EQ(book.SheetCount(), 0) << i;
        EXPECT_FALSE(book.Save()) << i;
        EXPECT_EQ(ReadFileBytes(path), before) << i;
    }

    // The undamaged bytes open, so only the damage is what gets refused.
    CXlsWorkbook book;
    EXPECT_TRUE(book.Open(Workbook(bytes).string()));
    EXPECT_EQ(book.SheetCount(), 1);
}

TEST_F(XlsBadInputTest, FilesWithoutAWorkbook) {
    CXlsWorkbook book;
    // Not a compound file at all: refused, and the text stays as written.
    const auto notCompound = folder.WriteFile("text.xls", "not a spreadsheet at all");
    EXPECT_FALSE(book.Open(notCompound.string()));
    EXPECT_EQ(ReadFileBytes(notCompound), "not a spreadsheet at all");
    EXPECT_FALSE(book.Open((folder.Path() / "missing.xls").string()));

    // An empty stream and a file without the stream open with no sheets.
    EXPECT_TRUE(book.Open(Workbook({}).string()));
    EXPECT_EQ(book.SheetCount(), 0);
    // A compound file that holds no Workbook stream.
    const auto path = folder.Path() / "nostream.xls";
    CStorageFile file;
    ASSERT_TRUE(file.Create(path.string()));
    file.Close();
    // Opened through the UTF-16 path this time.
    EXPECT_TRUE(book.Open(path.u16string()));
    EXPECT_EQ(book.SheetCount(), 0);
    // Saved, it gets the stream, and a sheet added before the save is there when reopened.
    ASSERT_NE(book.AddSheet("Added"), nullptr);
    book.SheetAt(0)->CellAt(1, 1)->SetInt(5);
    EXPECT_TRUE(book.Save());
    CXlsWorkbook reopened;
    ASSERT_TRUE(reopened.Open(path.string()));
    ASSERT_EQ(reopened.SheetCount(), 1);
    EXPECT_EQ(reopened.SheetAt(0)->CellAt(1, 1)->GetInt(), 5);

    // A book made in memory has no file behind it, so Save has nowhere to write.
    CXlsWorkbook unbound;
    unbound.CreateNew(1);
    EXPECT_FALSE(unbound.Save());
}
