#pragma once
// A pattern of about 500 boards: 20 strips across the sheet, each cut into 24 parts.

#include <vector>

#include "kerfpilot/pattern/patternboard.h"
#include "platform/text/numbers.h"

constexpr int kStrips = 20;
constexpr int kPartsPerStrip = 24;

inline PatternBoard Board(int parent, double length, double width, CutItem cut = {}) {
    PatternBoard board;
    board.Code = text::FormatC("%06d", parent + 1);
    board.Parent = parent;
    board.Length = board.UsableLength = length;
    board.Width = board.UsableWidth = width;
    board.Cuts[0] = cut;
    board.CutCount = cut.Count > 0 ? 1 : 0;
    return board;
}

// Each strip directly followed by its parts, as the pattern keeps them.
inline std::vector<PatternBoard> StripPattern() {
    std::vector<PatternBoard> boards{Board(-1, 2440.0, 1220.0, {WidthCut, kStrips, 55.0})};
    boards[0].ChildCount = kStrips;
    for (int strip = 0; strip < kStrips; ++strip) {
        const int stripIndex = static_cast<int>(boards.size());
        boards.push_back(Board(0, 2440.0, 55.0, {LengthCut, kPartsPerStrip, 96.0}));
        boards.back().ChildCount = kPartsPerStrip;
        for (int part = 0; part < kPartsPerStrip; ++part) {
            boards.push_back(Board(stripIndex, 96.0, 55.0));
        }
    }
    return boards;
}
