// One sheet's layout: the walk over the regions of the sheet and the selectors that choose what
// goes into each.

#include <array>

#include "kerfpilot/pattern/nestinggeometry.h"
#include "kerfpilot/pattern/nestingjob.h"

namespace {

bool IsTurned(int arrangetype) {
    return arrangetype % 2 == 1;
}

}  // namespace

RunResult NestingJob::RunOpt() {
    return Run(RunKind::Opt);
}

RunResult NestingJob::RunEopt() {
    return Run(RunKind::Eopt);
}

RunResult NestingJob::Run(RunKind kind) {
    if (Pending.empty())
        return RunResult::NothingPending;
    const bool allowTurn = kind == RunKind::Opt;
    int region = 0;
    bool placed = false;
    usedUp_.assign(Pending.size(), false);
    while (std::ssize(Pending) > usedUpCount_) {
        int arrangetype = 0;
        int chosen = SelectStraightRow(region, arrangetype, allowTurn);
        if (chosen < 0)
            chosen = SelectLongest(region, arrangetype, allowTurn);
        if (chosen < 0)
            chosen = SelectSmallestRest(region, arrangetype, allowTurn);
        if (chosen >= 0) {
            region = PlaceAndSplit(chosen, region, arrangetype);
            placed = placed || region != -1;
        } else {
            region = Boards[region].Parent;
        }
        if (region == -1)
            break;
    }
    EraseUsedUp();
    CollectRemnants();
    CombineStrips();
    UsedArea = SheetArea > 0.0 ? UsedArea / static_cast<float>(SheetArea) : 0.0f;
    CountRepeats(kind);
    if (Pending.empty())
        return RunResult::AllPlaced;
    return placed ? RunResult::BoardsLeft : RunResult::NothingPlaced;
}

int NestingJob::SelectPieceA(int region, int& arrangetype) const {
    return SelectStraightRow(region, arrangetype, true);
}
int NestingJob::SelectPieceB(int region, int& arrangetype) const {
    return SelectLongest(region, arrangetype, true);
}
int NestingJob::SelectPieceC(int region, int& arrangetype) const {
    return SelectSmallestRest(region, arrangetype, true);
}
int NestingJob::SelectPieceAE(int region, int& arrangetype) const {
    return SelectStraightRow(region, arrangetype, false);
}
int NestingJob::SelectPieceBE(int region, int& arrangetype) const {
    return SelectLongest(region, arrangetype, false);
}
int NestingJob::SelectPieceCE(int region, int& arrangetype) const {
    return SelectSmallestRest(region, arrangetype, false);
}

int NestingJob::SelectStraightRow(int region, int& arrangetype, bool allowTurn) const {
    if (region <= 0 || !HasBoard(region))
        return -1;
    const PatternBoard& board = Boards[region];
    if (board.CombineKind != 0 || board.CutCount == 0)
        return -1;
    const std::int32_t firstKind = FirstCutKind(board);
    Axis row;
    if (IsWidthDirection(firstKind) && board.UsableWidth > MinRegion)
        row = Axis::Width;
    else if (IsLengthDirection(firstKind) && board.UsableLength > MinRegion)
        row = Axis::Length;
    else
        return -1;

    // The part must span the region's free depth exactly; the code whose side is the board's
    // width is tried first.
    const std::array<int, 2> codes = row == Axis::Width ? std::array{4, 7} : std::array{5, 6};
    const double rowRoom = Usable(board, row);
    const std::int64_t rowTenths = ToGrid(rowRoom);
    const std::int64_t depthTenths = ToGrid(Usable(board, Across(row)));
    std::int64_t bestRest = rowTenths;
    int chosen = -1;
    for (int i = FirstPendingWithin(board.UsableLength, board.UsableWidth); i < std::ssize(Pending);
         ++i) {
        const PendingBoard& pending = Pending[i];
        for (int code : codes) {
            if (IsTurned(code) && !allowTurn)
                continue;
            const RowShape shape = ShapeOf(code, pending);
            if (ToGrid(shape.Depth) != depthTenths || ToGrid(shape.Side) > rowTenths)
                continue;
            const int count = CountRow(shape.Side, rowRoom, pending.Quantity, NarrowEnd::Reaches);
            if (count > 0) {
                const std::int64_t rest = rowTenths - RowTenths(shape.Side, count);
                if (rest < bestRest) {
                    bestRest = rest;
                    chosen = i;
                    arrangetype = code;
                }
            }
            break;
        }
    }
    return chosen;
}

