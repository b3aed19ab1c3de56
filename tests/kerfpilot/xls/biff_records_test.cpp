/*
 * Pins down the bytes that record classes write from their default fields, then checks that FONT,
 * STYLE, MULRK and FORMULA read back what they wrote. The RK helpers are traced through their two
 * low flag bits: one marks an integer and one a value scaled by 100. INDEX derives its entry count
 * from its row range. A record too short for its fixed fields or its declared lengths reads as 0.
 */
#include <gtest/gtest.h>

#include "kerfpilot/xls/biffrecords.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"

TEST(BiffRecords, NewWorkbookDefaultsWriteTheseBytes) {
    CBiffBof globalsBof(biff::kSubstreamGlobals);
    EXPECT_EQ(Written(globalsBof),
              Bytes({0x09, 0x08, 16,   0,    0x00, 0x06, 0x05, 0x00, 0xA0, 0x19,
                     0xCD, 0x07, 0xC9, 0xC0, 0,    0,    0x06, 0x03, 0,    0}));
    CBiffBof sheetBof(biff::kSubstreamWorksheet);
    // The substream type lands at data byte 2: 0x10 for a worksheet, where the globals BOF above
    // has 0x05.
    EXPECT_EQ(WrittenData(sheetBof)[2], 0x10);

    CBiffFont font;
    // A 4-byte header, 14 fixed bytes, then "Arial" as a 12-byte wide short string.
    EXPECT_EQ(font.RecordSize(), 30u);
    EXPECT_EQ(WrittenData(font),
              Bytes({200, 0, 0, 0,   0xFF, 0x7F, 0x90, 0x01, 0, 0,   0, 0,   0,
                     0,   5, 1, 'A', 0,    'r',  0,    'i',  0, 'a', 0, 'l', 0}));

    CBiffStyle style;
    // With no name set, the STYLE holds only its 4 fixed bytes.
    EXPECT_EQ(WrittenData(style), Bytes({0x00, 0x80, 0x00, 0xFF}));

    CBiffBoundSheet boundSheet;
    // The stream position, two type bytes, then "Sheet1" as an 8-bit short string.
    EXPECT_EQ(WrittenData(boundSheet),
              Bytes({0, 0, 0, 0, 0, 0, 6, 0, 'S', 'h', 'e', 'e', 't', '1'}));

    CBiffXf xf;
    EXPECT_EQ(WrittenData(xf),
              Bytes({0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20}));
    CBiffWindow1 window1;
    EXPECT_EQ(window1.RecordSize(), 22u);
    CBiffWindow2 window2;
    EXPECT_EQ(WrittenData(window2)[0], static_cast<char>(0xB6));
    CBiffIndex index;
    // A 4-byte header, 16 fixed bytes and one 4-byte position, since an empty row range still gets
    // one entry.
    EXPECT_EQ(index.RecordSize(), 24u);
}

TEST(BiffRecords, RecordsReadBackWhatTheyWrote) {
    CBiffFont font;
    // The non-Latin name is stored wide and must come back through Utf8 unchanged.
    font.name.SetText("宋体");
    font.weight = 700;
    std::vector<char> stream = Written(font);
    CBiffFont read;
    EXPECT_EQ(read.Read(stream), stream.size());
    EXPECT_EQ(read.weight, 700);
    EXPECT_EQ(read.name.Utf8(), "宋体");

    CBiffStyle named;
    named.xfIndex = 0x0010;
    named.name.SetText("Good");
    stream = Written(named);
    CBiffStyle readStyle;
    EXPECT_EQ(readStyle.Read(stream), stream.size());
    EXPECT_EQ(readStyle.name.Utf8(), "Good");
    // Header, xfIndex, a 3-byte long-string header and four 8-bit characters.
    EXPECT_EQ(readStyle.RecordSize(), 4u + 2 + 3 + 4);
}

TEST(BiffRecords, MulRkKeepsItsLastColumnInTheLastTwoBytes) {
    CBiffMulRk mulRk;
    mulRk.row = 7;
    mulRk.firstColumn = 2;
    mulRk.lastColumn = 4;
    mulRk.cells = {{0, IntToRk(1)}, {15, IntToRk(2)}, {0, IntToRk(3)}};
    const std::vector<char> data = WrittenData(mulRk);
    // Row, first column, three cells of a 2-byte xf plus a 4-byte RK, then the last column: 4 + 18
    // + 2 = 24.
    ASSERT_EQ(data.size(), 24u);
    EXPECT_EQ(data,
              Bytes({7, 0, 2, 0, 0, 0, 6, 0, 0, 0, 15, 0, 10, 0, 0, 0, 0, 0, 14, 0, 0, 0, 4, 0}));

    CBiffMulRk read;
    const std::vector<char> stream = Written(mulRk);
    EXPECT_EQ(read.Read(stream), stream.size());
    EXPECT_EQ(read.cells.size(), 3u);
    EXPECT_EQ(read.cells[1].xf, 15);

    // A last column before the first, or more columns than the data holds, is no MULRK.
    CBiffMulRk bad;
    // The first column is 5 and the last is 4.
    EXPECT_EQ(bad.Read(RawRecord(biff::kMulRk, Bytes({0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 4, 0}))), 0u);
    // Columns 0 to 4 need five cells, but the 12 bytes hold only one.
    EXPECT_EQ(bad.Read(RawRecord(biff::kMulRk, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0}))), 0u);
}

