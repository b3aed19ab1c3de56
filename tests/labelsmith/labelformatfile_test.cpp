/*
 * Tests the label layout file codec and the sample-data reader, which both fill a FieldList of
 * field names and values. The layout tests build bytes with label_format::Encode or Write. They
 * then inspect those bytes directly or pass them through Decode, Read, Apply and IsWhole. The
 * checks cover a fixed 8236-byte header (a 16-byte magic, name and value blocks of 2048 two-byte
 * characters each, the width at 8208 and the item count at 8232) followed by one 424-byte record
 * per item. Altered or truncated bytes show how reading degrades: bad magic, an incomplete header,
 * or a shortened item list. The sample-data tests write small CSV files into a temporary folder
 * and check encodings, line limits and how the lists are emptied on failure.
 */
#include "labelsmith/labelformatfile.h"

#include <gtest/gtest.h>

#include <limits>

#include "labelsmith/sampledatafile.h"
#include "tests/labelsmith/itemfixture.h"
#include "tests/support/tempappfolder.h"

namespace {

using label_format::ReadStatus;

// One item of every kind, with the fields its kind sets.
CPrintTemplate EveryKind() {
    // Six items are added, so the encoded file is 8236 + 6 × 424 bytes; the dynamic text uses
    // FieldIndex 0, which IsWhole later requires a field for.
    CPrintTemplate layout;
    layout.SetSize(80.5f, 30.0f);
    layout.LabelRectangle = {20, 30, 620, 255};
    layout.AddItem(Item(ItemKind::HorizontalLine, {40, 40, 300, 41}));
    layout.AddItem(Item(ItemKind::VerticalLine, {50, 40, 52, 200}));
    CLabelItem box = Item(ItemKind::Rectangle, {25, 35, 610, 250});
    box.BorderWidth = 3;
    layout.AddItem(box);
    CLabelItem fixed = Item(ItemKind::StaticText, {60, 50, 200, 80});
    fixed.Text = "板材：";
    fixed.FieldIndex = 1;
    fixed.Rotation = 1;
    fixed.TextFormat = kTextSingleLine | kTextCentred;
    layout.AddItem(fixed);
    CLabelItem dynamic = Item(ItemKind::DynamicText, {210, 50, 400, 80});
    dynamic.Text = "示例";
    dynamic.FieldIndex = 0;
    dynamic.Rotation = 2;
    dynamic.TextFormat = kTextSingleLine;
    layout.AddItem(dynamic);
    CLabelItem barcode = Item(ItemKind::Barcode, {60, 100, 400, 190});
    barcode.Text = "0123456789123";
    barcode.FieldIndex = -1;
    barcode.DigitsFlag = kBarcodeDigitsHidden;
    barcode.Rotation = 0;
    barcode.Symbology = 13;
    layout.AddItem(barcode);
    return layout;
}

// SetLines' result is ignored here, so mismatched counts would silently leave both lists empty.
FieldList Fields(const std::string& names, const std::string& values) {
    FieldList fields;
    fields.SetLines(names, values);
    return fields;
}

TEST(FieldSplitting, EmptyFieldsBecomeNoneAndATrailingCommaAddsNothing) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    // "a,,b," gives three fields: the empty field between commas becomes NONE, but the one after
    // the last comma is dropped, which is also why ",," yields two rather than three; surrounding
    // spaces are kept.
    for (const Case& c : {Case{"a,,b,", {"a", "NONE", "b"}}, Case{",a", {"NONE", "a"}},
                          Case{"", {}}, Case{" x , y", {" x ", " y"}}, Case{",,", {"NONE", "NONE"}},
                          Case{"编号,长度", {"编号", "长度"}}}) {
        EXPECT_EQ(SplitFields(c.line), c.fields) << c.line;
    }
}

TEST(FieldList, DifferentCountsEmptyBothListsButKeepTheLines) {
    FieldList fields;
    // Two names against one value is a count mismatch.
    EXPECT_FALSE(fields.SetLines("a,b", "1"));
    EXPECT_TRUE(fields.Names.empty());
    EXPECT_TRUE(fields.Values.empty());
    EXPECT_EQ(fields.NamesLine, "a,b");
}

TEST(LabelFormatFile, AnEmptyLayoutIsExactly8236Bytes) {
    const std::string bytes = label_format::Encode(CPrintTemplate{}, FieldList{});
    // The header ends with the four-byte item count at offset 8232, which is zero for an empty
    // layout.
    ASSERT_EQ(bytes.size(), 8236u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("L\0A\0B\0E\0L\0F\0M\0T\0", 16));
    EXPECT_EQ(bytes.substr(8208, 4), std::string("\x00\x00\x70\x42", 4));  // 60.0f
    EXPECT_EQ(bytes.substr(8232, 4), std::string(4, '\0'));
}

