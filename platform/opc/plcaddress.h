#pragma once
// Addresses of the simulated S7-200: as the instructor types them (IB0, I0.1, QB8, Q8.0, MB3,
// M30.0, VB10, VW0, VD444), and the items of its OPC server (s7itemid.h), in its memory.

#include <optional>
#include <string>
#include <string_view>

#include "platform/opc/opcda.h"
#include "platform/opc/s7itemid.h"
#include "platform/opc/simulatedplc.h"

namespace opc {

struct PlcAddress {
    SimulatedPlc::Area Area = SimulatedPlc::kVArea;
    int Byte = 0;
    int Bytes = 1;  // 1 byte or bit, 2 a word, 4 a real
    int Bit = -1;   // -1: not a bit

    bool IsBit() const { return Bit >= 0; }
    // A write of `bytes` bytes from `start` (a bit write: `bit` of the byte) touches this address.
    bool TouchedBy(SimulatedPlc::Area area, int start, int bytes, int bit) const;
};

// None when the text is no address inside the PLC's areas.
std::optional<PlcAddress> ParsePlcAddress(std::string_view text);

// The value at the address, as the station reads it (a real as a real, the rest as integers).
double ReadPlcValue(const SimulatedPlc& plc, const PlcAddress& address);
// The value can be stored at the address: a real for VD, else a whole number the bits hold.
bool FitsPlcAddress(const PlcAddress& address, double value);
void WritePlcValue(SimulatedPlc& plc, const PlcAddress& address, double value);

// The simulated PLC's area of an S7 area.
SimulatedPlc::Area PlcArea(s7::Area area);
// An item's value in the simulated PLC's memory, and a write of one, as the S7-200 stores them.
Variant ReadItem(const SimulatedPlc& plc, const s7::ItemAddress& where);
void WriteItem(SimulatedPlc& plc, const s7::ItemAddress& where, double value);

}  // namespace opc
