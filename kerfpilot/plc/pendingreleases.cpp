/*
 * Keeps the markers in a vector searched linearly. Add skips a marker already held, so a repeated
 * failure keeps its first place, and Take hands the whole list over at once, leaving it empty.
 */
#include "kerfpilot/plc/pendingreleases.h"

#include <algorithm>
#include <utility>

namespace {

auto SameMarker(int byte, int bit) {
    return
        [byte, bit](const PlcMarker& marker) { return marker.Byte == byte && marker.Bit == bit; };
}

}  // namespace

void PendingReleases::Add(int byte, int bit) {
    if (!Contains(byte, bit)) {
        markers_.push_back({byte, bit});
    }
}

void PendingReleases::Forget(int byte, int bit) {
    std::erase_if(markers_, SameMarker(byte, bit));
}

bool PendingReleases::Contains(int byte, int bit) const {
    return std::any_of(markers_.begin(), markers_.end(), SameMarker(byte, bit));
}

std::vector<PlcMarker> PendingReleases::Take() {
    return std::exchange(markers_, {});
}
