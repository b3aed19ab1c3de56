/*
 * Checks the fixed-size binary board record and the helpers that work on lists of boards. Encode
 * runs EncodeBoard into a string, so a test can compare a whole record or read single fields with
 * ValueAt. The offsets used map out the record: the code as UTF-16 units from 0, Parent at 64,
 * ChildCount at 68, doubles from 72, 22 cut entries of 16 bytes from 136, the cut count at 488,
 * the preview cut at 496 and the combine kind at 512. Later tests cover building child codes,
 * counting finished parts, walking parent links and removing layer labels.
 */
#include "kerfpilot/pattern/patternboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kerfpilot/pattern/layerrecord.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/bytecodec.h"

namespace {

std::string Encode(const PatternBoard& board) {
    std::string bytes;
    text::ByteWriter writer(bytes);
    EncodeBoard(board, writer);
    return bytes;
}

template <typename T>
T ValueAt(const std::string& bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);  // the test host is little-endian
    return value;
}

TEST(PatternBoardTest, DefaultRecordBytes) {
    // A default board encodes as all zeros except the code NONE in UTF-16 and the two fields
    // patched to -1 below.
    std::string expected(kBoardRecordSize, '\0');
    const char code[] = {'N', 0, 'O', 0, 'N', 0, 'E', 0};
    expected.replace(0, sizeof code, code, sizeof code);
    expected.replace(64, 4, "\xFF\xFF\xFF\xFF");   // Parent -1
    expected.replace(496, 4, "\xFF\xFF\xFF\xFF");  // PreviewCut.Kind -1
    EXPECT_EQ(Encode(PatternBoard{}), expected);
}

TEST(PatternBoardTest, FieldsSitAtTheirOffsetsAndReadBack) {
    PatternBoard board;
    board.Code = "板A";
    board.Parent = 7;
    board.ChildCount = 3;
    board.Length = 1.5;
    board.Width = 2.5;
    board.UsableLength = 3.5;
    board.UsableWidth = 4.5;
    board.LengthTrim = 5.5;
    board.WidthTrim = 6.5;
    board.X = 7.5;
    board.Y = 8.5;
    board.Cuts[0] = CutItem{LengthCut, 2, 800.0};
    board.Cuts[21] = CutItem{WidthTrim, 1, 10.0};
    board.CutCount = 22;
    board.PreviewCut = CutItem{WidthCut, 4, 99.0};
    board.CombineKind = 2;

    const std::string bytes = Encode(board);
    ASSERT_EQ(bytes.size(), kBoardRecordSize);
    // The character and 'A' take units 0 and 1, so unit 2 at offset 4 is the terminator.
    EXPECT_EQ(ValueAt<char16_t>(bytes, 0), u'板');
    EXPECT_EQ(ValueAt<char16_t>(bytes, 4), u'\0');
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 64), 7);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 68), 3);
    EXPECT_EQ(ValueAt<double>(bytes, 72), 1.5);
    EXPECT_EQ(ValueAt<double>(bytes, 96), 4.5);
    EXPECT_EQ(ValueAt<double>(bytes, 112), 6.5);
    EXPECT_EQ(ValueAt<double>(bytes, 128), 8.5);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 136), LengthCut);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 140), 2);
    EXPECT_EQ(ValueAt<double>(bytes, 144), 800.0);
    // Entry 21 is the last slot, at 136 + 21 * 16 = 472, so the 16-byte entries end where the cut
    // count starts at 488.
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 136 + 21 * 16), WidthTrim);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 488), 22);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 496), WidthCut);
    EXPECT_EQ(ValueAt<double>(bytes, 504), 99.0);
    EXPECT_EQ(ValueAt<std::int32_t>(bytes, 512), 2);

    text::ByteReader reader(bytes);
    EXPECT_EQ(DecodeBoard(reader), board);
    EXPECT_TRUE(reader.Ok());
}

