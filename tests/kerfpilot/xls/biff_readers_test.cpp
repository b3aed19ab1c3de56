// Files the library writes are read by xlrd, and files that xlwt writes are opened, changed and
// saved by the library: both are Debian's own readers and writers of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kerfpilot/xls/xlsworkbook.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"
#include "tests/support/tempappfolder.h"

namespace {

// One line per sheet and per cell that holds a value: numbers with 17 digits, texts and names as
// the hex of their UTF-8 bytes.
constexpr const char* kXlrdDump = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    print("sheet", sheet.name.encode("utf-8").hex())
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                print(r, c, "n", "%.17g" % cell.value)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                print(r, c, "s", cell.value.encode("utf-8").hex())
            elif cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                print(r, c, "other", cell.ctype)
)";

constexpr const char* kXlwtWrite = R"(
import sys, xlwt
book = xlwt.Workbook()
first = book.add_sheet("Stock")
first.write(0, 0, "code")
first.write(0, 1, "length")
first.write(0, 2, "note")
for r in range(1, 400):
    first.write(r, 0, "P-%05d" % r)
    first.write(r, 1, r * 10)
    first.write(r, 2, 12.34 if r % 2 else r / 7.0)
    first.write(r, 3, "caf\u00e9 %d" % r)
second = book.add_sheet("\u677f\u6750")
second.write(0, 0, "\u4e2d\u6587\u5b57\u7b26")
second.write(1, 1, -123456789)
second.write(2, 2, 1e-7)
second.write(3, 0, "x" * 9000)
book.save(sys.argv[1])
)";

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (char c : bytes) {
        hex += text::FormatC("%02x", static_cast<unsigned char>(c));
    }
    return hex;
}

// The same dump as the script's, from the library's grids.
std::string Dump(CXlsWorkbook& book) {
    std::string dump;
    for (int i = 0; i < book.SheetCount(); ++i) {
        CXlsSheet& sheet = *book.SheetAt(i);
        std::string name;
        std::u16string wideName;
        if (!sheet.GetName(name) && sheet.GetName(wideName)) {
            name = text::Utf16ToUtf8(wideName);
        }
        dump += "sheet " + Hex(name) + "\n";
        for (std::uint32_t r = 0; r < sheet.RowCount(); ++r) {
            for (std::uint32_t c = 0; c < sheet.ColumnCount(); ++c) {
                const CXlsCell& cell = *sheet.CellAt(r, c);
                const std::string at = std::to_string(r) + " " + std::to_string(c);
                if (cell.Type() == CXlsCell::kInt || cell.Type() == CXlsCell::kDouble) {
                    dump += at + " n " + text::FormatC("%.17g", cell.GetDouble()) + "\n";
                } else if (cell.Type() == CXlsCell::kText) {
                    dump += at + " s " + Hex(cell.GetText()) + "\n";
                } else if (cell.Type() == CXlsCell::kWideText) {
                    dump += at + " s " + Hex(text::Utf16ToUtf8(cell.GetWideText())) + "\n";
                }
            }
        }
    }
    return dump;
}

class XlsReadersTest : public ::testing::Test {
protected:
    // Runs a script with the system's Python; its output, or a failure.
    std::string RunPython(const char* script, const std::filesystem::path& file) {
        const auto scriptPath = folder.WriteFile("script.py", script);
        const std::string command =
            "/usr/bin/python3 '" + scriptPath.string() + "' '" + file.string() + "' 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot run " << command;
            return output;
        }
        char buffer[4096];
        while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, read);
        }
        EXPECT_EQ(pclose(pipe), 0) << output;
        return output;
    }

    // Replaces the workbook stream of the file with what `change` makes of it.
    template <typename Change>
    void RewriteWorkbookStream(const std::filesystem::path& path, Change change) {
        CStorageFile file;
        ASSERT_TRUE(file.Open(std::string_view(path.string()), 3));
        std::vector<char> stream;
        ASSERT_EQ(file.ReadStream("\\Workbook", stream), CStorageFile::kSuccess);
        stream = change(stream);
        ASSERT_EQ(file.WriteStream("\\Workbook", stream, static_cast<std::int32_t>(stream.size())),
                  CStorageFile::kSuccess);
    }

    TempAppFolder folder;
};

}  // namespace

