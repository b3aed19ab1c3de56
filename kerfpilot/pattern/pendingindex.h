#pragma once
// Lookups over the pending list for a run's selectors and its repeat count, so that a region or
// a sheet need not walk the whole list. An index holds positions in the list it was made from and
// stays valid while that list's entries only lose parts (it is told of each, TakeOut for one used
// up), never moved, added or resized.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kerfpilot/pattern/pendingboard.h"

// Positions of a list grouped by a key, in list order within a key: sorted once, so that making
// it costs no allocation per entry.
template <class Key>
class GroupedPositions {
public:
    GroupedPositions() = default;
    template <class KeyOf>
    GroupedPositions(int count, KeyOf keyOf) : positions_(count) {
        std::vector<Key> key;
        key.reserve(count);
        for (int i = 0; i < count; ++i)
            key.push_back(keyOf(i));
        std::iota(positions_.begin(), positions_.end(), 0);
        std::stable_sort(positions_.begin(), positions_.end(),
                         [&key](int a, int b) { return key[a] < key[b]; });
        keys_.reserve(count);
        for (const int i : positions_)
            keys_.push_back(key[i]);
    }
    // All positions, by rising key, and the key of each.
    std::span<const int> Positions() const { return positions_; }
    std::span<const Key> Keys() const { return keys_; }
    std::span<const int> Of(const Key& key) const {
        const auto [first, last] = std::equal_range(keys_.begin(), keys_.end(), key);
        return {positions_.data() + (first - keys_.begin()),
                static_cast<std::size_t>(last - first)};
    }

private:
    std::vector<Key> keys_;  // rising
    std::vector<int> positions_;
};

// The entries by the side that a row of them repeats (their width or their length), each with its
// other side, the row's depth: walked from a side down, passing over the entries used up, too
// deep for a room or of a quantity outside a range, in a tree of each stretch's least depth and
// quantities. Entries of a side that is no number or not above zero, or of a depth that is no
// number, are left out: no row holds them.
class SideOrder {
public:
    static constexpr std::int32_t kAnyQuantity = std::numeric_limits<std::int32_t>::max();
    struct Filter {
        double DepthMost;
        std::int32_t QuantityLeast;
        std::int32_t QuantityMost = kAnyQuantity;
    };

    SideOrder() = default;
    // bySideWidth: the width is the side, else the length; bySideOnGrid holds the entries by
    // that side on the grid.
    SideOrder(const std::vector<PendingBoard>& pending, bool bySideWidth,
              const GroupedPositions<std::int64_t>& bySideOnGrid);

    // Slots run by rising side, and of the same side in list order from the last slot down.
    std::int32_t MostQuantity() const { return nodes_[1].MostQuantity; }
    int Position(int slot) const { return slots_[slot].Position; }
    double Side(int slot) const { return slots_[slot].Side; }
    // The first slot of the same side as slot.
    int SameSideStart(int slot) const { return slots_[slot].SameSideStart; }
    // The last slot whose side fits (fits holds for all sides up to some length); -1 when none.
    template <class Fits>
    int LastFitting(Fits fits) const {
        const auto end = std::partition_point(
            slots_.begin(), slots_.end(), [&fits](const Slot& slot) { return fits(slot.Side); });
        return static_cast<int>(end - slots_.begin()) - 1;
    }
    // The last slot at or below slot whose entry the filter passes; -1 when none.
    int LastPassing(int slot, const Filter& filter) const;
    // A quantity of 0 or less takes the entry out.
    void SetQuantity(int position, std::int32_t quantity);

private:
    struct Slot {
        double Side;
        double Depth;
        int Position;
        int SameSideStart;
    };
    // The least depth and the quantities of the entries left under a node of the tree.
    struct Node {
        double LeastDepth = std::numeric_limits<double>::infinity();
        std::int32_t LeastQuantity = kAnyQuantity;
        std::int32_t MostQuantity = 0;
    };
    bool Passes(int node, const Filter& filter) const {
        const Node& values = nodes_[node];
        return values.LeastDepth <= filter.DepthMost &&
               values.LeastQuantity <= filter.QuantityMost &&
               values.MostQuantity >= filter.QuantityLeast;
    }
    int LastIn(int node, const Filter& filter) const;  // the last slot under node that passes
    void SetLeaf(int slot, std::int32_t quantity);
    void Join(int node);  // the node's values from its halves

