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
    byWidth_ = SideOrder(pending, true, withWidth_);
    byLength_ = SideOrder(pending, false, withLength_);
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

void PendingIndex::TakeOut(int position) {
    ByLength& band = bands_[bandOf_[position]];
    const int slot = slotOf_[position];
    band.NextLive[slot] = slot + 1;
    SetQuantity(position, 0);
}

void PendingIndex::SetQuantity(int position, std::int32_t quantity) {
    byWidth_.SetQuantity(position, quantity);
    byLength_.SetQuantity(position, quantity);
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

SideOrder::SideOrder(const std::vector<PendingBoard>& pending, bool bySideWidth,
                     const GroupedPositions<std::int64_t>& bySideOnGrid)
    : slotOf_(pending.size(), -1) {
    // The order on the grid is the order of the sides but among sides of the same tenth, which
    // are sorted on their own: a sort of the whole list for every run would cost more.
    slots_.reserve(pending.size());
    const std::span<const std::int64_t> tenths = bySideOnGrid.Keys();
    const std::span<const int> positions = bySideOnGrid.Positions();
    for (std::size_t first = 0, end = 0; first < positions.size(); first = end) {
        while (end < positions.size() && tenths[end] == tenths[first])
            ++end;
        if (tenths[first] <= 0)
            continue;  // no row holds a side that is no number or not above zero
        const std::size_t sameTenth = slots_.size();
        for (std::size_t k = first; k < end; ++k) {
            const int i = positions[k];
            const double side = bySideWidth ? pending[i].Width : pending[i].Length;
            const double depth = bySideWidth ? pending[i].Length : pending[i].Width;
            if (!std::isnan(depth))
                slots_.push_back({side, depth, i, 0});
        }
        std::sort(slots_.begin() + sameTenth, slots_.end(), [](const Slot& a, const Slot& b) {
            return a.Side < b.Side || (a.Side == b.Side && a.Position > b.Position);
        });
    }
    const int count = static_cast<int>(slots_.size());
    while (leaves_ < count)
        leaves_ *= 2;
    nodes_.assign(2 * leaves_, Node{});
    for (int slot = 0; slot < count; ++slot) {
        Slot& entry = slots_[slot];
        slotOf_[entry.Position] = slot;
        const bool sameSide = slot > 0 && slots_[slot - 1].Side == entry.Side;
        entry.SameSideStart = sameSide ? slots_[slot - 1].SameSideStart : slot;
        SetLeaf(slot, pending[entry.Position].Quantity);
    }
    for (int node = leaves_ - 1; node >= 1; --node)
        Join(node);
}

void SideOrder::SetLeaf(int slot, std::int32_t quantity) {
    nodes_[leaves_ + slot] = quantity > 0 ? Node{slots_[slot].Depth, quantity, quantity} : Node{};
}

void SideOrder::Join(int node) {
    const Node& earlier = nodes_[2 * node];
    const Node& later = nodes_[2 * node + 1];
    nodes_[node] = {std::min(earlier.LeastDepth, later.LeastDepth),
                    std::min(earlier.LeastQuantity, later.LeastQuantity),
                    std::max(earlier.MostQuantity, later.MostQuantity)};
}

int SideOrder::LastPassing(int slot, const Filter& filter) const {
    if (slot < 0)
        return -1;
    // Up from the slot to the nearest stretch before it that may hold one, then down into it: a
    // walk from slot to slot costs little more than the slots it passes.
    int node = leaves_ + slot;
    if (Passes(node, filter))
        return slot;
    for (;;) {
        while (node > 1 && node % 2 == 0)
            node /= 2;
        if (node == 1)
            return -1;
        --node;  // the stretch just before
        if (const int found = LastIn(node, filter); found >= 0)
            return found;
    }
}

// A node's values tell whether one of its slots may pass, and a leaf's whether it does.
int SideOrder::LastIn(int node, const Filter& filter) const {
    if (!Passes(node, filter))
        return -1;
    if (node >= leaves_)
        return node - leaves_;
    const int later = LastIn(2 * node + 1, filter);
    return later >= 0 ? later : LastIn(2 * node, filter);
}

void SideOrder::SetQuantity(int position, std::int32_t quantity) {
    const int slot = slotOf_[position];
    if (slot < 0)
        return;
    SetLeaf(slot, quantity);
    for (int node = (leaves_ + slot) / 2; node >= 1; node /= 2)
        Join(node);
}
