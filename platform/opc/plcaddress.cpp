/*
 * Translates between the station's PlcAddress and the S7 item addresses of s7itemid.h, and reads
 * and writes values in the simulated PLC's memory through them. Text goes through s7::ParseAddress
 * into a PlcAddress. Reads and writes turn a PlcAddress back into an item address, so both use the
 * item's own byte layout (high byte first) as ValueIn and Encode define it.
 */
#include "platform/opc/plcaddress.h"

#include <algorithm>
#include <cmath>

namespace opc {
namespace {

using Width = s7::ItemAddress::Width;

s7::Area S7Area(SimulatedPlc::Area area) {
    switch (area) {
        case SimulatedPlc::kInputArea:
            return s7::Area::kInputs;
        case SimulatedPlc::kOutputArea:
            return s7::Area::kOutputs;
        case SimulatedPlc::kMarkerArea:
            return s7::Area::kMarkers;
        case SimulatedPlc::kVArea:
        case SimulatedPlc::kAreaCount:
            break;
    }
    return s7::Area::kV;
}

// A bit address gives a bit item. Otherwise one byte gives a byte, two a word, and any other count
// a real. A non-bit address holds Bit -1, which is clamped to 0 so the item's bit stays in 0..7.
s7::ItemAddress ItemAt(const PlcAddress& address) {
    s7::ItemAddress where;
    where.area = S7Area(address.Area);
    where.width = address.IsBit()      ? Width::kBit
                  : address.Bytes == 1 ? Width::kByte
                  : address.Bytes == 2 ? Width::kWord
                                       : Width::kReal;
    where.byte = address.Byte;
    where.bit = std::max(address.Bit, 0);
    return where;
}

}  // namespace

SimulatedPlc::Area PlcArea(s7::Area area) {
    switch (area) {
        case s7::Area::kInputs:
            return SimulatedPlc::kInputArea;
        case s7::Area::kOutputs:
            return SimulatedPlc::kOutputArea;
        case s7::Area::kMarkers:
            return SimulatedPlc::kMarkerArea;
        case s7::Area::kV:
            break;
    }
    return SimulatedPlc::kVArea;
}

Variant ReadItem(const SimulatedPlc& plc, const s7::ItemAddress& where) {
    // The item's own bytes (zeros outside the area), read as an item at their first byte.
    std::uint8_t bytes[4] = {};
    // Only where.Bytes() bytes are read, four at most. Buffer byte 0 holds the item's first byte,
    // so the copy below sets byte to 0 before ValueIn adds it as an offset. For VW10, bytes 10 and
    // 11 land in bytes[0] and bytes[1].
    plc.ReadBytes(PlcArea(where.area), where.byte, std::span(bytes, where.Bytes()));
    s7::ItemAddress inBytes = where;
    inBytes.byte = 0;
    return inBytes.ValueIn(bytes);
}

void WriteItem(SimulatedPlc& plc, const s7::ItemAddress& where, double value) {
    const auto area = PlcArea(where.area);
    const std::string bytes = where.Encode(value);
    // A bit goes through SetBitAt so the other seven bits of its byte keep their values; Encode
    // gave one byte, 0 or 1.
    if (where.width == Width::kBit) {
        plc.SetBitAt(area, where.byte, where.bit, bytes[0] != 0);
        return;
    }
    plc.WriteBytes(area, where.byte,
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool PlcAddress::TouchedBy(SimulatedPlc::Area area, int start, int bytes, int bit) const {
    if (area != Area || start + bytes <= Byte || Byte + Bytes <= start) {
        return false;
    }
    // The byte ranges overlap here. A byte write touches any address it covers, a bit write
    // touches any non-bit address it overlaps, and a bit address only at its own bit: a write to
    // M30.3 leaves M30.0 untouched.
    return bit < 0 || !IsBit() || bit == Bit;
}

std::optional<PlcAddress> ParsePlcAddress(std::string_view text) {
    const auto where = s7::ParseAddress(text);
    if (!where) {
        return std::nullopt;
    }
    const bool bit = where->width == Width::kBit;
    return PlcAddress{PlcArea(where->area), where->byte, where->Bytes(), bit ? where->bit : -1};
}

double ReadPlcValue(const SimulatedPlc& plc, const PlcAddress& address) {
    return VariantToDouble(ReadItem(plc, ItemAt(address)));
}

bool FitsPlcAddress(const PlcAddress& address, double value) {
    if (address.Bytes == 4) {
        return std::isfinite(value);
    }
    const double largest = address.IsBit() ? 1 : address.Bytes == 1 ? 255 : 65535;
    return value >= 0 && value <= largest && value == std::floor(value);
}

void WritePlcValue(SimulatedPlc& plc, const PlcAddress& address, double value) {
    WriteItem(plc, ItemAt(address), value);
}

}  // namespace opc
