#pragma once
// Lookups over the pending list for a run's selectors and its repeat count, so that a region or
// a sheet need not walk the whole list. An index holds positions in the list it was made from and
// stays valid while that list's entries are only used up, never moved, added or resized.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kerfpilot/pattern/pendingboard.h"

class PendingIndex {
public:
    using Grid = std::int64_t (*)(double mm);
    PendingIndex(const std::vector<PendingBoard>& pending, Grid toGrid);

    // Entries whose length or width on the grid is tenths, in list order.
    const std::vector<int>& WithLength(std::int64_t tenths) const;
    const std::vector<int>& WithWidth(std::int64_t tenths) const;

    // Of the entries not taken out whose width on the grid is at most maxWidth and whose length
    // lies within [minLength, maxLength], the longest on the grid that accept takes, of the same
    // length the first in the list; -1 when accept takes none.
    template <class Accept>
    int LongestAccepted(std::int64_t minLength, std::int64_t maxLength, std::int64_t maxWidth,
                        Accept accept);
    // No later search meets the entry.
    void TakeOut(int position);

    // Entries of the name, or of the turned size's name, in list order. The turned names are
    // those the list holds when AddTurnedNames is called.
    const std::vector<int>& Named(const std::string& name) const;
    const std::vector<int>& TurnedNamed(const std::string& name) const;
    bool HasTurnedNames() const { return hasTurnedNames_; }
    void AddTurnedNames(const std::vector<PendingBoard>& pending);

private:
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

    std::unordered_map<std::int64_t, std::vector<int>> withLength_;
    std::unordered_map<std::int64_t, std::vector<int>> withWidth_;
    std::vector<ByLength> bands_;  // by rising width
    std::vector<int> bandOf_;      // per position
    std::vector<int> slotOf_;      // per position, in its band
    std::unordered_map<std::string, std::vector<int>> named_;
    std::unordered_map<std::string, std::vector<int>> turnedNamed_;
    bool hasTurnedNames_ = false;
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
