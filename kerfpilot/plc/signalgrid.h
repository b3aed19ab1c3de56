#pragma once
// Where the I/O and M-signal screens place the k-th listed signal: six columns, rows of the
// group box's inner height (the box less 4 px at the sides and bottom and 30 px at the top)
// divided by nine (I/O) or eighteen (markers). Signals past the box's rows continue below it.
// Pixels in the screen's coordinates.

struct GridRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const GridRect&) const = default;
};

struct GridCell {
    int Row = 0;
    int Column = 0;
    GridRect Lamp;  // the LED, or the marker's button
    GridRect Text;
};

inline constexpr int kGridColumns = 6;
inline constexpr int kSignalRowsPerBox = 9;
inline constexpr int kMarkerRowsPerBox = 18;

// An I/O signal's LED (20 x 20) and text; the rows start at the box's inner top.
GridCell SignalCell(const GridRect& groupBox, int k);
// A marker's button (30 wide) and text.
GridCell MarkerCell(const GridRect& groupBox, int k);
