/*
 * Tests for CLabelItem and LabelRect: the grip squares computed around an item and hit tests
 * against them, half-open point tests, normalising, resizing, clipping and moving rects into
 * bounds, and the fixed-size binary record an item encodes to and decodes from. Geometry tests
 * build items through the Item helper, so grips already match the rect before any call under test.
 * Record tests either round-trip an item through EncodeRecord and DecodeRecord or feed
 * DecodeRecord raw bytes laid out by ForeignRecord with ByteWriter, to reach values no item would
 * write.
 */
#include "labelsmith/labelitem.h"

#include <gtest/gtest.h>

#include "platform/text/bytecodec.h"

namespace {

// Sets kind and rect and then computes the grips from that rect, so each test starts from grips
// that agree with the item.
CLabelItem Item(ItemKind kind, LabelRect rect) {
    CLabelItem item;
    item.Kind = kind;
    item.Rect = rect;
    item.ComputeGrips();
    return item;
}

TEST(LabelItem, GripsSitJustOutsideTheRect) {
    const CLabelItem box = Item(ItemKind::Rectangle, {10, 20, 41, 61});  // W 31, H 41
    // Grips are 5 px squares just outside the rect: the corners first (top-left, top-right,
    // bottom-left, bottom-right), then the middles of top, right, bottom and left. A middle grip
    // ends at the midpoint, so with W 31 the top one ends at 10 + 31 / 2 = 25 and starts at 20.
    const std::array<LabelRect, 8> expected = {{{5, 15, 10, 20},
                                                {41, 15, 46, 20},
                                                {5, 61, 10, 66},
                                                {41, 61, 46, 66},
                                                {20, 15, 25, 20},
                                                {41, 35, 46, 40},
                                                {20, 61, 25, 66},
                                                {5, 35, 10, 40}}};
    EXPECT_EQ(box.Grips, expected);
}

TEST(LabelItem, LinesHaveOnlyFourGrips) {
    const CLabelItem line = Item(ItemKind::HorizontalLine, {10, 20, 110, 21});
    // A line keeps only the four corner grips; the middle slots stay default-constructed.
    EXPECT_EQ(line.Grips[4], LabelRect{});
    EXPECT_EQ(line.HitTestGrip({60, 17}), -1);  // where a top-middle grip would be
    // (112, 22) lies in the bottom-right grip {110, 21, 115, 26}, index 3.
    EXPECT_EQ(line.HitTestGrip({112, 22}), 3);

    const CLabelItem text = Item(ItemKind::StaticText, {10, 20, 110, 40});
    // The text's top-middle grip spans x 55 to 60 (10 + 100 / 2) just above its top, so (57, 17)
    // hits index 4, while a point inside the rect but on no grip gives -1.
    EXPECT_EQ(text.HitTestGrip({57, 17}), 4);
    EXPECT_EQ(text.HitTestGrip({60, 30}), -1);
}

TEST(LabelItem, PointOnLeftOrTopEdgeIsInsideOnRightOrBottomOutside) {
    const CLabelItem item = Item(ItemKind::StaticText, {10, 10, 20, 20});
    EXPECT_TRUE(item.PtInItem({10, 10}));
    EXPECT_FALSE(item.PtInItem({20, 15}));
    EXPECT_FALSE(item.PtInItem({15, 20}));
    // PtInItem does not reorder edges: a rect whose left lies right of its right contains no
    // point.
    EXPECT_FALSE(Item(ItemKind::HorizontalLine, {50, 10, 10, 11}).PtInItem({30, 10}));
}

TEST(LabelItem, NormalizeOrdersEdgesAndKeepsAMinimumSize) {
    struct Case {
        LabelRect in, out;
    };
    // A rect too small grows to 20 by 10 from its top-left corner, reversed edges are swapped, and
    // a rect large enough is left as it is.
    for (const Case& c :
         {Case{{10, 10, 25, 12}, {10, 10, 30, 20}}, Case{{30, 20, 10, 10}, {10, 10, 30, 20}},
          Case{{0, 0, 50, 40}, {0, 0, 50, 40}}}) {
        CLabelItem item;
        item.Rect = c.in;
        item.Normalize();
        EXPECT_EQ(item.Rect, c.out);
    }
}

TEST(LabelItem, AdjustRectRefusesAnEmptyResult) {
    CLabelItem item = Item(ItemKind::Rectangle, {0, 0, 10, 10});
    // Taking 10 off the right of a 10-wide rect would leave width 0, so the whole adjustment is
    // dropped.
    item.AdjustRect(0, 0, 10, 0);
    EXPECT_EQ(item.Rect, (LabelRect{0, 0, 10, 10}));
    // The arguments move left and top in by 1 and 2 and right and bottom in by 3 and 4: 10 - 3 = 7
    // and 10 - 4 = 6, and the grips follow the new rect.
    item.AdjustRect(1, 2, 3, 4);
    EXPECT_EQ(item.Rect, (LabelRect{1, 2, 7, 6}));
    EXPECT_EQ(item.Grips[3], (LabelRect{7, 6, 12, 11}));
}

TEST(LabelItem, ARectIsClippedToOrMovedIntoItsBounds) {
    const LabelRect bounds{0, 0, 100, 50};
    const struct {
        LabelRect rect, clipped, moved;
    } cases[] = {
        {{10, 10, 30, 20}, {10, 10, 30, 20}, {10, 10, 30, 20}},          // inside: unchanged
        {{90, 40, 120, 60}, {90, 40, 100, 50}, {70, 30, 100, 50}},       // over the far edges
        {{-20, -5, 10, 5}, {0, 0, 10, 5}, {0, 0, 30, 10}},               // over the near edges
        {{120, 60, 90, 40}, {90, 40, 100, 50}, {70, 30, 100, 50}},       // edges out of order
        {{-50, 0, 250, 80}, {0, 0, 100, 50}, {0, 0, 100, 50}},           // larger than the bounds
        {{500, 500, 520, 510}, {500, 500, 100, 50}, {80, 40, 100, 50}},  // far off: no overlap
    };
    // ClippedTo keeps only the overlap; MovedInto keeps the size and shifts the rect in, so 30 by
    // 20 at (90, 40) ends at (70, 30). With no overlap, ClippedTo clamps only the far edges,
    // leaving left past right.
    for (const auto& c : cases) {
        EXPECT_EQ(c.rect.ClippedTo(bounds), c.clipped) << c.rect.Left;
        EXPECT_EQ(c.rect.MovedInto(bounds), c.moved) << c.rect.Left;
    }
    EXPECT_TRUE(LabelRect({500, 500, 520, 510}).ClippedTo(bounds).IsEmpty());
}

TEST(LabelItem, MoveToCarriesTheGrips) {
    CLabelItem item = Item(ItemKind::Barcode, {10, 10, 30, 20});
    // MoveTo sets the top-left corner and keeps the 20 by 10 size; every grip shifts by the same
    // (-10, -5).
    item.MoveTo(0, 5);
    EXPECT_EQ(item.Rect, (LabelRect{0, 5, 20, 15}));
    EXPECT_EQ(item.Grips[0], (LabelRect{-5, 0, 0, 5}));
    EXPECT_EQ(item.Grips[7], (LabelRect{-5, 5, 0, 10}));
}

TEST(LabelItemRecord, RoundTripsEveryField) {
    CLabelItem barcode = Item(ItemKind::Barcode, {-3, 4, 200, 90});
    barcode.Text = "0123456789123";
    barcode.FieldIndex = 2;
    barcode.DigitsFlag = kBarcodeDigitsShown;
    barcode.Rotation = 3;
    barcode.Symbology = 21;
    const std::string record = barcode.EncodeRecord();
    ASSERT_EQ(record.size(), CLabelItem::kRecordSize);
    // Byte 148 holds the kind as a little-endian int32, 64 for a barcode; byte 412 holds the
    // digits flag as one UTF-16 unit.
    EXPECT_EQ(record.substr(148, 4), std::string("\x40\0\0\0", 4));
    EXPECT_EQ(record.substr(412, 2), std::string("B\0", 2));

    const auto back = CLabelItem::DecodeRecord(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Rect, barcode.Rect);
    EXPECT_EQ(back->Grips, barcode.Grips);
    EXPECT_EQ(back->Kind, ItemKind::Barcode);
    EXPECT_EQ(back->Text, "0123456789123");
    EXPECT_EQ(back->FieldIndex, 2);
    EXPECT_EQ(back->DigitsFlag, u'B');
    EXPECT_EQ(back->Rotation, 3);
    EXPECT_EQ(back->Symbology, 21);
}

TEST(LabelItemRecord, ChineseTextIsCutTo127Units) {
    CLabelItem text = Item(ItemKind::StaticText, {0, 0, 10, 10});
    std::string longText;
    for (int i = 0; i < 200; ++i) {
        // Each character is one UTF-16 unit and three UTF-8 bytes, so the 127 units the record
        // keeps come back as 381 bytes.
        longText += "板";
    }
    text.Text = longText;
    const auto back = CLabelItem::DecodeRecord(text.EncodeRecord());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Text, longText.substr(0, 127 * 3));
}

