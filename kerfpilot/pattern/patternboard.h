#pragma once
// One board of a cutting pattern (the sheet, a strip, a sub-board or a part) and its cut
// entries, with their fixed binary records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace text {
class ByteReader;
class ByteWriter;
}  // namespace text

// Kind of a cut entry. Stored as a plain int32: a file may hold any value.
enum CutKind : std::int32_t {
    NoCut = -1,
    LengthCut = 0,
    WidthCut = 1,
    LengthTrim = 2,
    WidthTrim = 3,
};

bool IsLengthDirection(std::int32_t kind);  // a length cut or trim
bool IsWidthDirection(std::int32_t kind);   // a width cut or trim
bool IsTrim(std::int32_t kind);

struct CutItem {
    std::int32_t Kind = 0;
    std::int32_t Count = 0;  // pieces cut at this distance; 1 for a trim
    double Distance = 0.0;   // size of each piece, or the width of the trim, mm

    bool operator==(const CutItem&) const = default;
};

constexpr std::size_t kCutItemSize = 16;
constexpr std::size_t kBoardRecordSize = 520;
constexpr std::size_t kBoardCodeUnits = 32;  // UTF-16 units of the code field, NUL included
constexpr int kMaxCutEntries = 22;
constexpr char kUnnamedBoardCode[] = "NONE";

struct PatternBoard {
    std::string Code = kUnnamedBoardCode;
    std::int32_t Parent = -1;
    std::int32_t ChildCount = 0;  // 1 on a board absorbed by a merge
    double Length = 0.0;
    double Width = 0.0;
    double UsableLength = 0.0;  // length not yet taken by length-direction entries
    double UsableWidth = 0.0;
    double LengthTrim = 0.0;
    double WidthTrim = 0.0;
    double X = 0.0;
    double Y = 0.0;
    std::array<CutItem, kMaxCutEntries> Cuts{};
    std::int32_t CutCount = 0;
    CutItem PreviewCut{NoCut, 0, 0.0};
    std::int32_t CombineKind = 0;  // 0 ordinary, 1 combined side by side, 2 one above another

    bool operator==(const PatternBoard&) const = default;
};

// The cut entries in use; a damaged count never reaches past the array.
std::span<const CutItem> UsedCuts(const PatternBoard& board);

void EncodeCutItem(const CutItem& item, text::ByteWriter& writer);
CutItem DecodeCutItem(text::ByteReader& reader);
void EncodeBoard(const PatternBoard& board, text::ByteWriter& writer);
PatternBoard DecodeBoard(text::ByteReader& reader);

// Repeat counts beyond this are refused: a split would make that many boards.
constexpr std::int32_t kMaxRepeatCount = 100000;
// No saw cuts more than this: quantities and the boards of a pattern stay below it.
constexpr std::int32_t kMaxPatternCount = 100000;
// Lengths read from a file lie within 0..kMaxMillimetres; remnant sizes may run negative.
constexpr double kMaxMillimetres = 100000.0;

// Empty when the value is finite and within range, else the reason, naming the field.
std::string CheckMillimetres(const std::string& field, double value, bool mayBeNegative = false);
std::string CheckCount(const std::string& field, std::int32_t value);
// The same for a board's sizes, trims, position and preview cut, and for the cut entry at that
// index.
std::string CheckBoardValues(const PatternBoard& board);
std::string CheckCutValues(const CutItem& cut, int index);

void EncodeBoards(const std::vector<PatternBoard>& boards, text::ByteWriter& writer);
// Reads count records after checking that they are there, then checks every cut count, repeat
// count, parent index, size, position and distance; false with the reason in error otherwise.
bool DecodeBoards(text::ByteReader& reader, std::int32_t count, std::vector<PatternBoard>& boards,
                  std::string& error);

// A part to be labelled: no children, no cut entries and a code.
bool IsFinishedPart(const PatternBoard& board);
int CountFinishedParts(const std::vector<PatternBoard>& boards);

// Puts children directly after boards[parentIndex], keeping the array depth-first: the parent's
// ChildCount grows by their number and later parent indices behind it shift.
void InsertChildBoards(std::vector<PatternBoard>& boards, int parentIndex,
                       std::span<const PatternBoard> children);

// Marks the boards whose chain of parent links reaches the ancestor; a link out of range or a
// loop ends a chain.
std::vector<bool> DescendantsOf(const std::vector<PatternBoard>& boards, int ancestor);
