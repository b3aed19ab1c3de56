// What a run does after its walk: remnants, combined strips and repeated sheets.

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "kerfpilot/pattern/nestinggeometry.h"
#include "kerfpilot/pattern/nestingjob.h"
#include "platform/text/bytecodec.h"
#include "platform/text/numbers.h"

namespace {

// Cuts the size name to at most kBoardCodeUnits - 1 units, counted in UTF-16 units rather than
// bytes.
std::string BoardCode(const std::string& code) {
    return text::TruncateToUtf16Units(code, kBoardCodeUnits - 1);
}

// The axis along which a strip's neighbours lie, and so the side by which it is combined: strips
// cut across their width stand side by side along the length.
Axis StackingAxis(const PatternBoard& strip) {
    return IsWidthDirection(FirstCutKind(strip)) ? Axis::Length : Axis::Width;
}

// Only the used cuts are compared, in order, and lists of different lengths never match. Distances
// are compared on the tenth grid, so 600.04 and 600.06 both become 6000 and count as the same cut.
bool SameCuts(const PatternBoard& a, const PatternBoard& b) {
    const auto cutsA = UsedCuts(a);
    const auto cutsB = UsedCuts(b);
    return std::equal(cutsA.begin(), cutsA.end(), cutsB.begin(), cutsB.end(),
                      [](const CutItem& x, const CutItem& y) {
                          return x.Kind == y.Kind && x.Count == y.Count &&
                                 NestingJob::ToGrid(x.Distance) == NestingJob::ToGrid(y.Distance);
                      });
}

// A part is a leaf that is neither a combined board nor a '$' remnant. These are the boards that
// CountRepeatsInRun matches against pending names.
bool IsNestedPart(const PatternBoard& board) {
    return board.ChildCount == 0 && board.CombineKind == 0 && !board.Code.starts_with('$');
}

}  // namespace

std::string NestedSizeName(double length, double width) {
    return text::FormatC("L%.1lf_W%.1lf", length, width);
}

// Walks by index while inserting. A remnant goes in directly after its region, so the loop steps
// over it. Leaves take their full size as usable room and are named by that size.
void NestingJob::CollectRemnants() {
    for (std::size_t i = 0; i < Boards.size(); ++i) {
        PatternBoard& board = Boards[i];
        // Combined boards are left alone here. Their members are still in the list and are named
        // and given remnants in their own right.
        if (board.CombineKind != 0)
            continue;
        if (board.ChildCount == 0) {
            board.UsableLength = board.Length;
            board.UsableWidth = board.Width;
            board.Code = BoardCode(NestedSizeName(board.Length, board.Width));
        } else if (AddRemnantBoard(static_cast<int>(i))) {
            ++i;  // step over the remnant
        }
    }
}

// Refuses when the first cut runs in neither direction. It also refuses when nothing usable is
// left along the cut axis; the negated test also rejects NaN.
bool NestingJob::AddRemnantBoard(int region) {
    const PatternBoard& from = Boards[region];
    const std::int32_t firstKind = FirstCutKind(from);
    if (!IsLengthDirection(firstKind) && !IsWidthDirection(firstKind))
        return false;
    const Axis axis = AxisOfKind(firstKind);
    if (!(Usable(from, axis) > 0.0))
        return false;
    // The remnant starts where the free part starts along the cut axis and is as long as that free
    // part. Across the axis it keeps the region's extent but takes the region's usable room.
    PatternBoard remnant = MakeFreshBoard(from.X, from.Y, from.Length, from.Width);
    Origin(remnant, axis) = FreeStart(from, axis);
    Extent(remnant, axis) = Usable(remnant, axis) = Usable(from, axis);
    Usable(remnant, Across(axis)) = Usable(from, Across(axis));
    remnant.Code = BoardCode("$" + NestedSizeName(remnant.Length, remnant.Width));
    remnant.Parent = region;
    // A remnant is not a child made by a cut: the region's child count stays.
    Boards.insert(Boards.begin() + region + 1, std::move(remnant));
    ++BoardCount;
    ShiftParentIndices(region + 1);
    return true;
}

