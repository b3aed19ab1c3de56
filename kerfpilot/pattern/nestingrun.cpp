// One sheet's layout: the walk over the regions of the sheet and the selectors that choose what
// goes into each.

#include <algorithm>
#include <array>
#include <span>
#include <vector>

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
    if (GetPendingCount() == 0)
        return RunResult::NothingPending;
    const bool allowTurn = kind == RunKind::Opt;
    int region = 0;
    bool placed = false;
    if (usedUp_.empty())
        usedUp_.assign(Pending.size(), false);
    taken_.clear();
    takenEntries_.clear();
    while (GetPendingCount() > 0) {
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
    CollectRemnants();
    CombineStrips();
    UsedArea = SheetArea > 0.0 ? UsedArea / static_cast<float>(SheetArea) : 0.0f;
    CountRepeatsInRun(kind);
    EndRun();
    if (GetPendingCount() == 0)
        return RunResult::AllPlaced;
    return placed ? RunResult::BoardsLeft : RunResult::NothingPlaced;
}

template <class Select>
int NestingJob::SelectOutsideRun(Select select) const {
    const bool outsideRun = usedUp_.empty() && !inSeries_;
    const int chosen = select();
    if (outsideRun)
        index_.reset();
    return chosen;
}

int NestingJob::SelectPieceA(int region, int& arrangetype) const {
    return SelectOutsideRun([&] { return SelectStraightRow(region, arrangetype, true); });
}
int NestingJob::SelectPieceB(int region, int& arrangetype) const {
    return SelectOutsideRun([&] { return SelectLongest(region, arrangetype, true); });
}
int NestingJob::SelectPieceC(int region, int& arrangetype) const {
    return SelectOutsideRun([&] { return SelectSmallestRest(region, arrangetype, true); });
}
int NestingJob::SelectPieceAE(int region, int& arrangetype) const {
    return SelectOutsideRun([&] { return SelectStraightRow(region, arrangetype, false); });
}
int NestingJob::SelectPieceBE(int region, int& arrangetype) const {
    return SelectOutsideRun([&] { return SelectLongest(region, arrangetype, false); });
}
int NestingJob::SelectPieceCE(int region, int& arrangetype) const {
    return SelectOutsideRun([&] { return SelectSmallestRest(region, arrangetype, false); });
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
    // Only a board whose depth is the region's can span it.
    std::vector<int> candidates;
    for (int code : codes) {
        if (IsTurned(code) && !allowTurn)
            continue;
        const std::span<const int> sameDepth = SideIsWidth(code) ? Index().WithLength(depthTenths)
                                                                 : Index().WithWidth(depthTenths);
        candidates.insert(candidates.end(), sameDepth.begin(), sameDepth.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::int64_t bestRest = rowTenths;
    int chosen = -1;
    const int first = FirstPendingWithin(board.UsableLength, board.UsableWidth);
    for (const int i : candidates) {
        if (i < first)
            continue;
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
    if (GetPendingCount() == 0)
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
    // The longest board the region takes along and not across; of the same length on the grid
    // the first in the list.
    const std::int64_t shortTenths = ToGrid(shortRoom);
    const int chosen = Index().LongestAccepted(
        shortTenths, ToGrid(longRoom), shortTenths, [&](int i) {
            const PendingBoard& pending = Pending[i];
            return !UsedUp(i) && Fits(pending.Length, longRoom) && Fits(pending.Width, shortRoom) &&
                   !Fits(pending.Length, shortRoom);
        });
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

std::int64_t NestingJob::LeastRest(double side, double room, std::int32_t quantity) const {
    const double all = RowLength(side, quantity);
    if (all <= room)
        return ToGrid(room - all);  // fewer parts leave more
    // No row that fits holds more parts than the room would hold at a hair's breadth more.
    constexpr double kHair = 0.001;
    const double most = std::floor((room + Kerf + kHair) / (side + Kerf));
    const double parts = std::clamp(most, 1.0, static_cast<double>(quantity));
    return ToGrid(room - RowLength(side, static_cast<std::int64_t>(parts)));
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
    const std::int64_t lengthTenths = ToGrid(roomLength);
    const std::int64_t widthTenths = ToGrid(roomWidth);
    int chosen = -1;
    std::int64_t bestRest = 0;
    // The smallest rest wins; of the same rest the board earlier in the list.
    const auto beats = [&](std::int64_t rest, int i) {
        return chosen < 0 || rest < bestRest || (rest == bestRest && i < chosen);
    };
    const auto consider = [&](int i) {
        const PendingBoard& pending = Pending[i];
        if (pending.Quantity <= 0)
            return;  // no row of it fits
        int boardCode = -1;
        std::int64_t boardRest = 0;
        for (int code = 0; code < 4; ++code) {
            if (IsTurned(code) && !allowTurn)
                continue;
            const RowShape shape = ShapeOf(code, pending);
            const bool alongLength = shape.Row == Axis::Length;
            const double rowRoom = alongLength ? roomLength : roomWidth;
            const double depthRoom = alongLength ? roomWidth : roomLength;
            // Fits, with the rooms on the grid worked out once; no row without one part.
            if (!(shape.Depth <= depthRoom + kRoundingNoise) ||
                !(shape.Side <= rowRoom + kRoundingNoise) ||
                ToGrid(shape.Depth) > (alongLength ? widthTenths : lengthTenths))
                continue;
            // Counting is dear, and on a long list most boards cannot beat the best one found.
            if (chosen >= 0 && !beats(LeastRest(shape.Side, rowRoom, pending.Quantity), i))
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
        if (boardCode >= 0 && beats(boardRest, i)) {
            chosen = i;
            bestRest = boardRest;
            arrangetype = boardCode;
        }
    };
    // Only the boards the room holds one way or the other.
    Index().ForEachWithin(std::min(roomLength, roomWidth) + kRoundingNoise,
                          std::max(roomLength, roomWidth) + kRoundingNoise, consider);
    return chosen;
}
