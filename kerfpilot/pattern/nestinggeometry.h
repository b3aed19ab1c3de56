#pragma once
// A board's origin, extent and free part along either sheet axis, so that the nesting steps are
// written once for rows along the length and rows across the width.

#include <cstdint>

#include "kerfpilot/pattern/patternboard.h"

enum class Axis { Length, Width };  // the sheet's X and Y

inline Axis Across(Axis axis) {
    return axis == Axis::Length ? Axis::Width : Axis::Length;
}
inline Axis AxisOfKind(std::int32_t kind) {
    return IsWidthDirection(kind) ? Axis::Width : Axis::Length;
}
inline std::int32_t CutKindAlong(Axis axis) {
    return axis == Axis::Length ? LengthCut : WidthCut;
}
inline std::int32_t TrimKindAlong(Axis axis) {
    return axis == Axis::Length ? LengthTrim : WidthTrim;
}

template <class Board>
auto& Origin(Board& board, Axis axis) {
    return axis == Axis::Length ? board.X : board.Y;
}
template <class Board>
auto& Extent(Board& board, Axis axis) {
    return axis == Axis::Length ? board.Length : board.Width;
}
template <class Board>
auto& Usable(Board& board, Axis axis) {
    return axis == Axis::Length ? board.UsableLength : board.UsableWidth;
}
// The free part of a board lies at the far end of each axis.
inline double FreeStart(const PatternBoard& board, Axis axis) {
    return Origin(board, axis) + Extent(board, axis) - Usable(board, axis);
}

// The kind of a board's first cut entry, whatever its cut count: strip combining clears the
// count of the strips it absorbs but their entries still tell their direction.
inline std::int32_t FirstCutKind(const PatternBoard& board) {
    return board.Cuts[0].Kind;
}

// A fresh strip or part: code "NONE", no children, no entries, usable extents its extents.
inline PatternBoard MakeFreshBoard(double x, double y, double length, double width) {
    PatternBoard board;
    board.X = x;
    board.Y = y;
    board.Length = board.UsableLength = length;
    board.Width = board.UsableWidth = width;
    return board;
}
