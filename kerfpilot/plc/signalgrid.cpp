/*
 * Places signal k at row k / 6 and column k % 6 of the group box's inset interior, which integer
 * division cuts into cells, and puts the lamp and its text at fixed offsets in the cell.
 */
#include "kerfpilot/plc/signalgrid.h"

namespace {

constexpr int kInsetSide = 4;
constexpr int kInsetTop = 30;
constexpr int kInsetBottom = 4;

GridRect Inner(const GridRect& box) {
    return {box.X + kInsetSide, box.Y + kInsetTop, box.Width - 2 * kInsetSide,
            box.Height - kInsetTop - kInsetBottom};
}

}  // namespace

GridCell SignalCell(const GridRect& groupBox, int k) {
    const GridRect inner = Inner(groupBox);
    const int width = inner.Width / kGridColumns;
    const int height = inner.Height / kSignalRowsPerBox;
    // Example: a box {0, 0, 604, 304} has inner {4, 30, 596, 270} and cells of 99 x 30; k = 7 is
    // row 1, column 1, lamp {114, 60, 20, 20}, text {135, 60, 75, 26}.
    GridCell cell{k / kGridColumns, k % kGridColumns, {}, {}};
    const int y = inner.Y + cell.Row * height;
    cell.Lamp = {15 + cell.Column * width, y, 20, 20};
    cell.Text = {36 + cell.Column * width, y, width - 24, height - 4};
    return cell;
}

GridCell MarkerCell(const GridRect& groupBox, int k) {
    const GridRect inner = Inner(groupBox);
    const int width = inner.Width / kGridColumns;
    const int height = inner.Height / kMarkerRowsPerBox;
    GridCell cell{k / kGridColumns, k % kGridColumns, {}, {}};
    const int y = 30 + cell.Row * height;
    cell.Lamp = {17 + cell.Column * width, y, 30, height - 4};
    cell.Text = {48 + cell.Column * width, y, width - 36, height - 4};
    return cell;
}