TEST(BiffRecords, RkConversions) {
    // An integer is shifted left by 2 with bit 1 set: 5 << 2 | 2 = 22.
    EXPECT_EQ(IntToRk(5), 22u);
    EXPECT_EQ(RkToInt(22), 5);
    EXPECT_EQ(RkToInt(IntToRk(-7)), -7);
    EXPECT_TRUE(RkIsInteger(IntToRk(0)));
    EXPECT_EQ(RkToInt(0x00000193), 1);  // the integer 100, scaled by 100
    // Both flags are set, so 2900 is read as an integer and then divided by 100.
    EXPECT_EQ(RkToInt((2900u << 2) | 3), 29);

    const std::uint32_t half = DoubleToRk(0.5);
    EXPECT_EQ(half & 3, 1u);
    // Clearing bit 0 undoes the division by 100, so the stored value is 50.
    EXPECT_EQ(RkToDouble(half & ~1u), 50.0);
    EXPECT_EQ(RkToDouble(half), 0.5);
    // 4.5 is kept as 450 with the scale flag rather than as a double.
    EXPECT_EQ(DoubleToRk(4.5), DoubleToRk(450.0) | 1);
    EXPECT_EQ(RkToDouble(DoubleToRk(-2.0)), -2.0);

    EXPECT_TRUE(HasTwoDecimals(1.25));
    EXPECT_FALSE(HasTwoDecimals(3.14159));
    EXPECT_TRUE(HasTwoDecimals(1234567.0));
    // A value this large is expected to fail even though it has no fraction.
    EXPECT_FALSE(HasTwoDecimals(1e300));
}

TEST(BiffRecords, FormulaTakesItsFollowerAndStringWithIt) {
    CBiffFormula formula;
    formula.row = 3;
    formula.formulaBytes = Bytes({0, 0, 0xFE, 0xFF, 1, 0});
    std::vector<char> stream = Written(formula);
    CBiffShrFmla shared;
    shared.range.lastRow = 9;
    shared.formulaBytes = Bytes({1, 2, 3});
    Append(stream, Written(shared));
    Append(stream, RawRecord(biff::kString, Bytes({'a', 0, 'b', 0, 'c', 0, 0x7F})));
    Append(stream, RawRecord(biff::kEof, {}));

    CBiffFormula read;
    const std::size_t size = read.Read(stream);
    // The FORMULA, the 15-byte SHRFMLA and the 11-byte STRING (4 + 7) are consumed together; the
    // EOF is left unread.
    EXPECT_EQ(size, 28u + 15 + 11);
    EXPECT_EQ(read.followerCode, biff::kShrFmla);
    EXPECT_EQ(read.shrFmla.range.lastRow, 9);
    EXPECT_EQ(read.string.CodeUnits(), u"abc");
    // RecordSize counts the follower and the STRING as well.
    EXPECT_EQ(read.RecordSize(), size);
    // The STRING's odd last byte stays.
    EXPECT_EQ(Written(read), std::vector<char>(stream.begin(), stream.begin() + size));
}

TEST(BiffRecords, IndexHasOneEntryPerBlockOf32Rows) {
    struct Case {
        std::uint32_t firstRow;
        std::uint32_t lastRowPlus1;
        std::size_t entries;
    };
    // There is one entry per 32 rows from the first row up to lastRowPlus1. An empty or reversed
    // range still gets one entry, and the largest last row gives 2048.
    for (const Case& c : {Case{0, 0, 1}, Case{0, 32, 1}, Case{0, 33, 2}, Case{5, 0xFFFFFFFF, 2048},
                          Case{100, 0, 1}}) {
        std::vector<char> data(16, 0);
        data[4] = static_cast<char>(c.firstRow);
        for (int i = 0; i < 4; ++i) {
            data[8 + i] = static_cast<char>(c.lastRowPlus1 >> (8 * i));
        }
        Append(data, Bytes({1, 0, 0, 0}));  // one position stored, whatever the count
        CBiffIndex index;
        // Read consumes the 24 bytes it was given, however many entries it fills.
        EXPECT_EQ(index.Read(RawRecord(biff::kIndex, data)), 24u);
        EXPECT_EQ(index.dbCellPositions.size(), c.entries) << c.lastRowPlus1;
        EXPECT_EQ(index.dbCellPositions[0], 1u);
    }
}

TEST(BiffRecords, ShortRecordsAreRefused) {
    CBiffNumber number;
    // Seven data bytes are too few for a NUMBER.
    EXPECT_EQ(number.Read(RawRecord(biff::kNumber, Bytes({0, 0, 0, 0, 0, 0, 1}))), 0u);
    CBiffBoundSheet boundSheet;
    // The name claims 9 characters, but only one follows.
    EXPECT_EQ(boundSheet.Read(RawRecord(biff::kBoundSheet, Bytes({0, 0, 0, 0, 0, 0, 9, 0, 'a'}))),
              0u);
    CBiffBof bof;
    EXPECT_EQ(bof.Read(RawRecord(biff::kBof, Bytes({0, 6, 5, 0}))), 0u);
}
