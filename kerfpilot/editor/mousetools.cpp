/*
 * Finds what lies under the mouse on a pattern sheet. Points and board corners are truncated to
 * whole millimetres before any comparison, and a value that cannot be truncated never matches.
 * LeafBoardAt and FindCutLine scan the boards in index order and return the first hit. Cut lines
 * are found by replaying a board's used cut entries to place a band around each cut.
 * NextLengthOffset and NextWidthOffset add up the same entries to tell how far the mouse lies past
 * what is already cut.
 */
#include "kerfpilot/editor/mousetools.h"

#include <cmath>
#include <limits>

#include "kerfpilot/pattern/patternmodel.h"

namespace {

// A band is 20 mm across: a cut at y 300 gives a band from 290 up to but not including 310.
constexpr int kHalfBand = 10;  // mm each side of a cut

std::optional<WholeRect> BoardRect(const PatternBoard& board) {
    return MakeWholeRect(board.X, board.Y, board.X + board.Length, board.Y + board.Width);
}

struct WholePoint {
    int X = 0;
    int Y = 0;
};

std::optional<WholePoint> Whole(SheetPoint at) {
    const auto x = WholeMillimetres(at.X);
    const auto y = WholeMillimetres(at.Y);
    if (!x || !y) {
        return std::nullopt;
    }
    return WholePoint{*x, *y};
}

bool BoardHolds(const PatternBoard& board, WholePoint at) {
    const auto rect = BoardRect(board);
    return rect && rect->Holds(at.X, at.Y);
}

// The band of one cut, or none when its edges cannot be truncated.
std::optional<WholeRect> CutBand(const PatternBoard& board, bool widthCut, double offset) {
    if (widthCut) {
        const auto y = WholeMillimetres(board.Y + offset);
        const auto top = WholeMillimetres(board.Y + offset + kHalfBand);
        if (!y || !top) {
            return std::nullopt;
        }
        return MakeWholeRect(board.X, *y - kHalfBand, board.X + board.Length, *top);
    }
    const auto x = WholeMillimetres(board.X + offset);
    if (!x) {
        return std::nullopt;
    }
    return MakeWholeRect(*x - kHalfBand, board.Y, *x + kHalfBand, board.Y + board.Width);
}

// The first entry of the board whose band holds the point, -1 when none.
int LineOnBoard(const PatternBoard& board, double kerf, WholePoint at) {
    // Each direction keeps its own running offset across all entries, so a band lands after every
    // earlier piece of that direction on the board.
    double xOffset = 0.0;
    double yOffset = 0.0;
    const auto cuts = UsedCuts(board);
    for (int entry = 0; entry < std::ssize(cuts); ++entry) {
        const CutItem& cut = cuts[entry];
        const bool widthCut = IsWidthDirection(cut.Kind);
        if (!widthCut && !IsLengthDirection(cut.Kind)) {
            continue;
        }
        double& offset = widthCut ? yOffset : xOffset;
        for (int piece = 0; piece < cut.Count; ++piece) {
            // Each piece moves the cut by its distance plus the kerf, and a trim adds no kerf:
            // with kerf 4, two 500 mm pieces put cuts at 504 and 1008.
            offset += cut.Distance + (IsTrim(cut.Kind) ? 0.0 : kerf);
            const auto band = CutBand(board, widthCut, offset);
            if (band && band->Holds(at.X, at.Y)) {
                return entry;
            }
        }
    }
    return -1;
}

// What the board's cuts and trims of one direction take from its start.
double TakenByEntries(const PatternBoard& board, double kerf, CutKind cut, CutKind trim) {
    double taken = 0.0;
    for (const CutItem& item : UsedCuts(board)) {
        if (item.Kind == cut) {
            // An entry of 3 pieces of 200 with kerf 4 takes 612; a trim takes only its distance.
            taken += item.Count * (kerf + item.Distance);
        } else if (item.Kind == trim) {
            taken += item.Distance;
        }
    }
    return taken;
}

}  // namespace

std::optional<int> WholeMillimetres(double value) {
    const double whole = std::trunc(value);
    // The negated test also rejects NaN, whose comparisons are all false, and infinities fall
    // outside the int range.
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

std::optional<WholeRect> MakeWholeRect(double left, double bottom, double right, double top) {
    const auto l = WholeMillimetres(left);
    const auto b = WholeMillimetres(bottom);
    const auto r = WholeMillimetres(right);
    const auto t = WholeMillimetres(top);
    if (!l || !b || !r || !t) {
        return std::nullopt;
    }
    return WholeRect{*l, *b, *r, *t};
}

int LeafBoardAt(const PatternModel& pattern, SheetPoint at, bool withoutCuts) {
    const auto point = Whole(at);
    if (!point) {
        return -1;
    }
    for (int i = 0; i < std::ssize(pattern.Boards); ++i) {
        const PatternBoard& board = pattern.Boards[i];
        // Only boards without children are leaves; withoutCuts further skips any board that has
        // cut entries.
        if (board.ChildCount < 1 && (!withoutCuts || board.CutCount < 1) &&
            BoardHolds(board, *point)) {
            return i;
        }
    }
    return -1;
}

double NextLengthOffset(const PatternBoard& board, double kerf, double mx) {
    return mx - board.X - TakenByEntries(board, kerf, LengthCut, LengthTrim);
}

double NextWidthOffset(const PatternBoard& board, double kerf, double my) {
    return my - board.Y - TakenByEntries(board, kerf, WidthCut, WidthTrim);
}

LinePick FindCutLine(const PatternModel& pattern, SheetPoint at) {
    const auto point = Whole(at);
    if (!point) {
        return {};
    }
    for (int i = 0; i < std::ssize(pattern.Boards); ++i) {
        const PatternBoard& board = pattern.Boards[i];
        // A board with no cuts has no line to hit. The point must also lie inside the board,
        // because a band can reach 10 mm past the board's edges.
        if (board.CutCount <= 0 || !BoardHolds(board, *point)) {
            continue;
        }
        const int line = LineOnBoard(board, pattern.Kerf, *point);
        if (line >= 0) {
            return {i, line};
        }
    }
    return {};
}