TEST_F(XlsReadersTest, XlrdReadsEveryCellTheLibraryWrites) {
    CXlsWorkbook book;
    book.CreateNew(2);
    CXlsSheet& numbers = *book.SheetAt(0);
    const double doubles[] = {4.5, 12.34, -0.25, 1e-5, 1234567.0, 3.14159, 1e300};
    for (std::uint32_t r = 0; r < 70; ++r) {
        numbers.CellAt(r, 0)->SetInt(static_cast<int>(r) - 35);
        numbers.CellAt(r, 1)->SetInt(static_cast<int>(r) * 600000);
        numbers.CellAt(r, 2)->SetDouble(doubles[r % 7]);
        numbers.CellAt(r, 3)->SetDouble(r / 8.0);
    }
    numbers.CellAt(70, 5)->SetInt(-536870912);
    numbers.CellAt(70, 6)->SetInt(2147483647);

    CXlsSheet& texts = *book.SheetAt(1);
    ASSERT_TRUE(texts.Rename(u"零件清单"));
    for (std::uint32_t r = 0; r < 3000; ++r) {
        texts.CellAt(r, 0)->SetText(text::FormatC("part-%04u", r));
        texts.CellAt(r, 1)->SetWideText(text::Utf8ToUtf16(text::FormatC("板材 %u 号", r % 50)));
        texts.CellAt(r, 2)->SetText(r % 3 == 0 ? "Größe" : "plain");
    }
    texts.CellAt(3000, 0)->SetText(std::string(20000, 'L'));
    book.AddSheet("Empty");
    const auto path = folder.Path() / "ours.xls";
    ASSERT_TRUE(book.SaveAs(path.string()));
    ASSERT_GT(book.globals.sst.DataSize(), 8224u);

    EXPECT_EQ(RunPython(kXlrdDump, path), Dump(book));
}

TEST_F(XlsReadersTest, OpensChangesAndSavesWhatXlwtWrites) {
    const auto path = folder.Path() / "xlwt.xls";
    RunPython(kXlwtWrite, path);
    const std::string before = RunPython(kXlrdDump, path);

    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(path.string()));
    EXPECT_EQ(Dump(book), before);
    book.SheetAt(0)->CellAt(5, 1)->SetInt(99);
    ASSERT_TRUE(book.Save());

    std::string expected = before;
    const std::string changed = "\n5 1 n 50\n";
    const auto at = expected.find(changed);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, changed.size(), "\n5 1 n 99\n");
    EXPECT_EQ(RunPython(kXlrdDump, path), expected);
}

// Opening, reading every cell and closing never changes a file another writer laid out, not even
// one that is refused.
TEST_F(XlsReadersTest, OpeningAForeignFileNeverChangesIt) {
    const auto path = folder.Path() / "xlwt.xls";
    RunPython(kXlwtWrite, path);
    // A free sector at the end, as writers that allocate ahead leave one.
    std::string bytes = ReadFileBytes(path) + std::string(512, '\0');
    folder.WriteFile("xlwt.xls", bytes);
    {
        CStorageFile file;
        ASSERT_TRUE(file.Open(std::string_view(path.string()), 1));
        ASSERT_NE(file.CheckInvariants(), "") << "the fixture must not be in the library's form";
    }
    {
        CXlsWorkbook book;
        ASSERT_TRUE(book.Open(path.string()));
        Dump(book);
    }
    EXPECT_EQ(ReadFileBytes(path), bytes);

    // The first BOUNDSHEET ("Stock") points one byte beside its sheet.
    const std::string boundSheet("\x85\x00\x0D\x00", 4);
    const auto at = bytes.find(boundSheet);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = static_cast<char>(bytes[at + 4] + 1);
    folder.WriteFile("xlwt.xls", bytes);
    CXlsWorkbook book;
    EXPECT_FALSE(book.Open(path.string()));
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Several writers emit no ROW records: cells outside row blocks are read like those inside, and a
// save keeps them.
TEST_F(XlsReadersTest, CellsOutsideRowBlocksAreReadAndSaved) {
    CXlsWorkbook made;
    made.CreateNew(2);
    for (std::uint32_t r = 0; r < 70; ++r) {
        made.SheetAt(0)->CellAt(r, r % 5)->SetInt(static_cast<int>(r) * 3);
        made.SheetAt(1)->CellAt(r, 2)->SetText("part " + std::to_string(r));
    }
    made.SheetAt(1)->CellAt(3, 0)->SetDouble(2.5);
    const auto path = folder.Path() / "norows.xls";
    ASSERT_TRUE(made.SaveAs(path.string()));
    const std::string expected = Dump(made);
    RewriteWorkbookStream(path, [](const std::vector<char>& stream) {
        return WithoutRecords(stream, {biff::kRow, biff::kDbCell, biff::kIndex});
    });
    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(path.string()));
    EXPECT_EQ(Dump(book), expected);
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(RunPython(kXlrdDump, path), expected);
}

