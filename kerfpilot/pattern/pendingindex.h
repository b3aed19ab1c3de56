#pragma once
// Lookups over the pending list for a run's selectors and its repeat count, so that a region or
// a sheet need not walk the whole list. An index holds positions in the list it was made from and
// stays valid while that list's entries are only used up, never moved, added or resized.

#include <algorithm>
#include <cstdint>
#include <functional>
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
    std::span<const int> Of(const Key& key) const {
        const auto [first, last] = std::equal_range(keys_.begin(), keys_.end(), key);
        return {positions_.data() + (first - keys_.begin()),
                static_cast<std::size_t>(last - first)};
    }

private:
    std::vector<Key> keys_;  // rising
    std::vector<int> positions_;
};

class PendingIndex {
public:
    using Grid = std::int64_t (*)(double mm);
    PendingIndex(const std::vector<PendingBoard>& pending, Grid toGrid);

    // Entries whose length or width on the grid is tenths, in list order.
    std::span<const int> WithLength(std::int64_t tenths) const { return withLength_.Of(tenths); }
    std::span<const int> WithWidth(std::int64_t tenths) const { return withWidth_.Of(tenths); }

    // Calls visit for each entry whose smaller side is at most smallerMost and whose larger side
    // is at most largerMost (mm): all that a room of those sides may hold, one way or the other.
    // The entries come in no particular order.
    template <class Visit>
    void ForEachWithin(double smallerMost, double largerMost, Visit visit) const;

    // Of the entries not taken out whose width on the grid is at most maxWidth and whose length
    // lies within [minLength, maxLength], the longest on the grid that accept takes, of the same
    // length the first in the list; -1 when accept takes none.
    template <class Accept>
    int LongestAccepted(std::int64_t minLength, std::int64_t maxLength, std::int64_t maxWidth,
                        Accept accept);
    // No later search meets the entry.
    void TakeOut(int position);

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
    // Entries of a band of smaller sides by rising larger side.
    struct BySides {
        std::vector<int> Positions;
        std::vector<double> SmallerSides;
        std::vector<double> LargerSides;
        double SmallestSide = 0.0;
    };

    void MakeLengthBands(const std::vector<std::int64_t>& length,
                         const std::vector<std::int64_t>& width);
    void MakeSideBands(const std::vector<PendingBoard>& pending);

    GroupedPositions<std::int64_t> withLength_;
    GroupedPositions<std::int64_t> withWidth_;
    GroupedPositions<NameKey> named_;
    GroupedPositions<NameKey> turnedNamed_;
    bool hasTurnedNames_ = false;
    std::vector<ByLength> bands_;     // by rising width
    std::vector<int> bandOf_;         // per position
    std::vector<int> slotOf_;         // per position, in its band
    std::vector<BySides> sideBands_;  // by rising smaller side
};

template <class Visit>
void PendingIndex::ForEachWithin(double smallerMost, double largerMost, Visit visit) const {
    for (const BySides& band : sideBands_) {
        if (band.SmallestSide > smallerMost)
            break;
        const auto end =
            std::upper_bound(band.LargerSides.begin(), band.LargerSides.end(), largerMost);
        for (auto larger = band.LargerSides.begin(); larger != end; ++larger) {
            const std::size_t slot = larger - band.LargerSides.begin();
            if (band.SmallerSides[slot] <= smallerMost)
                visit(band.Positions[slot]);
        }
    }
}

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
