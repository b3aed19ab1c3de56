#pragma once
// A copy of the PLC image taken under the link's lock, read bit by bit and word by word without it.

#include <cstdint>
#include <mutex>

#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/plc/plcimage.h"

struct PlcImageCopy {
    void Take(COPCClient& plc, const PlcImage& image) {
        std::lock_guard lock(plc.ImageLock);
        Areas = image;
    }
    bool Marker(PlcMarker marker) const { return (Areas.MB[marker.Byte] >> marker.Bit & 1) != 0; }
    bool Output(int byte, int bit) const { return (Areas.QB[byte] >> bit & 1) != 0; }
    float Real(int address) const { return Areas.VD[address / 4]; }
    std::uint16_t Word(int address) const { return Areas.VW[address / 2]; }

    PlcImage Areas;
};
