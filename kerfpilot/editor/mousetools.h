#pragma once
// Where the mouse tools look on the sheet: boards and cut lines under a point in whole
// millimetres, and the offset of the next cut from the mouse.

#include <optional>

#include "kerfpilot/editor/canvasview.h"

class PatternModel;
struct PatternBoard;

// A position truncated toward zero to whole millimetres; none when it is not finite or beyond
// the int range, so that a damaged position never matches.
std::optional<int> WholeMillimetres(double value);

// A rectangle of whole millimetres, the lower edges in and the upper ones out.
struct WholeRect {
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    int Top = 0;
    bool Holds(int x, int y) const { return x >= Left && x < Right && y >= Bottom && y < Top; }
};

// None when a corner cannot be truncated.
std::optional<WholeRect> MakeWholeRect(double left, double bottom, double right, double top);

// The first leaf board (in index order) under the point, -1 when none; withoutCuts takes only
// boards without cut entries.
int LeafBoardAt(const PatternModel& pattern, SheetPoint at, bool withoutCuts = false);

// The distance of the mouse from where the next length (p) or width (q) cut of the board would
// start: the board's edge plus the pieces and trims already taken in that direction.
double NextLengthOffset(const PatternBoard& board, double kerf, double mx);
double NextWidthOffset(const PatternBoard& board, double kerf, double my);

// The cut line under the point: the first entry whose band (20 mm wide, centred right after each
// of its cuts' kerf) holds it, on the first board with cuts under the point.
struct LinePick {
    int Board = -1;
    int Line = -1;
};
LinePick FindCutLine(const PatternModel& pattern, SheetPoint at);