namespace {

// A LABEL (or, with formatting runs, an RSTRING) record holding the cell's text in itself.
std::vector<char> TextCellRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                                 std::u16string_view text, bool withRuns) {
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t u) { return u > 0xFF; });
    std::vector<char> data = Bytes({row & 0xFF, row >> 8, column & 0xFF, column >> 8, xf & 0xFF,
                                    xf >> 8, static_cast<int>(text.size() & 0xFF),
                                    static_cast<int>(text.size() >> 8), wide ? 1 : 0});
    for (char16_t unit : text) {
        data.push_back(static_cast<char>(unit & 0xFF));
        if (wide) {
            data.push_back(static_cast<char>(unit >> 8));
        }
    }
    if (withRuns) {  // two runs: from character 0 in font 0, from character 1 in font 1
        Append(data, Bytes({2, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
    }
    return RawRecord(withRuns ? biff::kRString : biff::kLabel, data);
}

}  // namespace

// Other writers store texts in LABEL and RSTRING records: they are read as text cells, and a save
// keeps them (as the shared strings this library writes).
TEST_F(XlsReadersTest, LabelAndRStringCellsAreReadAndSaved) {
    CXlsWorkbook made;
    made.CreateNew(1);
    CXlsSheet& sheet = *made.SheetAt(0);
    const std::u16string texts[] = {u"code", u"板材 18", u"café", u"", u"x"};
    for (std::uint32_t r = 0; r < 40; ++r) {
        sheet.CellAt(r, 0)->SetInt(static_cast<int>(r));
        sheet.CellAt(r, 1)->SetWideText(texts[r % 4] + u"#" + text::Utf8ToUtf16(std::to_string(r)));
        sheet.CellAt(r, 2)->SetWideText(texts[(r + 1) % 5]);
    }
    const auto path = folder.Path() / "labels.xls";
    ASSERT_TRUE(made.SaveAs(path.string()));
    const std::string expected = Dump(made);

    // Every LABELSST becomes a LABEL or an RSTRING with the same text; the shared strings go.
    int textCells = 0;
    RewriteWorkbookStream(path, [&](const std::vector<char>& stream) {
        std::vector<char> rewritten;
        for (const StreamRecord& record : RecordsOf(stream)) {
            const char* at = stream.data() + record.offset;
            if (record.code != biff::kLabelSst) {
                rewritten.insert(rewritten.end(), at, at + record.size);
                continue;
            }
            std::uint16_t row = 0, column = 0, xf = 0;
            GetLE(at, row, 4);
            GetLE(at, column, 6);
            GetLE(at, xf, 8);
            const CXlsCell& cell = *sheet.CellAt(row, column);
            const std::u16string text = cell.Type() == CXlsCell::kWideText
                                            ? cell.GetWideText()
                                            : text::Utf8ToUtf16(cell.GetText());
            Append(rewritten, TextCellRecord(row, column, xf, text, ++textCells % 2 == 0));
            if (textCells == 1) {  // an empty text far out
                Append(rewritten, TextCellRecord(60, 9, xf, u"", false));
            }
        }
        return WithoutRecords(rewritten,
                              {biff::kRow, biff::kDbCell, biff::kIndex, biff::kSst, biff::kExtSst});
    });
    ASSERT_GT(textCells, 60);
    // The empty text is a text cell, as xlrd reads it, and stays one through a save.
    const std::string withEmpty = expected + "60 9 s \n";
    ASSERT_EQ(RunPython(kXlrdDump, path), withEmpty) << "the fixture as written";

    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(path.string()));
    EXPECT_EQ(Dump(book), withEmpty);
    EXPECT_EQ(book.SheetAt(0)->RowCount(), 61u);
    EXPECT_EQ(book.SheetAt(0)->ColumnCount(), 10u);
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(RunPython(kXlrdDump, path), withEmpty);
    CXlsWorkbook reopened;
    ASSERT_TRUE(reopened.Open(path.string()));
    EXPECT_EQ(Dump(reopened), withEmpty);
}