TEST(LabelFormatFile, RoundTripsEveryItemKind) {
    TempAppFolder folder;
    const auto path = folder.Path() / "layout.ini";
    const CPrintTemplate layout = EveryKind();
    ASSERT_TRUE(label_format::Write(path, layout, Fields("编号,名称", "A01,侧板")));
    // 8236 header bytes plus six 424-byte records.
    EXPECT_EQ(ReadFileBytes(path).size(), 8236u + 6 * 424);

    const auto read = label_format::Read(path);
    ASSERT_EQ(read.Status, ReadStatus::Ok);
    EXPECT_TRUE(read.Layout.ItemsComplete);
    CPrintTemplate back;
    FieldList fields;
    EXPECT_TRUE(label_format::Apply(read.Layout, back, fields));
    EXPECT_EQ(fields.Names, (std::vector<std::string>{"编号", "名称"}));
    EXPECT_EQ(fields.Values, (std::vector<std::string>{"A01", "侧板"}));
    EXPECT_EQ(back.Width, 80.5f);
    EXPECT_EQ(back.LabelRectangle, layout.LabelRectangle);
    // Current ends at 5, one less than the six items applied.
    EXPECT_EQ(back.Current, 5);
    ASSERT_EQ(back.Items.size(), layout.Items.size());
    for (std::size_t i = 0; i < layout.Items.size(); ++i) {
        // Comparing EncodeRecord output checks every stored field of each item byte for byte.
        EXPECT_EQ(back.Items[i].EncodeRecord(), layout.Items[i].EncodeRecord()) << i;
    }
}

TEST(LabelFormatFile, AChangedMagicIsRefused) {
    TempAppFolder folder;
    std::string bytes = label_format::Encode(CPrintTemplate{}, FieldList{});
    // Offset 14 is the low byte of the eighth two-byte magic character.
    bytes[14] = 'X';
    const auto path = folder.WriteFile("bad.ini", bytes);
    EXPECT_EQ(label_format::Read(path).Status, ReadStatus::BadMagic);
    EXPECT_STREQ(label_format::kBadFormatMessage, "\n文件格式非法！             \n\n");
    // A missing file cannot be opened, while a 10-byte file opens but cannot hold the 16-byte
    // magic, so it reports BadMagic.
    EXPECT_EQ(label_format::Read(folder.Path() / "missing.ini").Status, ReadStatus::CannotOpen);
    EXPECT_EQ(label_format::Read(folder.WriteFile("short.ini", bytes.substr(0, 10))).Status,
              ReadStatus::BadMagic);
}

TEST(LabelFormatFile, ACountBeyondTheRecordsEndsTheItemList) {
    std::string bytes = label_format::Encode(EveryKind(), FieldList{});
    bytes[8232] = '\x40';  // claims 64 items
    // 8236 + 2 × 424 + 100 bytes leaves two whole records and part of a third; decoding keeps the
    // two whole ones and flags the list as incomplete instead of failing.
    bytes.resize(8236 + 2 * 424 + 100);
    const label_format::Contents contents = label_format::Decode(bytes);
    EXPECT_TRUE(contents.HeaderComplete);
    EXPECT_FALSE(contents.ItemsComplete);
    EXPECT_EQ(contents.Items.size(), 2u);

    // 8220 bytes end before the count at 8232, so the header is incomplete and no items are read.
    const label_format::Contents header = label_format::Decode(bytes.substr(0, 8220));
    EXPECT_FALSE(header.HeaderComplete);
    EXPECT_TRUE(header.Items.empty());
}

TEST(LabelFormatFile, ABlockWithoutTerminatorIsTakenWholeAndNoFurther) {
    std::string bytes = label_format::Encode(CPrintTemplate{}, FieldList{});
    // Stepping by 2 from 16 to 4112 sets the low byte of all 2048 characters in the names block,
    // leaving no zero terminator; the decoder must stop at the block's end, so the value block
    // stays empty and the width at 8208 is unaffected.
    for (std::size_t i = 16; i < 4112; i += 2) {
        bytes[i] = 'n';
    }
    const label_format::Contents contents = label_format::Decode(bytes);
    EXPECT_EQ(contents.NamesLine, std::string(2048, 'n'));
    EXPECT_EQ(contents.ValuesLine, "");
    EXPECT_EQ(contents.Width, 60.0f);
}

TEST(LabelFormatFile, LongLinesAreCutTo2047Characters) {
    const std::string bytes =
        label_format::Encode(CPrintTemplate{}, Fields(std::string(3000, 'a'), ""));
    // A 3000-character line is stored as 2047 characters, one short of the block's 2048.
    EXPECT_EQ(label_format::Decode(bytes).NamesLine, std::string(2047, 'a'));
}

