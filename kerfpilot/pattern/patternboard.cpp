/*
 * Gives pattern boards a fixed binary record and checks boards as they are read. EncodeBoard and
 * DecodeBoard write and read the same fields in the same order. DecodeBoards first checks that
 * count records fit in the bytes left. It then decodes and checks each board before the next one,
 * and stops at the first fault with a message naming the board and the field. The Check helpers
 * return an empty string on success and the reason otherwise, so callers only test for emptiness.
 * The tree helpers treat the vector as a tree linked by Parent indices: InsertChildBoards keeps
 * those links consistent when boards are inserted, and DescendantsOf follows them upward.
 */
#include "kerfpilot/pattern/patternboard.h"

#include <algorithm>
#include <cmath>

#include "platform/text/bytecodec.h"
#include "platform/text/numbers.h"

bool IsLengthDirection(std::int32_t kind) {
    return kind == LengthCut || kind == LengthTrim;
}

bool IsWidthDirection(std::int32_t kind) {
    return kind == WidthCut || kind == WidthTrim;
}

// A trim also counts as a length or width direction, so IsTrim is tested apart from the two
// direction tests.
bool IsTrim(std::int32_t kind) {
    return kind == LengthTrim || kind == WidthTrim;
}

// Clamps the stored count to 0..kMaxCutEntries, so a negative count gives an empty span and a
// count above 22 gives all 22 slots.
std::span<const CutItem> UsedCuts(const PatternBoard& board) {
    const int count = std::clamp(board.CutCount, 0, kMaxCutEntries);
    return std::span<const CutItem>(board.Cuts.data(), static_cast<std::size_t>(count));
}

void EncodeCutItem(const CutItem& item, text::ByteWriter& writer) {
    writer.PutInt32(item.Kind);
    writer.PutInt32(item.Count);
    writer.PutDouble(item.Distance);
}

CutItem DecodeCutItem(text::ByteReader& reader) {
    CutItem item;
    item.Kind = reader.GetInt32();
    item.Count = reader.GetInt32();
    item.Distance = reader.GetDouble();
    return item;
}

// Writes all 22 cut slots, used or not, so the record size never depends on CutCount. The parts
// add up to the 520 bytes of kBoardRecordSize: 64 bytes of code (32 UTF-16 units), 8 of parent and
// child count, 64 of sizes and position, 352 of cuts, 8 of cut count and padding, 16 of preview
// cut, and 8 of combine kind and padding.
void EncodeBoard(const PatternBoard& board, text::ByteWriter& writer) {
    writer.PutUtf16Field(board.Code, kBoardCodeUnits);
    writer.PutInt32(board.Parent);
    writer.PutInt32(board.ChildCount);
    for (double value : {board.Length, board.Width, board.UsableLength, board.UsableWidth,
                         board.LengthTrim, board.WidthTrim, board.X, board.Y})
        writer.PutDouble(value);
    for (const CutItem& cut : board.Cuts)
        EncodeCutItem(cut, writer);
    writer.PutInt32(board.CutCount);
    // The four zero bytes after each of these int32 fields keep the next field on an 8-byte
    // boundary and the record at its fixed size; DecodeBoard skips them in step.
    writer.PutZeros(4);
    EncodeCutItem(board.PreviewCut, writer);
    writer.PutInt32(board.CombineKind);
    writer.PutZeros(4);
}

// Reads the fields in exactly the order EncodeBoard writes them. Nothing is checked here, so a
// record may carry any cut count, parent or size until CheckBoard looks at it.
PatternBoard DecodeBoard(text::ByteReader& reader) {
    PatternBoard board;
    board.Code = reader.GetUtf16Field(kBoardCodeUnits);
    board.Parent = reader.GetInt32();
    board.ChildCount = reader.GetInt32();
    for (double* value : {&board.Length, &board.Width, &board.UsableLength, &board.UsableWidth,
                          &board.LengthTrim, &board.WidthTrim, &board.X, &board.Y})
        *value = reader.GetDouble();
    for (CutItem& cut : board.Cuts)
        cut = DecodeCutItem(reader);
    board.CutCount = reader.GetInt32();
    reader.Skip(4);
    board.PreviewCut = DecodeCutItem(reader);
    board.CombineKind = reader.GetInt32();
    reader.Skip(4);
    return board;
}

void EncodeBoards(const std::vector<PatternBoard>& boards, text::ByteWriter& writer) {
    for (const PatternBoard& board : boards)
        EncodeBoard(board, writer);
}

// A value passes when it is finite and within lowest..kMaxMillimetres inclusive, and isfinite
// rejects NaN and infinities. For example, -5 passes with mayBeNegative set (range
// -100000..100000) but fails without it (range 0..100000).
std::string CheckMillimetres(const std::string& field, double value, bool mayBeNegative) {
    const double lowest = mayBeNegative ? -kMaxMillimetres : 0.0;
    if (std::isfinite(value) && value >= lowest && value <= kMaxMillimetres)
        return {};
    return field + text::FormatC("为%g，不在%g～%g mm之内", value, lowest, kMaxMillimetres);
}

// The range is inclusive, so 0 and 100000 pass and 100001 fails.
std::string CheckCount(const std::string& field, std::int32_t value) {
    if (value >= 0 && value <= kMaxPatternCount)
        return {};
    return field + text::FormatC("为%d，不在0～%d之内", value, kMaxPatternCount);
}

