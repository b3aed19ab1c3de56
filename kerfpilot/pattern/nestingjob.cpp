#include "kerfpilot/pattern/nestingjob.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

#include "kerfpilot/pattern/nestinggeometry.h"
#include "platform/text/bytecodec.h"
#include "platform/text/numbers.h"

namespace {

constexpr int kAutoNameDigits = 6;
constexpr int kSettleSteps = 4;  // parts by which a row's grid count can differ from millimetres

std::string AutoName(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < kAutoNameDigits)
        digits.insert(0, kAutoNameDigits - digits.size(), '0');
    return digits;
}

}  // namespace

NestingJob::NestingJob(const DefaultSettings& defaults)
    : SheetLength(defaults.DefaultBoardLength),
      SheetWidth(defaults.DefaultBoardWidth),
      UsableLength(SheetLength),
      UsableWidth(SheetWidth),
      SheetArea(UsableLength * UsableWidth),
      Kerf(defaults.BladeThickness) {
    Reset();
}

bool NestingJob::Init(double sheetLength, double sheetWidth, double kerf, double secondTrim,
                      double trim) {
    if (!(kerf >= 0.0) || !(secondTrim >= 0.0) || !(trim >= 0.0))
        return false;
    SheetLength = UsableLength = sheetLength;
    SheetWidth = UsableWidth = sheetWidth;
    Kerf = kerf;
    SecondTrim = secondTrim;
    Trim = trim;
    SheetArea = sheetLength * sheetWidth;
    Reset();
    return true;
}

PatternBoard NestingJob::MakeRootBoard() const {
    PatternBoard root;
    root.Code.clear();
    root.Length = SheetLength;
    root.Width = SheetWidth;
    root.UsableLength = UsableLength;
    root.UsableWidth = UsableWidth;
    return root;
}

void NestingJob::Reset() {
    Boards.assign(1, MakeRootBoard());
    BoardCount = 1;
    UsedArea = 0.0f;
    RepeatCount = 1;
}

void NestingJob::ResetPending() {
    ClearPending();
    SheetArea = UsableLength * UsableWidth;
}

void NestingJob::ClearPending() {
    Pending.clear();
    usedUp_.clear();
    usedUpCount_ = 0;
    index_.reset();
}

void NestingJob::BeginSeries() {
    inSeries_ = true;
}

void NestingJob::EndSeries() {
    inSeries_ = false;
    EndRun();
}

void NestingJob::EndRun() {
    // In a series the used-up entries wait until they are a quarter of the list, so that
    // erasing them and making the index anew costs each entry a fixed share.
    if (inSeries_ && usedUpCount_ * 4 <= std::ssize(Pending))
        return;
    EraseUsedUp();
    index_.reset();
}

PendingIndex& NestingJob::Index() const {
    if (!index_)
        index_.emplace(Pending, &NestingJob::ToGrid);
    return *index_;
}

void NestingJob::NoteTaken(int pendingIndex) {
    const std::int32_t quantity = Pending[pendingIndex].Quantity;
    if (quantity < 1) {
        usedUp_[pendingIndex] = true;
        ++usedUpCount_;
        if (index_)
            index_->TakeOut(pendingIndex);
    } else if (index_) {
        index_->SetQuantity(pendingIndex, quantity);
    }
}

void NestingJob::RecordTaken(int pendingIndex, std::int64_t parts) {
    const auto known = std::find(takenEntries_.begin(), takenEntries_.end(), pendingIndex);
    if (known != takenEntries_.end()) {
        taken_[known - takenEntries_.begin()].Quantity += parts;
        return;
    }
    takenEntries_.push_back(pendingIndex);
    taken_.push_back({Pending[pendingIndex].Length, Pending[pendingIndex].Width, parts});
}

void NestingJob::InsertInPendingOrder(PendingBoard board) {
    board.TurnedSizeName.clear();  // a name made for another size does not come along
    const double area = board.Area();
    const auto smaller =
        std::find_if(Pending.begin(), Pending.end(),
                     [area](const PendingBoard& entry) { return entry.Area() < area; });
    Pending.insert(smaller, std::move(board));
}