// Starts at 1 so the root sheet is never combined. Inserting a combined board at first moves the
// first member to first + 1. The loop reaches it there with its cut count now 0, so it is skipped.
int NestingJob::CombineStrips() {
    for (std::size_t first = 1; first < Boards.size(); ++first) {
        const PatternBoard& strip = Boards[first];
        if (strip.CutCount < 1 || strip.CombineKind != 0)
            continue;
        const Axis axis = StackingAxis(strip);
        const double side = Extent(strip, axis);
        // With the default steps, a strip narrower than 53 mm or wider than 1500 mm along its
        // stacking axis is never combined.
        if (side < CombineSteps[0] || side > StripLimit)
            continue;
        std::vector<int> group = FindStripGroup(static_cast<int>(first), axis);
        group.resize(CountMembersPastThresholds(group, axis));
        if (group.size() > 1)
            AddCombinedBoard(group, axis);
    }
    return 0;
}

// Scans forward from the first strip. Boards with another parent or cut count are passed over,
// since the strips' own children lie between them. The first sibling with other cuts, or one not
// adjacent, ends the group. It also ends at GroupLimit members or once the sides pass StripLimit.
std::vector<int> NestingJob::FindStripGroup(int first, Axis axis) const {
    const PatternBoard& strip = Boards[first];
    const Axis across = Across(axis);
    std::vector<int> group{first};
    double total = Extent(strip, axis);
    for (int next = first + 1; next < std::ssize(Boards) && std::ssize(group) < GroupLimit;
         ++next) {
        const PatternBoard& candidate = Boards[next];
        if (candidate.Parent != strip.Parent || candidate.CutCount != strip.CutCount)
            continue;
        if (!SameCuts(strip, candidate))
            break;
        // It must lie directly before the last member, one kerf away.
        const PatternBoard& last = Boards[group.back()];
        // Adjacency on the grid: a candidate of side 400 with kerf 4 at origin 596 lies before a
        // last member at 1000, since 5960 + 4000 + 40 = 10000.
        if (ToGrid(Origin(last, across)) != ToGrid(Origin(candidate, across)) ||
            ToGrid(Origin(last, axis)) !=
                ToGrid(Origin(candidate, axis)) + ToGrid(Extent(candidate, axis)) + ToGrid(Kerf))
            break;
        total += Extent(candidate, axis);
        if (total > StripLimit)
            break;
        group.push_back(next);
    }
    return group;
}

// With the default steps and GroupLimit 5, the totals are 53, 161, 269 and 485. Take strips of 100
// each. The second makes 200, which reaches 161, so it is kept. The third makes 300, which reaches
// 269, so it is kept. The fourth makes 400 but falls short of 485, so kept is 3. Once the sides
// before reach 485, no total is left and the group stops.
std::size_t NestingJob::CountMembersPastThresholds(const std::vector<int>& group, Axis axis) const {
    // Each further strip must reach the next running total of the steps above the strips before
    // it; only the first GroupLimit - 1 totals count.
    const auto nextThreshold = [this](double before) -> std::optional<double> {
        const int totals = std::clamp<int>(GroupLimit - 1, 0, std::ssize(CombineSteps));
        double running = 0.0;
        for (int i = 0; i < totals; ++i) {
            running += CombineSteps[i];
            if (running > before)
                return running;
        }
        return std::nullopt;
    };
    std::size_t kept = 1;
    double before = Extent(Boards[group.front()], axis);
    for (; kept < group.size(); ++kept) {
        const double after = before + Extent(Boards[group[kept]], axis);
        const std::optional<double> threshold = nextThreshold(before);
        if (!threshold || after < *threshold)
            break;
        before = after;
    }
    return kept;
}

// The combined board runs from the farthest member's origin to the first member's end. For a first
// member at 1000 with side 400 and the farthest at 596, its side is 1000 - 596 + 400 = 804. Its
// trim along the stacking axis is zeroed.
void NestingJob::AddCombinedBoard(const std::vector<int>& group, Axis axis) {
    const int first = group.front();
    const PatternBoard& strip = Boards[first];
    const PatternBoard& farthest = Boards[group.back()];
    const Axis across = Across(axis);

    PatternBoard combined;
    combined.Code.clear();
    combined.Parent = strip.Parent;
    combined.Cuts = strip.Cuts;
    combined.CutCount = strip.CutCount;
    combined.LengthTrim = strip.LengthTrim;
    combined.WidthTrim = strip.WidthTrim;
    combined.CombineKind = axis == Axis::Length ? 1 : 2;
    combined.X = farthest.X;
    combined.Y = farthest.Y;
    Extent(combined, across) = Extent(farthest, across);
    Usable(combined, across) = Usable(farthest, across);
    Extent(combined, axis) = Usable(combined, axis) =
        Origin(strip, axis) - Origin(farthest, axis) + Extent(strip, axis);
    (axis == Axis::Length ? combined.LengthTrim : combined.WidthTrim) = 0.0;
    std::vector<double> sides;
    for (int member : group) {
        combined.ChildCount += Boards[member].ChildCount;
        sides.push_back(Extent(Boards[member], axis));
    }

    // The members' children now hang under the combined board, which takes the first member's
    // index.
    for (std::size_t i = first + 1; i < Boards.size(); ++i) {
        std::int32_t& parent = Boards[i].Parent;
        if (std::find(group.begin(), group.end(), parent) != group.end())
            parent = first;
        else if (parent >= first)
            ++parent;
    }
    // The members keep their place and children but lose their cuts. The combined board now
    // carries those cuts, and CombineStrips no longer takes the members for strips.
    for (int member : group)
        Boards[member].CutCount = 0;
    Boards.insert(Boards.begin() + first, std::move(combined));
    ++BoardCount;
    // The boundaries between the members, from the farthest back to the one after the first.
    for (std::size_t m = sides.size() - 1; m >= 1; --m)
        AddCutToRegion(first, sides[m], CutKindAlong(axis), 1);
}

