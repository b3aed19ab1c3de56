// Placing one row of a pending board into a region and cutting it free.

#include <algorithm>

#include "kerfpilot/pattern/nestinggeometry.h"
#include "kerfpilot/pattern/nestingjob.h"

namespace {

constexpr int kNothingPlaced = -1;

bool IsPlacementCode(int code) {
    return code >= 0 && code <= 7;
}
// Codes 4..7 cut the row straight off a region already cut along the row.
bool IsStraightRow(int code) {
    return code >= 4;
}

}  // namespace

int NestingJob::PlaceAndSplit(int pendingIndex, int regionIndex, int arrangetype) {
    if (!HasBoard(regionIndex) || pendingIndex < 0 || pendingIndex >= std::ssize(Pending))
        return 0;
    if (!IsPlacementCode(arrangetype))
        return regionIndex;
    const RowShape shape = ShapeOf(arrangetype, Pending[pendingIndex]);
    return IsStraightRow(arrangetype) ? PlaceStraightRow(pendingIndex, regionIndex, shape)
                                      : PlaceTwoStages(pendingIndex, regionIndex, shape);
}

int NestingJob::PlaceStraightRow(int pendingIndex, int regionIndex, const RowShape& shape) {
    const double rowRoom = Usable(Boards[regionIndex], shape.Row);
    const int count =
        CountRow(shape.Side, rowRoom, Pending[pendingIndex].Quantity, NarrowEnd::Reaches);
    if (count == 0 || !PlaceParts(regionIndex, shape.Row, shape.Side, count, pendingIndex))
        return kNothingPlaced;
    TakePlaced(pendingIndex, count);
    return regionIndex;
}

int NestingJob::PlaceTwoStages(int pendingIndex, int regionIndex, const RowShape& shape) {
    const Axis across = Across(shape.Row);
    const PatternBoard savedRegion = Boards[regionIndex];
    const double rowRoom = Usable(savedRegion, shape.Row);
    const double depthRoom = Usable(savedRegion, across);
    const std::int32_t quantity = Pending[pendingIndex].Quantity;
    int count = CountRow(shape.Side, rowRoom - Trim, quantity, NarrowEnd::Passes);
    if (count == 0)
        return kNothingPlaced;

    // The first cut is the one that leaves the smaller area beside the row; on equal areas the
    // length cut.
    const double besideRow = (rowRoom - count * shape.Side - count * Kerf) * depthRoom;
    const double besideDepth = (depthRoom - shape.Depth - Kerf) * rowRoom;
    const bool rowFirst =
        besideDepth < besideRow || (besideDepth == besideRow && shape.Row == Axis::Length);
    const Axis firstAxis = rowFirst ? shape.Row : across;
    const bool regionReady =
        savedRegion.CutCount > 0 && AxisOfKind(FirstCutKind(savedRegion)) == firstAxis;
    // When the region (or its rest board) first gets a trim along the row, the row must leave
    // room for that trim as well as for its own row strip's.
    if (rowFirst && !regionReady && count > 1)
        count = std::max(1, CountRow(shape.Side, rowRoom - 2 * Trim, quantity, NarrowEnd::Passes));

    const std::size_t savedSize = Boards.size();
    const int cutBoard = PrepareRegion(regionIndex, firstAxis);
    int next = kNothingPlaced;
    if (cutBoard >= 0)
        next = rowFirst ? CutRowFirst(cutBoard, shape, count, pendingIndex)
                        : CutDepthFirst(cutBoard, shape, count, pendingIndex);
    if (next < 0) {
        AbandonPlacement(regionIndex, savedRegion, savedSize);
        return kNothingPlaced;
    }
    TakePlaced(pendingIndex, count);
    return next;
}

int NestingJob::PrepareRegion(int regionIndex, Axis firstAxis) {
    PatternBoard& region = Boards[regionIndex];
    if (region.CutCount == 0)
        return AddCutToRegion(regionIndex, Trim, TrimKindAlong(firstAxis), 1) ? regionIndex : -1;
    if (AxisOfKind(FirstCutKind(region)) == firstAxis)
        return regionIndex;
    // The region is cut the other way: its free part becomes a rest board that can be cut along
    // the first axis.
    const Axis across = Across(firstAxis);
    PatternBoard rest = MakeFreshBoard(region.X, region.Y, region.Length, region.Width);
    Origin(rest, across) = FreeStart(region, across);
    Extent(rest, across) = Usable(rest, across) = Usable(region, across);
    Usable(region, across) = 0.0;
    const int restIndex = InsertStrip(regionIndex, rest);
    return AddCutToRegion(restIndex, Trim, TrimKindAlong(firstAxis), 1) ? restIndex : -1;
}

