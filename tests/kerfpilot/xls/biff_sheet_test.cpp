/*
 * Drives the substream level. CBiffSheet groups ROW and cell records into row blocks, each ending
 * in a DBCELL. AssignPositions, given where the sheet starts, fills the INDEX and each DBCELL with
 * byte positions that match the written sheet. Reading keeps cells and the WINDOW2, and a FORMULA
 * carries its STRING inside one cell holder. CBiffGlobals writes back only the records it keeps,
 * and a final sweep reads every prefix and many one-byte corruptions of a globals-plus-sheet
 * stream.
 */
#include <gtest/gtest.h>

#include "kerfpilot/xls/biffglobals.h"
#include "kerfpilot/xls/biffsheet.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"

namespace {

// Builds a ROW record with only its row number set; every other field keeps its default.
CBiffRow Row(std::uint16_t row) {
    CBiffRow record;
    record.row = row;
    return record;
}

}  // namespace

TEST(BiffSheet, PositionsOfIndexAndDbCell) {
    CBiffSheet sheet;
    CBiffRowBlock& block = sheet.cellTable.blocks.emplace_back();
    block.rows = {Row(0), Row(1)};
    block.cells.emplace_back(Cell<CBiffNumber>(0, 0));
    block.cells.emplace_back(Cell<CBiffNumber>(0, 1));
    block.cells.emplace_back(Cell<CBiffRk>(1, 0));
    block.dbCell.rowOffsets = {0, 0};

    // The sheet is placed at stream offset 1000, so INDEX positions are absolute while the
    // DBCELL's offsets are relative.
    const std::uint32_t end = sheet.AssignPositions(1000);
    EXPECT_EQ(sheet.index.dbCellPositions, (std::vector<std::uint32_t>{1152}));
    // The first ROW lies 90 bytes before the DBCELL: two 20-byte ROWs, two 18-byte NUMBERs and one
    // 14-byte RK, 40 + 36 + 14.
    EXPECT_EQ(block.dbCell.firstRowOffset, 90u);
    // 20 is the size of the second ROW, which lies before the first cell; 36 is row 0's two
    // 18-byte NUMBERs, which lie before row 1's RK.
    EXPECT_EQ(block.dbCell.rowOffsets, (std::vector<std::uint16_t>{20, 36}));
    EXPECT_EQ(end, 1000 + sheet.RecordSize());

    // The DBCELL stands where the INDEX says.
    const std::vector<char> out = Written(sheet);
    EXPECT_EQ(PeekRecordCode(out, 1152 - 1000), biff::kDbCell);
}

TEST(BiffSheet, ReadsRowBlocksAndDropsWhatItDoesNotKeep) {
    CBiffBof bof(biff::kSubstreamWorksheet);
    std::vector<char> stream = Written(bof);
    Append(stream, RawRecord(0x0055, Bytes({8, 0})));  // DEFCOLWIDTH
    // Two blocks start at rows 0 and 32, each with a ROW, an RK, a LABEL, a NUMBER and an empty
    // DBCELL.
    for (std::uint16_t block = 0; block < 2; ++block) {
        CBiffRow row = Row(block * 32);
        Append(stream, Written(row));
        CBiffRk rk = Cell<CBiffRk>(block * 32, 0);
        Append(stream, Written(rk));
        Append(stream, RawRecord(0x0204, Bytes({0, 0, 1, 0, 0, 0, 1, 0, 0, 'x'})));  // LABEL
        CBiffNumber number = Cell<CBiffNumber>(block * 32, 2);
        Append(stream, Written(number));
        CBiffDbCell dbCell;
        Append(stream, Written(dbCell));
    }
    CBiffWindow2 window2;
    window2.optionFlags = 0x02B6;
    Append(stream, Written(window2));
    Append(stream, RawRecord(biff::kEof, {}));

    CBiffSheet sheet;
    // Read must consume the whole stream, including the DEFCOLWIDTH record and the DBCELLs.
    ASSERT_EQ(sheet.Read(stream), stream.size());
    ASSERT_EQ(sheet.cellTable.blocks.size(), 2u);
    // Cells keep their stream order within a block: RK, LABEL, NUMBER, with the LABEL held under
    // its own code.
    ASSERT_EQ(sheet.cellTable.blocks[1].cells.size(), 3u);
    EXPECT_EQ(sheet.cellTable.blocks[1].cells[1].code, biff::kLabel);
    EXPECT_EQ(sheet.cellTable.blocks[1].cells[2].code, biff::kNumber);
    EXPECT_EQ(sheet.cellTable.blocks[1].cells[2].Column(), 2);
    // The WINDOW2 after the last block is taken into the sheet's own field.
    EXPECT_EQ(sheet.window2.optionFlags, 0x02B6);

    // A record cut short spoils the sheet.
    EXPECT_EQ(CBiffSheet().Read(BiffBytes(stream).first(stream.size() - 60)), 0u);
}

