#include "kerfpilot/pattern/pendingindex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const std::vector<int> kNone;

template <class Key>
const std::vector<int>& Find(const std::unordered_map<Key, std::vector<int>>& map,
                             const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? kNone : found->second;
}

}  // namespace

PendingIndex::PendingIndex(const std::vector<PendingBoard>& pending, Grid toGrid)
    : bandOf_(pending.size()), slotOf_(pending.size()) {
    const int count = static_cast<int>(pending.size());
    std::vector<std::int64_t> length(count);
    std::vector<std::int64_t> width(count);
    for (int i = 0; i < count; ++i) {
        length[i] = toGrid(pending[i].Length);
        width[i] = toGrid(pending[i].Width);
        withLength_[length[i]].push_back(i);
        withWidth_[width[i]].push_back(i);
        named_[pending[i].Name].push_back(i);
    }
    // Bands of about twice the root of the list's length: a search looks into a few of them and
    // walks the entries of one too wide for the room.
    std::vector<int> byWidth(count);
    std::iota(byWidth.begin(), byWidth.end(), 0);
    std::stable_sort(byWidth.begin(), byWidth.end(),
                     [&width](int a, int b) { return width[a] < width[b]; });
    const int bandSize = std::max(64, static_cast<int>(2.0 * std::sqrt(count)));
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

const std::vector<int>& PendingIndex::WithLength(std::int64_t tenths) const {
    return Find(withLength_, tenths);
}

const std::vector<int>& PendingIndex::WithWidth(std::int64_t tenths) const {
    return Find(withWidth_, tenths);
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

const std::vector<int>& PendingIndex::Named(const std::string& name) const {
    return Find(named_, name);
}

const std::vector<int>& PendingIndex::TurnedNamed(const std::string& name) const {
    return Find(turnedNamed_, name);
}

void PendingIndex::AddTurnedNames(const std::vector<PendingBoard>& pending) {
    for (int i = 0; i < std::ssize(pending); ++i)
        turnedNamed_[pending[i].TurnedSizeName].push_back(i);
    hasTurnedNames_ = true;
}