// Fields are checked in list order and only the first failure is returned. Sizes and the preview
// distance may be negative; trims and the X and Y position may not.
std::string CheckBoardValues(const PatternBoard& board) {
    struct Value {
        const char* field;
        double value;
        bool mayBeNegative;
    };
    for (const Value& v : {Value{"长度", board.Length, true},
                           {"宽度", board.Width, true},
                           {"可用长度", board.UsableLength, true},
                           {"可用宽度", board.UsableWidth, true},
                           {"长度方向裁边值", board.LengthTrim, false},
                           {"宽度方向裁边值", board.WidthTrim, false},
                           {"X坐标", board.X, false},
                           {"Y坐标", board.Y, false},
                           {"预览裁切线的相对距离", board.PreviewCut.Distance, true}}) {
        std::string error = CheckMillimetres(v.field, v.value, v.mayBeNegative);
        if (!error.empty())
            return error;
    }
    return {};
}

// The repeat count is checked first. The distance is checked only when the count passes, and it
// may not be negative.
std::string CheckCutValues(const CutItem& cut, int index) {
    const std::string cutField = "裁切线" + std::to_string(index) + "的";
    const std::string error = CheckCount(cutField + "重复线数", cut.Count);
    return error.empty() ? CheckMillimetres(cutField + "相对距离", cut.Distance) : error;
}

namespace {

// Checks in order: the cut count, then the parent index, then the board's values, then each used
// cut entry until one fails. Because the cut count is checked first, UsedCuts does no clamping
// here. Only board 0 may have Parent -1; every other board needs a parent within 0..count-1.
std::string CheckBoard(const PatternBoard& board, int index, int count) {
    const std::string where = "子板" + std::to_string(index) + "：";
    if (board.CutCount < 0 || board.CutCount > kMaxCutEntries)
        return where + "裁切线数量为" + std::to_string(board.CutCount) + "，不在0～22之内";
    const bool parentOk =
        index == 0 ? board.Parent == -1 : board.Parent >= 0 && board.Parent < count;
    if (!parentOk)
        return where + "父板序号" + std::to_string(board.Parent) + "超出范围";
    std::string error = CheckBoardValues(board);
    int n = 0;
    for (const CutItem& cut : UsedCuts(board)) {
        if (error.empty())
            error = CheckCutValues(cut, n++);
    }
    // The board prefix is added only to a real error, so success stays an empty string.
    return error.empty() ? error : where + error;
}

}  // namespace

bool DecodeBoards(text::ByteReader& reader, std::int32_t count, std::vector<PatternBoard>& boards,
                  std::string& error) {
    // Dividing the bytes left by the record size, rather than multiplying count by it, needs no
    // product of two sizes. For example, a count of 3 needs at least 1560 bytes left.
    if (count < 0 || static_cast<std::size_t>(count) > reader.Remaining() / kBoardRecordSize) {
        error = "子板数量" + std::to_string(count) + "与文件长度不符";
        return false;
    }
    // On failure boards keeps the records read so far, including the bad one, and error names that
    // board.
    boards.clear();
    boards.reserve(count);
    for (int i = 0; i < count; ++i) {
        boards.push_back(DecodeBoard(reader));
        error = CheckBoard(boards.back(), i, count);
        if (!error.empty())
            return false;
    }
    return true;
}

bool IsFinishedPart(const PatternBoard& board) {
    return board.ChildCount == 0 && board.CutCount == 0 && !board.Code.empty();
}

int CountFinishedParts(const std::vector<PatternBoard>& boards) {
    return static_cast<int>(std::count_if(boards.begin(), boards.end(), IsFinishedPart));
}

// Only links above parentIndex shift by the number of children added, because only those boards
// move down. A link equal to parentIndex stays, so existing children keep their parent. For
// example, with parentIndex 2 and three children, a board whose Parent was 5 gets 8. The
// children's own Parent fields are inserted as given.
void InsertChildBoards(std::vector<PatternBoard>& boards, int parentIndex,
                       std::span<const PatternBoard> children) {
    const auto added = static_cast<std::int32_t>(children.size());
    boards[parentIndex].ChildCount += added;
    for (std::size_t i = parentIndex + 1; i < boards.size(); ++i) {
        if (boards[i].Parent > parentIndex)
            boards[i].Parent += added;
    }
    boards.insert(boards.begin() + parentIndex + 1, children.begin(), children.end());
}

// For each board, walks the parent chain upward until it meets the ancestor or a board already
// marked. The limit of count steps ends a loop in the links, and a parent outside 0..count-1 ends
// the chain unmarked. The ancestor itself is never marked.
std::vector<bool> DescendantsOf(const std::vector<PatternBoard>& boards, int ancestor) {
    const auto count = static_cast<int>(boards.size());
    std::vector<bool> descendant(boards.size(), false);
    for (int i = 0; i < count; ++i) {
        if (i == ancestor)
            continue;
        int parent = boards[i].Parent;
        for (int steps = 0; parent >= 0 && parent < count && steps < count; ++steps) {
            if (parent == ancestor || descendant[parent]) {
                descendant[i] = true;
                break;
            }
            parent = boards[parent].Parent;
        }
    }
    return descendant;
}
