#pragma once
// The hold-button releases that the PLC has not taken yet: each marker once, in the order its
// release failed.

#include <vector>

#include "kerfpilot/plc/plcaddressmap.h"

class PendingReleases {
public:
    void Add(int byte, int bit);
    void Forget(int byte, int bit);
    bool Contains(int byte, int bit) const;
    bool Empty() const { return markers_.empty(); }
    // Every pending release, leaving none.
    std::vector<PlcMarker> Take();

private:
    std::vector<PlcMarker> markers_;
};