    std::vector<Slot> slots_;
    std::vector<int> slotOf_;  // per position; -1 when left out
    // The tree: node 1 holds all leaves, node n the halves 2n and 2n + 1, leaf slot is node
    // leaves_ + slot.
    int leaves_ = 1;
    std::vector<Node> nodes_{2};
};

class PendingIndex {
public:
    using Grid = std::int64_t (*)(double mm);
    PendingIndex(const std::vector<PendingBoard>& pending, Grid toGrid);

    // Entries whose length or width on the grid is tenths, in list order.
    std::span<const int> WithLength(std::int64_t tenths) const { return withLength_.Of(tenths); }
    std::span<const int> WithWidth(std::int64_t tenths) const { return withWidth_.Of(tenths); }

    // The entries by width (bySideWidth) or by length, for the rows that repeat that side.
    const SideOrder& BySide(bool bySideWidth) const { return bySideWidth ? byWidth_ : byLength_; }

    // Of the entries not taken out whose width on the grid is at most maxWidth and whose length
    // lies within [minLength, maxLength], the longest on the grid that accept takes, of the same
    // length the first in the list; -1 when accept takes none.
    template <class Accept>
    int LongestAccepted(std::int64_t minLength, std::int64_t maxLength, std::int64_t maxWidth,
                        Accept accept);
    // No later search meets the entry.
    void TakeOut(int position);
    // The entry's quantity has fallen; 0 takes it out as TakeOut does.
    void SetQuantity(int position, std::int32_t quantity);

    // Entries of the name, or of the turned size's name, in list order. The turned names are
    // those the list holds when AddTurnedNames is called; the list keeps the names looked up.
    std::span<const int> Named(std::string_view name) const { return named_.Of(KeyOf(name)); }
    std::span<const int> TurnedNamed(std::string_view name) const {
        return turnedNamed_.Of(KeyOf(name));
    }
    bool HasTurnedNames() const { return hasTurnedNames_; }
    void AddTurnedNames(const std::vector<PendingBoard>& pending);

private:
    // Names sort by their hash first: most comparisons never look at the characters.
    using NameKey = std::pair<std::size_t, std::string_view>;
    static NameKey KeyOf(std::string_view name) {
        return {std::hash<std::string_view>()(name), name};
    }

    // Entries of a band of widths by falling length on the grid, then in list order; a search
    // skips the ones taken out.
    struct ByLength {
        std::vector<int> Positions;
        std::vector<std::int64_t> Lengths;
        std::vector<int> NextLive;  // per slot: itself, or a later slot to look at
        std::int64_t NarrowestWidth = 0;
        int FirstAtMost(std::int64_t length);
        int Live(int slot);
    };
    void MakeLengthBands(const std::vector<std::int64_t>& length,
                         const std::vector<std::int64_t>& width);

    GroupedPositions<std::int64_t> withLength_;
    GroupedPositions<std::int64_t> withWidth_;
    GroupedPositions<NameKey> named_;
    GroupedPositions<NameKey> turnedNamed_;
    bool hasTurnedNames_ = false;
    std::vector<ByLength> bands_;  // by rising width
    std::vector<int> bandOf_;      // per position
    std::vector<int> slotOf_;      // per position, in its band
    SideOrder byWidth_;
    SideOrder byLength_;
};

template <class Accept>
int PendingIndex::LongestAccepted(std::int64_t minLength, std::int64_t maxLength,
                                  std::int64_t maxWidth, Accept accept) {
    int best = -1;
    std::int64_t bestLength = minLength;
    for (ByLength& band : bands_) {
        if (band.NarrowestWidth > maxWidth)
            break;
        for (int slot = band.FirstAtMost(maxLength); slot < std::ssize(band.Positions);
             slot = band.Live(slot + 1)) {
            const std::int64_t length = band.Lengths[slot];
            const int position = band.Positions[slot];
            if (length < bestLength || (length == bestLength && best >= 0 && position > best))
                break;  // no entry further on can do better than the one found
            if (accept(position)) {
                best = position;
                bestLength = length;
                break;
            }
        }
    }
    return best;
}