int NestingJob::FirstPendingWithin(double length, double width) const {
    constexpr double kSlack = 0.2;
    const double largest = (length + kSlack) * (width + kSlack);
    const auto first = std::partition_point(
        Pending.begin(), Pending.end(),
        [largest](const PendingBoard& entry) { return entry.Area() > largest; });
    return static_cast<int>(first - Pending.begin());
}

int NestingJob::AddPending(PendingBoard board) {
    board.Name = PendingName(board.Name);
    if (board.Name.empty())
        board.Name = "NONE";
    for (auto entry = Pending.begin(); entry != Pending.end(); ++entry) {
        entry->Name = PendingName(entry->Name);
        if (entry->Name != board.Name || !SamePendingSize(board.Length, board.Width, *entry))
            continue;
        entry->Quantity = SaturatedSum(entry->Quantity, board.Quantity);
        if (entry->Quantity < 1)
            Pending.erase(entry);
        return 0;
    }
    if (board.Name == "NONE") {
        const auto taken = [this](const std::string& name) {
            return std::any_of(Pending.begin(), Pending.end(),
                               [&name](const PendingBoard& entry) { return entry.Name == name; });
        };
        int number = 1;
        board.Name = AutoName(number);
        while (taken(board.Name))
            board.Name = AutoName(++number);
    }
    InsertInPendingOrder(std::move(board));
    return 1;
}

int NestingJob::AddRemnant(PendingBoard board, bool keepGrain) {
    for (PendingBoard& entry : Pending) {
        if (SamePendingSize(board.Length, board.Width, entry) ||
            (!keepGrain && SamePendingSize(board.Width, board.Length, entry))) {
            entry.Quantity = SaturatedSum(entry.Quantity, board.Quantity);
            return 1;
        }
    }
    board.Name = NestedSizeName(board.Length, board.Width);
    InsertInPendingOrder(std::move(board));
    return 1;
}

namespace {

// Sizes fall into cells of 0.02 mm, so that every entry within the 0.01 mm of a match lies in
// the cell of the board's size or a neighbouring one.
constexpr double kSizeCell = 0.02;

struct SizeCellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& cell) const {
        return std::hash<std::int64_t>()(cell.first * 1000003 ^ cell.second);
    }
};

// Sizes beyond any sheet share the outermost cells, and one that is no number (it matches
// nothing) the middle one.
std::int64_t CellOf(double size) {
    constexpr double kLastCell = 1e12;
    return std::isnan(size) ? 0
                            : static_cast<std::int64_t>(
                                  std::floor(std::clamp(size / kSizeCell, -kLastCell, kLastCell)));
}

std::pair<std::int64_t, std::int64_t> SizeCell(double length, double width) {
    return {CellOf(length), CellOf(width)};
}

}  // namespace