// Outside a run there are no used-up marks. They are made for the count so that entries emptied by
// it are only marked. EndRun then erases them and drops the marks again.
void NestingJob::CountRepeats(RunKind kind) {
    const bool outsideRun = usedUp_.empty();
    if (outsideRun)
        usedUp_.assign(Pending.size(), false);
    CountRepeatsInRun(kind);
    if (outsideRun)
        EndRun();
}

// Returns Pending.size() when no live entry bears the name. When turned names count, it returns
// the lower index of the two matches.
int NestingJob::FirstLiveNamed(const std::string& code, bool turned) {
    const auto firstLive = [this](std::span<const int> entries) {
        const auto live =
            std::find_if(entries.begin(), entries.end(), [this](int i) { return !UsedUp(i); });
        return live == entries.end() ? static_cast<int>(Pending.size()) : *live;
    };
    const int named = firstLive(Index().Named(code));
    return turned ? std::min(named, firstLive(Index().TurnedNamed(code))) : named;
}

// Each part must name a live entry, or no sheet is repeated. The repeat count is the smallest
// quotient of quantity by parts per sheet. For example, take A used 3 times with quantity 10,
// giving 3, and B used 2 times with quantity 5, giving 2. Two further sheets are then taken: 6 of
// A and 4 of B.
void NestingJob::CountRepeatsInRun(RunKind kind) {
    if (GetPendingCount() == 0)
        return;
    // An OPT run may have placed a board turned: its part then bears the turned size's name.
    const bool turned = kind == RunKind::Opt;
    // The turned names are made once and handed to the lookups, which keep them for later runs.
    if (turned && !Index().HasTurnedNames()) {
        for (PendingBoard& entry : Pending) {
            if (entry.TurnedSizeName.empty())
                entry.TurnedSizeName = NestedSizeName(entry.Width, entry.Length);
        }
        Index().AddTurnedNames(Pending);
    }
    std::vector<int> used;           // pending entries in order of first use
    std::vector<std::int64_t> uses;  // parts of each in the layout
    for (const PatternBoard& board : Boards) {
        if (!IsNestedPart(board))
            continue;
        const int entry = FirstLiveNamed(board.Code, turned);
        if (entry == std::ssize(Pending))
            return;
        const auto known = std::find(used.begin(), used.end(), entry);
        if (known == used.end()) {
            used.push_back(entry);
            uses.push_back(1);
        } else {
            ++uses[known - used.begin()];
        }
    }
    if (used.empty())
        return;
    // The start of int32 max bounds sheets by int32 max, so the quantity taken never exceeds an
    // entry's int32 quantity.
    std::int64_t sheets = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < used.size(); ++i) {
        const std::int64_t quantity = Pending[used[i]].Quantity;
        sheets = std::min(sheets, quantity < uses[i] ? 0 : quantity / uses[i]);
    }
    if (sheets == 0)
        return;
    for (std::size_t i = 0; i < used.size(); ++i) {
        Pending[used[i]].Quantity -= static_cast<std::int32_t>(uses[i] * sheets);
        RecordTaken(used[i], uses[i] * sheets);
        NoteTaken(used[i]);
    }
    RepeatCount = static_cast<std::int32_t>(
        std::min<std::int64_t>(RepeatCount + sheets, std::numeric_limits<std::int32_t>::max()));
}