// Empty texts in the shared strings, of either width, open as empty texts of that width and save
// as they were.
TEST_F(XlsReadersTest, EmptySharedStringsReopenAsTheyWereRead) {
    CXlsWorkbook made;
    made.CreateNew(1);
    CXlsSheet& sheet = *made.SheetAt(0);
    sheet.CellAt(0, 0)->SetText("code");
    sheet.CellAt(0, 1)->SetEmptyText(false);
    sheet.CellAt(1, 1)->SetEmptyText(true);
    sheet.CellAt(1, 2)->SetInt(7);
    const auto path = folder.Path() / "empty.xls";
    ASSERT_TRUE(made.SaveAs(path.string()));
    const std::string expected =
        "sheet " + Hex("Sheet1") + "\n0 0 s " + Hex("code") + "\n0 1 s \n1 1 s \n1 2 n 7\n";
    ASSERT_EQ(RunPython(kXlrdDump, path), expected);

    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(path.string()));
    EXPECT_EQ(Dump(book), expected);
    EXPECT_STREQ(book.SheetAt(0)->CellAt(0, 1)->GetText(), "");
    ASSERT_NE(book.SheetAt(0)->CellAt(1, 1)->GetWideText(), nullptr);
    EXPECT_EQ(book.SheetAt(0)->CellAt(1, 1)->TextLength(), 0u);
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(RunPython(kXlrdDump, path), expected);
    CXlsWorkbook reopened;
    ASSERT_TRUE(reopened.Open(path.string()));
    EXPECT_EQ(Dump(reopened), expected);
    EXPECT_EQ(reopened.SheetAt(0)->CellAt(1, 1)->Type(), CXlsCell::kWideText);
}

// A text that runs past its record, or formatting runs that do not fit, are refused.
TEST(XlsTextCellRecords, TextsThatDoNotFitTheirRecordAreRefused) {
    const std::vector<char> good = TextCellRecord(1, 2, 15, u"板材", true);
    CBiffCellRecord cell;
    ASSERT_EQ(cell.Read(good), good.size());
    EXPECT_EQ(std::get<CBiffTextCell>(cell.cell).text.Utf16(), u"板材");
    for (const std::size_t cut : {1, 4, 5}) {  // into the runs, their count, the characters
        std::vector<char> shortened(good.begin(), good.end() - static_cast<std::ptrdiff_t>(cut));
        shortened[2] = static_cast<char>(shortened.size() - 4);
        EXPECT_EQ(CBiffCellRecord().Read(shortened), 0u) << cut;
    }
    const std::vector<char> latin = TextCellRecord(0, 0, 15, u"café", false);
    ASSERT_EQ(cell.Read(latin), latin.size());
    EXPECT_EQ(std::get<CBiffTextCell>(cell.cell).text.Utf16(), u"café");
    const std::vector<char> label = TextCellRecord(0, 0, 15, u"code", false);
    ASSERT_EQ(cell.Read(label), label.size());
    EXPECT_EQ(Written(cell), label);
}