int NestingJob::SelectLongest(int region, int& arrangetype, bool allowTurn) const {
    if (Pending.empty())
        return -2;
    if (!HasBoard(region))
        return -1;
    const double roomLength = Boards[region].UsableLength - Trim;
    const double roomWidth = Boards[region].UsableWidth - Trim;
    if (roomLength < MinRegion || roomWidth < MinRegion)
        return -1;
    // In a region longer than wide the longest board too long to be turned in it; in a region
    // wider than long the longest board that only fits turned.
    const bool longerThanWide = roomLength > roomWidth;
    const double longRoom = longerThanWide ? roomLength : roomWidth;
    const double shortRoom = longerThanWide ? roomWidth : roomLength;
    if (!(shortRoom > MinRegion) || (!longerThanWide && !allowTurn))
        return -1;
    if (!longerThanWide && ToGrid(roomLength) <= ToGrid(MinRegion))
        return -1;
    int chosen = -1;
    std::int64_t chosenLength = 0;
    for (int i = FirstPendingWithin(roomLength, roomWidth); i < std::ssize(Pending); ++i) {
        const PendingBoard& pending = Pending[i];
        const std::int64_t length = ToGrid(pending.Length);
        // Only a longer board can take the chosen one's place: the cheap test goes first.
        if ((chosen >= 0 && length <= chosenLength) || UsedUp(i))
            continue;
        if (Fits(pending.Length, longRoom) && Fits(pending.Width, shortRoom) &&
            !Fits(pending.Length, shortRoom)) {
            chosen = i;
            chosenLength = length;
        }
    }
    if (chosen < 0)
        return -1;
    // A board that fits only once across but several times along is laid along instead.
    const PendingBoard& board = Pending[chosen];
    const int alongCount = CountFitting(board.Length, longRoom, board.Quantity);
    const int acrossCount = CountFitting(board.Width, shortRoom, board.Quantity);
    arrangetype = longerThanWide ? 0 : 1;
    if (acrossCount == 1 && alongCount > 1)
        arrangetype += 2;
    return chosen;
}

int NestingJob::SelectSmallestRest(int region, int& arrangetype, bool allowTurn) const {
    arrangetype = 0;
    if (!HasBoard(region))
        return -1;
    const PatternBoard& board = Boards[region];
    const double roomLength = board.UsableLength - Trim;
    const double roomWidth = board.UsableWidth - Trim;
    if (roomLength < MinRegion || roomWidth < MinRegion || board.CombineKind != 0)
        return -1;
    int chosen = -1;
    std::int64_t bestRest = 0;
    for (int i = FirstPendingWithin(roomLength, roomWidth); i < std::ssize(Pending); ++i) {
        const PendingBoard& pending = Pending[i];
        int boardCode = -1;
        std::int64_t boardRest = 0;
        for (int code = 0; code < 4; ++code) {
            if (IsTurned(code) && !allowTurn)
                continue;
            const RowShape shape = ShapeOf(code, pending);
            const double rowRoom = shape.Row == Axis::Length ? roomLength : roomWidth;
            const double depthRoom = shape.Row == Axis::Length ? roomWidth : roomLength;
            if (!Fits(shape.Depth, depthRoom))
                continue;
            const int count = CountFitting(shape.Side, rowRoom, pending.Quantity);
            if (count < 1)
                continue;
            const std::int64_t rest = ToGrid(rowRoom - (count * shape.Side + (count - 1) * Kerf));
            if (boardCode < 0 || rest < boardRest) {
                boardCode = code;
                boardRest = rest;
            }
        }
        if (boardCode >= 0 && (chosen < 0 || boardRest < bestRest)) {
            chosen = i;
            bestRest = boardRest;
            arrangetype = boardCode;
        }
    }
    return chosen;
}
