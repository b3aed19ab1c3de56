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

int NestingJob::SelectSmallestRest(int region, int& arrangetype, bool allowTurn) const {
    arrangetype = 0;
    if (!HasBoard(region))
        return -1;
    const PatternBoard& board = Boards[region];
    const double roomLength = board.UsableLength - Trim;
    const double roomWidth = board.UsableWidth - Trim;
    if (roomLength < MinRegion || roomWidth < MinRegion || board.CombineKind != 0)
        return -1;
    // The smallest rest wins; of the same rest the board earlier in the list, and of one board
    // the lower code: the codes are searched in turn and only a smaller rest or an earlier board
    // beats the best found.
    RestChoice best;
    for (int code = 0; code < 4; ++code) {
        if (IsTurned(code) && !allowTurn)
            continue;
        const bool alongLength = RowAxisOf(code) == Axis::Length;
        SeekSmallestRest(RowRoom{.Code = code,
                                 .Row = alongLength ? roomLength : roomWidth,
                                 .Depth = alongLength ? roomWidth : roomLength},
                         best);
    }
    arrangetype = best.Code;
    return best.Chosen;
}

int NestingJob::CountInRow(int pendingIndex, const RowRoom& room) const {
    const PendingBoard& pending = Pending[pendingIndex];
    const RowShape shape = ShapeOf(room.Code, pending);
    if (!(shape.Depth <= room.Depth + kRoundingNoise) || ToGrid(shape.Depth) > ToGrid(room.Depth))
        return 0;
    return CountFitting(shape.Side, room.Row, pending.Quantity);
}

void NestingJob::Offer(int pendingIndex, int count, const RowRoom& room, RestChoice& best) const {
    const double side = ShapeOf(room.Code, Pending[pendingIndex]).Side;
    const std::int64_t rest = ToGrid(room.Row - RowLength(side, count));
    if (best.IsBeatenBy(rest, pendingIndex))
        best = {pendingIndex, rest, room.Code};
}

void NestingJob::SeekSmallestRest(const RowRoom& room, RestChoice& best) const {
    const SideOrder& order = Index().BySide(SideIsWidth(room.Code));
    const auto lastFitting = [&](int count) {
        return order.LastFitting(
            [&](double side) { return Fits(RowLength(side, count), room.Row); });
    };
    // A long list is searched by the parts in a row, up to some; a short one needs no more than
    // a look at every board.
    const int countedParts = std::ssize(Pending) < kFewForCountedSearch ? 0 : kMostCountedParts;
    int count = 1;
    int last = lastFitting(count);
    for (; count <= countedParts && count <= order.MostQuantity() && last >= 0; ++count) {
        const int lastOfMore = lastFitting(count + 1);
        SeekRowsOf(count, order, last, lastOfMore, room, best);
        last = lastOfMore;
    }
    if (count > order.MostQuantity())
        return;
    // Every board of which a row takes more parts than were searched by count.
    const SideOrder::Filter filter{.DepthMost = room.Depth + kRoundingNoise,
                                   .QuantityLeast = count};
    for (int slot = order.LastPassing(last, filter); slot >= 0;
         slot = order.LastPassing(slot - 1, filter)) {
        const int i = order.Position(slot);
        if (const int parts = CountInRow(i, room); parts > 0)
            Offer(i, parts, room, best);
    }
}

// The boards of which a row takes count parts: those whose side fits count parts and no more, of
// at least that many, and those whose side fits more, of that many. Of these a longer side leaves
// less, so the search goes down from the longest and stops at the first that cannot beat the best.
void NestingJob::SeekRowsOf(int count, const SideOrder& order, int last, int lastOfMore,
                            const RowRoom& room, RestChoice& best) const {
    const auto restOf = [&](int slot) {
        return ToGrid(room.Row - RowLength(order.Side(slot), count));
    };
    if (last < 0 || (best.Chosen >= 0 && restOf(last) > best.Rest))
        return;
    SideOrder::Filter filter{.DepthMost = room.Depth + kRoundingNoise, .QuantityLeast = count};
    int slot = last;
    while (slot >= 0) {
        const bool fitsMore = slot <= lastOfMore;
        filter.QuantityMost = fitsMore ? count : SideOrder::kAnyQuantity;
        const int found = order.LastPassing(slot, filter);
        if (found < 0)
            return;
        if (!fitsMore && found <= lastOfMore) {
            slot = lastOfMore;  // on to the sides that fit more
            continue;
        }
        const std::int64_t rest = restOf(found);
        const int i = order.Position(found);
        if (!best.IsBeatenBy(rest, i)) {
            if (rest > best.Rest)
                return;
            slot = order.SameSideStart(found) - 1;  // the others of this side come later
            continue;
        }
        if (CountInRow(i, room) == count) {
            best = {i, rest, room.Code};
            slot = order.SameSideStart(found) - 1;
        } else {
            slot = found - 1;
        }
    }
}