TEST(SampleDataFile, ReadsNamesAndValuesFromTheFirstTwoLines) {
    TempAppFolder folder;
    FieldList fields;
    // GBK for "编号,长度" and a UTF-16 file with its byte-order mark
    const auto gbk = folder.WriteFile("a.csv", "\xb1\xe0\xba\xc5,x\r\nA01,2440\r\nignored\r\n");
    // CRLF endings are trimmed and the third line is never read.
    EXPECT_EQ(ReadSampleDataFile(gbk, fields), SampleDataResult::Loaded);
    EXPECT_EQ(fields.Names, (std::vector<std::string>{"编号", "x"}));
    EXPECT_EQ(fields.Values, (std::vector<std::string>{"A01", "2440"}));

    // The explicit length 16 is required because the literal contains zero bytes: 2 for the
    // byte-order mark, 8 for the first line, 4 for "1," and 2 for "2". The last line has no
    // newline and is still read.
    const auto utf16 = folder.WriteFile("b.csv", std::string("\xff\xfe"
                                                             "a\0,\0b\0\n\0"
                                                             "1\0,\0"
                                                             "2\0",
                                                             16));
    EXPECT_EQ(ReadSampleDataFile(utf16, fields), SampleDataResult::Loaded);
    EXPECT_EQ(fields.Names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fields.Values, (std::vector<std::string>{"1", "2"}));
}

TEST(SampleDataFile, OneLineOrNoFileLeavesTheListsEmpty) {
    TempAppFolder folder;
    FieldList fields;
    fields.SetLines("a", "1");
    // A file with only one line reports CountMismatch and clears the lists that were set just
    // before.
    EXPECT_EQ(ReadSampleDataFile(folder.WriteFile("one.csv", "a,b\n"), fields),
              SampleDataResult::CountMismatch);
    EXPECT_TRUE(fields.Names.empty());
    fields.SetLines("a", "1");
    // A missing file also leaves both lists empty.
    EXPECT_EQ(ReadSampleDataFile(folder.Path() / "none.csv", fields), SampleDataResult::CannotOpen);
    EXPECT_TRUE(fields.Values.empty());
}

}  // namespace

namespace {

TEST(SampleDataFile, ALineTheFormatCannotHoldIsRefused) {
    TempAppFolder folder;
    FieldList fields;
    fields.SetLines("a", "1");
    // A 2048-character values line is one too long; when it is refused, both lists are emptied.
    const auto file = folder.WriteFile("long.csv", "a\n" + std::string(2048, '1') + "\n");
    EXPECT_EQ(ReadSampleDataFile(file, fields), SampleDataResult::ValuesTooLong);
    EXPECT_TRUE(fields.Names.empty() && fields.Values.empty());
    const auto names = folder.WriteFile("names.csv", std::string(2048, 'a') + "\n1\n");
    EXPECT_EQ(ReadSampleDataFile(names, fields), SampleDataResult::NamesTooLong);
    // 2047 characters is the longest line accepted, matching the cut made by Encode.
    const auto fits = folder.WriteFile("fits.csv", "a\n" + std::string(2047, '1') + "\n");
    EXPECT_EQ(ReadSampleDataFile(fits, fields), SampleDataResult::Loaded);
}

TEST(LabelFormatFile, OnlyAWholeFileOfAValidSizeIsWhole) {
    CPrintTemplate layout = EveryKind();
    const FieldList fields = Fields("编号", "A01");
    const std::string bytes = label_format::Encode(layout, fields);
    EXPECT_TRUE(label_format::IsWhole(label_format::Decode(bytes)));
    // Without fields, the dynamic text's FieldIndex 0 has nothing to refer to, so the layout is
    // not whole.
    EXPECT_FALSE(label_format::IsWhole(label_format::Decode(label_format::Encode(layout, {}))))
        << "the dynamic text's field is missing";
    // Dropping one byte ends the item list mid-record, and 8000 bytes cut into the header; both
    // cases fail IsWhole.
    EXPECT_FALSE(label_format::IsWhole(label_format::Decode(bytes.substr(0, bytes.size() - 1))));
    EXPECT_FALSE(label_format::IsWhole(label_format::Decode(bytes.substr(0, 8000))));
    // Widths of zero, a negative value, 1000.5 and NaN are all rejected.
    for (const float size : {0.0f, -1.0f, 1000.5f, std::numeric_limits<float>::quiet_NaN()}) {
        layout.SetSize(size, 40.0f);
        EXPECT_FALSE(
            label_format::IsWhole(label_format::Decode(label_format::Encode(layout, fields))))
            << size;
    }
    // A width of exactly 1000 is accepted, and so is a height of 0.5.
    layout.SetSize(1000.0f, 0.5f);
    EXPECT_TRUE(label_format::IsWhole(label_format::Decode(label_format::Encode(layout, fields))));
}

}  // namespace
