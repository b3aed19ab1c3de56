#pragma once
// Small hand-made patterns for the cutting tests.

#include <initializer_list>
#include <string>
#include <vector>

#include "kerfpilot/cutting/cuttinggroups.h"

inline PatternBoard Board(const std::string& code, int parent, double length, double width,
                          std::initializer_list<CutItem> cuts = {}, int combineKind = 0) {
    PatternBoard board;
    board.Code = code;
    board.Parent = parent;
    board.Length = board.UsableLength = length;
    board.Width = board.UsableWidth = width;
    int n = 0;
    for (const CutItem& cut : cuts) {
        board.Cuts[n++] = cut;
    }
    board.CutCount = n;
    board.CombineKind = combineKind;
    return board;
}

// A pattern's sheet values, boards and layers.
struct TestPattern {
    double SheetLength = 2440.0;
    double SheetWidth = 1220.0;
    double Thickness = 18.0;
    double Kerf = 4.8;
    int Planned = 10;
    int Remaining = 6;
    std::vector<PatternBoard> Boards;
    std::vector<LayerRecord> Layers;

    // Appends the board and counts it as a child of its parent.
    void AddChild(const PatternBoard& board) {
        Boards.push_back(board);
        ++Boards[board.Parent].ChildCount;
    }

    CuttingSource Source() const {
        return {SheetLength, SheetWidth, Thickness, Kerf, Planned, Remaining, Boards, Layers};
    }
};

// The sheet alone with the cuts given.
inline TestPattern SheetWithCuts(std::initializer_list<CutItem> cuts, int combineKind = 0) {
    TestPattern pattern;
    pattern.Boards.push_back(
        Board("000001", -1, pattern.SheetLength, pattern.SheetWidth, cuts, combineKind));
    return pattern;
}