// A record written by a foreign program, with the given kind, value at 416 and 420, and a text
// block without a terminator.
std::string ForeignRecord(std::int32_t kind, std::int32_t at416, std::int32_t at420,
                          std::int32_t fieldIndex) {
    // Builds a 424-byte record by hand: 37 int32 values, the kind at 148, 128 UTF-16 text units
    // from 152, the field index at 408, the digits flag at 412, a zero unit, then the int32 values
    // at 416 and 420.
    std::string bytes;
    text::ByteWriter out(bytes);
    for (int i = 0; i < 37; ++i) {
        out.PutInt32(7);
    }
    out.PutInt32(kind);
    for (int i = 0; i < 128; ++i) {
        out.PutUint16(u'x');
    }
    out.PutInt32(fieldIndex);
    out.PutUint16(u'B');
    out.PutUint16(0);
    out.PutInt32(at416);
    out.PutInt32(at420);
    return bytes;
}

TEST(LabelItemRecord, OutOfRangeFieldsAreBounded) {
    // A text block full to 128 units still decodes to 127; rotation 9 is out of range and falls to
    // 0, field index -7 falls to -1, while symbology 40 is kept.
    const auto barcode = CLabelItem::DecodeRecord(ForeignRecord(64, 9, 40, -7));
    ASSERT_TRUE(barcode);
    EXPECT_EQ(barcode->Text, std::string(127, 'x'));
    EXPECT_EQ(barcode->Rotation, 0);
    EXPECT_EQ(barcode->Symbology, 40) << "a file's symbology is kept as it stands";
    EXPECT_EQ(barcode->FieldIndex, -1);

    // An unknown kind code decodes to Unset instead of failing.
    const auto unknown = CLabelItem::DecodeRecord(ForeignRecord(5, 0, 0, 0));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->Kind, ItemKind::Unset);

    // For kind 8 the value at 416 is the border width, held to 1..20.
    for (const auto& [stored, bounded] : {std::pair{0, 1}, {-4, 1}, {21, 20}, {7, 7}}) {
        const auto box = CLabelItem::DecodeRecord(ForeignRecord(8, stored, 0, -1));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->BorderWidth, bounded) << stored;
    }
}

TEST(LabelItemRecord, EdgesBeyondAnyWindowAreHeldWithinTheCoordinateRange) {
    CLabelItem line;
    line.Kind = ItemKind::HorizontalLine;
    // Edges beyond the coordinate range, on the rect or on a grip, come back clamped to plus or
    // minus kMaxLabelCoordinate.
    line.Rect = {INT32_MIN, -5, INT32_MAX, 16777300};
    line.Grips[7] = {INT32_MAX, INT32_MIN, 0, 0};
    const auto back = CLabelItem::DecodeRecord(line.EncodeRecord());
    ASSERT_TRUE(back);
    const int m = kMaxLabelCoordinate;
    EXPECT_EQ(back->Rect, (LabelRect{-m, -5, m, m}));
    EXPECT_EQ(back->Grips[7], (LabelRect{m, -m, 0, 0}));
}

TEST(LabelItemRecord, AShortBlockIsRefused) {
    const std::string record = CLabelItem().EncodeRecord();
    // One byte short of a full record, so DecodeRecord gives no item.
    EXPECT_FALSE(CLabelItem::DecodeRecord(record.substr(0, 423)));
}

}  // namespace