int NestingJob::CutRowFirst(int cutBoard, const RowShape& shape, int count, int pendingIndex) {
    const Axis across = Across(shape.Row);
    const double blockLength =
        count == 1 ? shape.Side : count * shape.Side + Trim + (count - 1) * Kerf;
    const int block = CutStrip(cutBoard, shape.Row, blockLength);
    if (block < 0 || !AddCutToRegion(block, Trim, TrimKindAlong(across), 1))
        return kNothingPlaced;
    if (count == 1)  // the single part fills the block strip along the row
        return PlaceParts(block, across, shape.Depth, 1, pendingIndex) ? block : kNothingPlaced;
    const int row = CutStrip(block, across, shape.Depth);
    if (row < 0 || !TrimAndPlaceParts(row, shape, count, pendingIndex))
        return kNothingPlaced;
    return block;
}

int NestingJob::CutDepthFirst(int cutBoard, const RowShape& shape, int count, int pendingIndex) {
    const int block = CutStrip(cutBoard, Across(shape.Row), shape.Depth);
    if (block < 0 || !TrimAndPlaceParts(block, shape, count, pendingIndex))
        return kNothingPlaced;
    return block;
}

int NestingJob::CutStrip(int parent, Axis axis, double size) {
    const PatternBoard& from = Boards[parent];
    PatternBoard strip = MakeFreshBoard(from.X, from.Y, from.Length, from.Width);
    Origin(strip, axis) = FreeStart(from, axis);
    Extent(strip, axis) = Usable(strip, axis) = size;
    if (!AddCutToRegion(parent, size, CutKindAlong(axis), 1))
        return -1;
    return InsertStrip(parent, strip);
}

int NestingJob::InsertStrip(int parent, PatternBoard strip) {
    strip.Parent = parent;
    Boards.insert(Boards.begin() + parent + 1, std::move(strip));
    ++BoardCount;
    ShiftParentIndices(parent + 1);
    ++Boards[parent].ChildCount;
    return parent + 1;
}

bool NestingJob::TrimAndPlaceParts(int strip, const RowShape& shape, int count, int pendingIndex) {
    return AddCutToRegion(strip, Trim, TrimKindAlong(shape.Row), 1) &&
           PlaceParts(strip, shape.Row, shape.Side, count, pendingIndex);
}

bool NestingJob::PlaceParts(int board, Axis axis, double size, int count, int pendingIndex) {
    const int kind = CutKindAlong(axis);
    if (!AddCutToRegion(board, size, kind, count))
        return false;
    InsertPieces(board, size, kind, count, Pending[pendingIndex].Name);
    return true;
}

void NestingJob::AbandonPlacement(int regionIndex, const PatternBoard& savedRegion,
                                  std::size_t savedSize) {
    // Everything a placement adds stands in one run directly after its region.
    const auto added = static_cast<std::int32_t>(Boards.size() - savedSize);
    const auto first = Boards.begin() + regionIndex + 1;
    Boards.erase(first, first + added);
    Boards[regionIndex] = savedRegion;
    for (std::size_t i = regionIndex + 1; i < Boards.size(); ++i) {
        if (Boards[i].Parent > regionIndex)
            Boards[i].Parent -= added;
    }
    BoardCount = static_cast<std::int32_t>(Boards.size());
}

void NestingJob::TakePlaced(int pendingIndex, int count) {
    PendingBoard& board = Pending[pendingIndex];
    UsedArea = static_cast<float>(UsedArea + count * board.Length * board.Width);
    board.Quantity -= count;
    if (usedUp_.empty()) {  // placed from outside a run
        if (board.Quantity == 0)
            Pending.erase(Pending.begin() + pendingIndex);
        return;
    }
    RecordTaken(pendingIndex, count);
    NoteTaken(pendingIndex);
}

void NestingJob::EraseUsedUp() {
    // The predicate sees each entry in its place, before any entry is moved.
    if (usedUpCount_ > 0)
        std::erase_if(Pending, [this](const PendingBoard& entry) {
            return usedUp_[&entry - Pending.data()];
        });
    usedUp_.clear();
    usedUpCount_ = 0;
}