std::vector<int> NestingJob::AddRemnants(const std::vector<PendingBoard>& boards, bool keepGrain) {
    // The entries in order of arrival, found by the cell of their size. AddRemnant takes the
    // first match in the list, which is kept in order of falling area and then of arrival.
    std::vector<PendingBoard> entries = std::move(Pending);
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<int>, SizeCellHash> cells;
    for (int i = 0; i < std::ssize(entries); ++i)
        cells[SizeCell(entries[i].Length, entries[i].Width)].push_back(i);
    const auto before = [&entries](int a, int b) {
        return entries[a].Area() > entries[b].Area() ||
               (entries[a].Area() == entries[b].Area() && a < b);
    };
    std::vector<int> entryOfBoard;
    for (const PendingBoard& board : boards) {
        int first = -1;
        const auto search = [&](double length, double width) {
            const auto [l, w] = SizeCell(length, width);
            for (std::int64_t dl = -1; dl <= 1; ++dl) {
                for (std::int64_t dw = -1; dw <= 1; ++dw) {
                    const auto cell = cells.find({l + dl, w + dw});
                    if (cell == cells.end())
                        continue;
                    for (const int i : cell->second) {
                        const bool same =
                            SamePendingSize(board.Length, board.Width, entries[i]) ||
                            (!keepGrain && SamePendingSize(board.Width, board.Length, entries[i]));
                        if (same && (first < 0 || before(i, first)))
                            first = i;
                    }
                }
            }
        };
        search(board.Length, board.Width);
        if (!keepGrain)
            search(board.Width, board.Length);
        if (first >= 0) {
            entries[first].Quantity = SaturatedSum(entries[first].Quantity, board.Quantity);
        } else {
            first = static_cast<int>(entries.size());
            PendingBoard entry = board;
            entry.Name = NestedSizeName(board.Length, board.Width);
            entry.TurnedSizeName.clear();
            entries.push_back(std::move(entry));
            cells[SizeCell(board.Length, board.Width)].push_back(first);
        }
        entryOfBoard.push_back(first);
    }
    std::vector<int> order(entries.size());
    for (int i = 0; i < std::ssize(order); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<int> position(entries.size());
    Pending.clear();
    Pending.reserve(entries.size());
    for (const int i : order) {
        position[i] = static_cast<int>(Pending.size());
        Pending.push_back(std::move(entries[i]));
    }
    std::vector<int> taken;
    for (const int entry : entryOfBoard)
        taken.push_back(position[entry]);
    return taken;
}

int NestingJob::CheckFitsSheet(const PendingBoard& board) const {
    return CheckFitsSheetRotated(board, true);
}

int NestingJob::CheckFitsSheetRotated(const PendingBoard& board, bool keepGrain) const {
    if (board.Quantity <= 0 || ToGrid(board.Length) <= 0 || ToGrid(board.Width) <= 0)
        return 1;
    const double roomLength = UsableLength - Trim;
    const double roomWidth = UsableWidth - Trim;
    const bool fitsAsGiven = Fits(board.Length, roomLength) && Fits(board.Width, roomWidth);
    const bool fitsTurned = Fits(board.Length, roomWidth) && Fits(board.Width, roomLength);
    return fitsAsGiven || (!keepGrain && fitsTurned) ? 0 : 1;
}

std::int64_t NestingJob::RowTenths(double side, std::int64_t count) const {
    // The grid of the row's total: rounding each part down would let a long row of parts finer
    // than a tenth run past its board.
    return ToGrid(RowLength(side, count));
}

int NestingJob::AddCutToRegion(int region, double distance, int kind, int count) {
    if (!HasBoard(region) || count <= 0 || kind < LengthCut || kind > WidthTrim)
        return 0;
    PatternBoard& board = Boards[region];
    const int used = std::clamp(board.CutCount, 0, kMaxCutEntries);
    CutItem* sameKind = nullptr;
    for (int i = used - 1; i >= 0 && !sameKind; --i) {
        if (board.Cuts[i].Kind == kind)
            sameKind = &board.Cuts[i];
    }
    // Only the same distance joins an entry: pieces a fraction of a tenth apart would otherwise be
    // cut at the entry's distance, away from their boards.
    const bool merges = sameKind && std::fabs(sameKind->Distance - distance) <= kRoundingNoise;
    if (!merges && used >= kMaxCutEntries)
        return 0;

    const Axis axis = AxisOfKind(kind);
    double& usable = Usable(board, axis);
    if (IsTrim(kind)) {
        const auto along = UsedCuts(board);
        const bool hasEntryAlong =
            std::any_of(along.begin(), along.end(),
                        [axis](const CutItem& cut) { return AxisOfKind(cut.Kind) == axis; });
        if (hasEntryAlong || !Fits(distance, usable))
            return 0;
        usable = Extent(board, axis) - distance;
        (axis == Axis::Length ? board.LengthTrim : board.WidthTrim) = distance;
    } else {
        if (!Fits(RowLength(distance, count), usable))
            return 0;
        const std::int64_t free = ToGrid(usable);
        const std::int64_t need = RowTenths(distance, count);
        // The kerf after the last piece may fall beyond the board's end.
        usable = free == need ? 0.0 : std::max(0.0, usable - count * (distance + Kerf));
    }

    if (merges) {
        sameKind->Count = SaturatedSum(sameKind->Count, count);
    } else {
        board.Cuts[used] = CutItem{kind, count, distance};
        board.CutCount = used + 1;
    }
    return board.CutCount;
}

int NestingJob::InsertPieces(int region, double size, int kind, int count,
                             const std::string& name) {
    if (!HasBoard(region) || count <= 0 || (kind != LengthCut && kind != WidthCut))
        return 0;
    const PatternBoard& parent = Boards[region];
    const Axis axis = AxisOfKind(kind);
    // The row ends where the board's entries end: its free part may be used up by the row alone
    // or with the kerf after it, so the usable size no longer tells where the row began.
    const double first = CutsEnd(parent, axis) - count * (size + Kerf);

    PatternBoard part = MakeFreshBoard(parent.X, parent.Y, parent.Length, parent.Width);
    part.Code = text::TruncateToUtf16Units(name, kBoardCodeUnits - 1);
    part.Parent = region;
    part.UsableLength = part.UsableWidth = 0.0;
    Extent(part, axis) = size;
    // Each part goes directly after the region, so they stand in reverse order of position.
    std::vector<PatternBoard> parts(static_cast<std::size_t>(count), part);
    for (int i = 0; i < count; ++i)
        Origin(parts[i], axis) = first + (count - 1 - i) * (size + Kerf);
    InsertChildBoards(Boards, region, parts);
    BoardCount = static_cast<std::int32_t>(Boards.size());
    return 0;
}

double NestingJob::CutsEnd(const PatternBoard& board, Axis axis) const {
    double end = Origin(board, axis);
    for (const CutItem& cut : UsedCuts(board)) {
        if (IsTrim(cut.Kind) && AxisOfKind(cut.Kind) == axis)
            end += cut.Distance;
        else if (cut.Kind == CutKindAlong(axis))
            end += cut.Count * (cut.Distance + Kerf);
    }
    return end;
}

int NestingJob::ShiftParentIndices(int index) {
    if (!HasBoard(index))
        return 0;
    for (std::size_t i = index + 1; i < Boards.size(); ++i) {
        if (Boards[i].Parent >= index)
            ++Boards[i].Parent;
    }
    return 0;
}

int NestingJob::CountRow(double side, double room, std::int32_t quantity,
                         NarrowEnd narrowEnd) const {
    if (quantity <= 0 || ToGrid(side) <= 0 || !(side + Kerf > 0.0))
        return 0;
    // Estimated in millimetres, then settled on the grid within a part or two; never tried part by
    // part up to the quantity.
    const auto settle = [quantity](double estimate, auto isBelow) {
        std::int64_t n =
            static_cast<std::int64_t>(std::clamp(estimate, 0.0, static_cast<double>(quantity)));
        for (int step = 0; step < kSettleSteps && n > 0 && !isBelow(n); ++step)
            --n;
        for (int step = 0; step < kSettleSteps && n < quantity && isBelow(n + 1); ++step)
            ++n;
        return n;
    };
    std::int64_t count = settle(std::floor((room + Kerf) / (side + Kerf)),
                                [&](std::int64_t n) { return Fits(RowLength(side, n), room); });
    if (narrowEnd != NarrowEnd::None && side < MinRegion) {
        // A narrow row goes on until less than MinRegion of the room is left, but never past
        // what fits.
        const std::int64_t bound = ToGrid(room - MinRegion);
        const auto shortOfBound = [&](std::int64_t n) {
            const std::int64_t tenths = RowTenths(side, n);
            return narrowEnd == NarrowEnd::Passes ? tenths <= bound : tenths < bound;
        };
        // The first row that is not short of the bound.
        const std::int64_t reaching =
            1 + settle(std::floor((room - MinRegion + Kerf) / (side + Kerf)), shortOfBound);
        count = std::min(count, reaching);
    }
    return static_cast<int>(std::min<std::int64_t>(count, quantity));
}

int NestingJob::CountFitting(double side, double room, std::int32_t quantity) const {
    return CountRow(side, room, quantity, NarrowEnd::None);
}