TEST(BiffSheet, AFormulaAndItsStringAreOneHolder) {
    CBiffFormula formula = Cell<CBiffFormula>(0, 0);
    std::vector<char> stream = Written(formula);
    Append(stream, RawRecord(biff::kString, Bytes({'a', 0})));
    CBiffCellRecord holder;
    // The FORMULA and the STRING after it form one holder under the FORMULA's code, and RecordSize
    // counts both.
    EXPECT_EQ(holder.Read(stream), stream.size());
    EXPECT_EQ(holder.code, biff::kFormula);
    EXPECT_EQ(holder.RecordSize(), stream.size());

    CBiffCellRecord copy = holder;
    // The copy still writes both records, so copying a holder keeps its STRING.
    EXPECT_EQ(Written(copy), stream);
}

TEST(BiffGlobals, KeepsOnlyTheRecordsItWrites) {
    CBiffGlobals globals;
    std::vector<char> stream = Written(globals.bof);
    Append(stream, RawRecord(0x0042, Bytes({0xE4, 0x04})));  // CODEPAGE
    Append(stream, Written(globals.window1));
    CBiffFont font;
    Append(stream, Written(font));
    Append(stream, RawRecord(0x041E, Bytes({5, 0, 1, 0, 0, 'x'})));  // FORMAT
    CBiffXf xf;
    Append(stream, Written(xf));
    CBiffStyle style;
    Append(stream, Written(style));
    CBiffBoundSheet boundSheet;
    Append(stream, Written(boundSheet));
    CBiffSst sst;
    sst.uniqueCount = 1;
    sst.strings.emplace_back().SetText("s");
    Append(stream, Written(sst));
    Append(stream, RawRecord(biff::kExtSst, Bytes({8, 0})));
    Append(stream, RawRecord(biff::kEof, {}));

    ASSERT_EQ(globals.Read(stream), stream.size());
    EXPECT_EQ(globals.fonts.size(), 1u);
    EXPECT_EQ(globals.sst.strings.size(), 1u);
    const std::vector<char> written = Written(globals);
    // CODEPAGE (4 + 2), FORMAT (4 + 6) and EXTSST (4 + 2) are read but not written back, so the
    // output is 22 bytes shorter.
    EXPECT_EQ(written.size(), stream.size() - 6 - 10 - 6);
    std::size_t at = 0;
    std::vector<int> codes;
    // Walks the written records by their headers to list their codes in order.
    while (at < written.size()) {
        codes.push_back(PeekRecordCode(written, at));
        at += SkipRecord(written, at);
    }
    EXPECT_EQ(codes, (std::vector<int>{biff::kBof, biff::kWindow1, biff::kFont, biff::kXf,
                                       biff::kStyle, biff::kBoundSheet, biff::kSst, biff::kEof}));
}

TEST(BiffSheet, DamagedBytesNeverReadPastTheStream) {
    CBiffSst sst;
    sst.uniqueCount = 2;
    sst.strings.emplace_back().SetWideText(u"长文本");
    // 9000 more characters push the SST past 8224 bytes, so the stream holds CONTINUE parts to cut
    // and damage.
    sst.strings.emplace_back().SetText(std::string(9000, 's'));
    CBiffGlobals globals;
    // Each resize adds one default FONT, STYLE and BOUNDSHEET.
    globals.fonts.resize(1);
    globals.styles.resize(1);
    globals.boundSheets.resize(1);
    globals.sst = sst;
    std::vector<char> stream = Written(globals);
    CBiffSheet sheet;
    CBiffRowBlock& block = sheet.cellTable.blocks.emplace_back();
    block.rows = {Row(0)};
    CBiffMulRk mulRk;
    mulRk.lastColumn = 1;
    mulRk.cells.resize(2);
    // The MULRK covers columns 0 to 1 with its two cells; together with the LABELSST and the
    // FORMULA, it gives the sheet column counts and a follower to damage.
    block.cells.emplace_back(mulRk);
    block.cells.emplace_back(Cell<CBiffLabelSst>(0, 2));
    block.cells.emplace_back(Cell<CBiffFormula>(0, 3));
    block.dbCell.rowOffsets = {0};
    const std::size_t sheetAt = stream.size();
    Append(stream, Written(sheet));

    // A read may refuse or stop early but must never report more bytes than it was given. The
    // sheet is read from where it was appended, and only when the cut reaches past the globals.
    const auto readBoth = [sheetAt](BiffBytes bytes) {
        CBiffGlobals readGlobals;
        EXPECT_LE(readGlobals.Read(bytes), bytes.size());
        if (bytes.size() > sheetAt) {
            CBiffSheet readSheet;
            EXPECT_LE(readSheet.Read(bytes.subspan(sheetAt)), bytes.size() - sheetAt);
        }
    };
    // Every prefix length from 0 to the full stream, so each record is cut at every byte.
    for (std::size_t length = 0; length <= stream.size(); ++length) {
        std::vector<char> cut(stream.begin(), stream.begin() + static_cast<long>(length));
        readBoth(cut);
    }
    // Globals bytes are damaged at every seventh position and sheet bytes at each one, with 0x00,
    // 0x3C (the low byte of the CONTINUE code) and 0xFF.
    for (std::size_t at = 0; at < stream.size(); at += at < sheetAt ? 7 : 1) {
        for (char value : {'\x00', '\x3C', '\xFF'}) {
            std::vector<char> damaged = stream;
            damaged[at] = value;
            readBoth(damaged);
        }
    }
}
