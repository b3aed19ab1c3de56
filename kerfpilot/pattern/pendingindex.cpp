#include "kerfpilot/pattern/pendingindex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Bands of about twice the root of the list's length: a search looks into a few of them and
// walks the entries of one that only partly fits.
int BandSize(std::size_t count) {
    return std::max(64, static_cast<int>(2.0 * std::sqrt(static_cast<double>(count))));
}

}  // namespace

PendingIndex::PendingIndex(const std::vector<PendingBoard>& pending, Grid toGrid) {
    const int count = static_cast<int>(pending.size());
    std::vector<std::int64_t> length(count);
    std::vector<std::int64_t> width(count);
    for (int i = 0; i < count; ++i) {
        length[i] = toGrid(pending[i].Length);
        width[i] = toGrid(pending[i].Width);
    }
    withLength_ = GroupedPositions<std::int64_t>(count, [&length](int i) { return length[i]; });
    withWidth_ = GroupedPositions<std::int64_t>(count, [&width](int i) { return width[i]; });
    named_ = GroupedPositions<NameKey>(count, [&pending](int i) { return KeyOf(pending[i].Name); });
    MakeLengthBands(length, width);
    MakeSideBands(pending);
}

void PendingIndex::MakeLengthBands(const std::vector<std::int64_t>& length,
                                   const std::vector<std::int64_t>& width) {
    const int count = static_cast<int>(length.size());
    bandOf_.resize(count);
    slotOf_.resize(count);
    std::vector<int> byWidth(count);
    std::iota(byWidth.begin(), byWidth.end(), 0);
    std::stable_sort(byWidth.begin(), byWidth.end(),
                     [&width](int a, int b) { return width[a] < width[b]; });
    const int bandSize = BandSize(length.size());
    for (int start = 0; start < count; start += bandSize) {
        ByLength& band = bands_.emplace_back();
        band.Positions.assign(byWidth.begin() + start,
                              byWidth.begin() + std::min(count, start + bandSize));
        band.NarrowestWidth = width[band.Positions.front()];
        std::sort(band.Positions.begin(), band.Positions.end(), [&length](int a, int b) {
            return length[a] > length[b] || (length[a] == length[b] && a < b);
        });
        band.NextLive.resize(band.Positions.size() + 1);
        std::iota(band.NextLive.begin(), band.NextLive.end(), 0);
        for (int slot = 0; slot < std::ssize(band.Positions); ++slot) {
            band.Lengths.push_back(length[band.Positions[slot]]);
            bandOf_[band.Positions[slot]] = static_cast<int>(bands_.size()) - 1;
            slotOf_[band.Positions[slot]] = slot;
        }
    }
}

void PendingIndex::MakeSideBands(const std::vector<PendingBoard>& pending) {
    const auto smaller = [&pending](int i) {
        return std::min(pending[i].Length, pending[i].Width);
    };
    const auto larger = [&pending](int i) { return std::max(pending[i].Length, pending[i].Width); };
    // A board with a size that is no number fits no room.
    std::vector<int> bySmaller;
    for (int i = 0; i < std::ssize(pending); ++i) {
        if (!std::isnan(pending[i].Length) && !std::isnan(pending[i].Width))
            bySmaller.push_back(i);
    }
    std::sort(bySmaller.begin(), bySmaller.end(),
              [&smaller](int a, int b) { return smaller(a) < smaller(b); });
    const std::size_t bandSize = BandSize(pending.size());
    for (std::size_t start = 0; start < bySmaller.size(); start += bandSize) {
        BySides& band = sideBands_.emplace_back();
        band.Positions.assign(bySmaller.begin() + start,
                              bySmaller.begin() + std::min(bySmaller.size(), start + bandSize));
        band.SmallestSide = smaller(band.Positions.front());
        std::sort(band.Positions.begin(), band.Positions.end(),
                  [&larger](int a, int b) { return larger(a) < larger(b); });
        for (const int i : band.Positions) {
            band.SmallerSides.push_back(smaller(i));
            band.LargerSides.push_back(larger(i));
        }
    }
}

void PendingIndex::TakeOut(int position) {
    ByLength& band = bands_[bandOf_[position]];
    const int slot = slotOf_[position];
    band.NextLive[slot] = slot + 1;
}

int PendingIndex::ByLength::FirstAtMost(std::int64_t length) {
    const auto first = std::partition_point(Lengths.begin(), Lengths.end(),
                                            [length](std::int64_t own) { return own > length; });
    return Live(static_cast<int>(first - Lengths.begin()));
}

int PendingIndex::ByLength::Live(int slot) {
    // Slots taken out point further on; each look shortens the path for the next.
    int live = slot;
    while (NextLive[live] != live)
        live = NextLive[live];
    while (NextLive[slot] != slot) {
        const int next = NextLive[slot];
        NextLive[slot] = live;
        slot = next;
    }
    return live;
}

void PendingIndex::AddTurnedNames(const std::vector<PendingBoard>& pending) {
    turnedNamed_ = GroupedPositions<NameKey>(
        static_cast<int>(pending.size()),
        [&pending](int i) { return KeyOf(pending[i].TurnedSizeName); });
    hasTurnedNames_ = true;
}