TEST(PatternBoardTest, CodeKeepsAtMost31Units) {
    PatternBoard board;
    board.Code = std::string(40, 'C');
    const std::string bytes = Encode(board);
    // A 40-unit code keeps 31 units, the last at offset 60, and unit 31 at offset 62 stays zero as
    // the terminator.
    EXPECT_EQ(ValueAt<char16_t>(bytes, 60), u'C');
    EXPECT_EQ(ValueAt<char16_t>(bytes, 62), u'\0');
    text::ByteReader reader(bytes);
    EXPECT_EQ(DecodeBoard(reader).Code, std::string(31, 'C'));
}

TEST(PatternBoardTest, MakeChildCode) {
    const std::string parent31(31, 'A');
    const std::string parent31Zero = '0' + std::string(30, 'A');
    struct Case {
        std::string parent;
        int n;
        std::string child;
    };
    // A parent starting with '0' loses that character before n's digit is appended (000001 with 3
    // gives 000013). Other parents keep every character (100000 with 2 gives 1000002). An n of 10
    // or 11 becomes K or L, and a 31-unit parent comes back shorter than 31.
    const Case cases[] = {
        {"000001", 0, "000010"},
        {"000001", 3, "000013"},
        {"000001", 10, "00001K"},
        {"000001", 11, "00001L"},
        {"100000", 2, "1000002"},
        {"100000", 3, "1000003"},
        {"$A12", 1, "$A121"},
        {parent31, 4, std::string(29, 'A') + "4"},
        {parent31Zero, 4, std::string(28, 'A') + "4"},
    };
    for (const Case& c : cases) {
        std::string child;
        EXPECT_EQ(PatternModel::MakeChildCode(c.parent, child, c.n), 1) << c.parent;
        EXPECT_EQ(child, c.child) << c.parent << " n=" << c.n;
    }
    std::string untouched = "KEEP";
    EXPECT_EQ(PatternModel::MakeChildCode("", untouched, 0), 0);
    EXPECT_EQ(untouched, "KEEP");
}

TEST(PatternBoardTest, FinishedPartsNeedACode) {
    PatternBoard part;
    PatternBoard unnamed;
    unnamed.Code = "";
    PatternBoard withCut;
    withCut.CutCount = 1;
    PatternBoard parent;
    parent.ChildCount = 2;
    // A board counts only with a code, no cut entries and no children. The two default parts
    // count, while the empty code, the cut entry and the children each rule one board out.
    EXPECT_EQ(CountFinishedParts({part, unnamed, withCut, parent, part}), 2);
}

TEST(PatternBoardTest, DescendantsFollowParentLinksAndSurviveLoops) {
    std::vector<PatternBoard> boards(6);
    const int parents[] = {-1, 0, 1, 0, 2, 4};
    for (int i = 0; i < 6; ++i)
        boards[i].Parent = parents[i];
    // From board 1 the links run 2 -> 1, 4 -> 2 and 5 -> 4, so boards 2, 4 and 5 are marked; board
    // 1 itself is not.
    EXPECT_EQ(DescendantsOf(boards, 1), (std::vector<bool>{false, false, true, false, true, true}));
    boards[1].Parent = 5;  // a damaged loop 1 -> 5 -> 4 -> 2 -> 1
    // No board names 3 as its parent, so nothing is marked, and the walk must still end although
    // the loop never reaches the root.
    EXPECT_EQ(DescendantsOf(boards, 3), std::vector<bool>(6, false));
}

TEST(LayerRecordTest, RemovesTheFirstEntryOfTheCodeInEachLayer) {
    LayerRecord first;
    first.Entries = {"000010,a", "000010,b", "0000101,c"};
    LayerRecord second;
    second.Entries = {"0000101,x"};
    std::vector<LayerRecord> layers{first, second};
    // Only the first entry in each layer whose code before the comma equals the label goes, so the
    // second 000010 entry and the longer code 0000101 stay.
    RemoveLabelEntries(layers, "000010");
    EXPECT_EQ(layers[0].Entries, (std::vector<std::string>{"000010,b", "0000101,c"}));
    EXPECT_EQ(layers[1].Entries, (std::vector<std::string>{"0000101,x"}));
}

}  // namespace
