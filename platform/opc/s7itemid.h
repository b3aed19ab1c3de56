#pragma once
// The item ids of the S7-200 OPC server: "MicroWin:2:<IPv4>:<local TSAP>:<remote TSAP>" names
// the PLC (each TSAP four hex digits, as 1000 for 10.00), then ",<name>,<type>,RW" the item:
// IBn and QBn bytes (BYTE), Mb.n markers (BOOL), VWn words and VDn reals of V memory (WORD,
// REAL), the name padded with blanks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/opc/opcda.h"

namespace opc::s7 {

// The PLC an item id names.
struct Endpoint {
    std::string Address;  // dotted IPv4
    std::uint16_t LocalTsap = 0;
    std::uint16_t RemoteTsap = 0;

    bool operator==(const Endpoint&) const = default;
};

// The memory areas of an S7-200 and their sizes in bytes; V memory is DB1 on the wire.
enum class Area { kInputs, kOutputs, kMarkers, kV };
inline constexpr int kAreaCount = 4;
constexpr int AreaBytes(Area area) {
    switch (area) {
        case Area::kInputs:
        case Area::kOutputs:
            return 16;
        case Area::kMarkers:
            return 32;
        case Area::kV:
            break;
    }
    return 10240;
}

// Where an item lives; words and reals are stored high byte first.
struct ItemAddress {
    enum class Width { kBit, kByte, kWord, kReal };
    Area area = Area::kV;
    Width width = Width::kByte;
    int byte = 0;
    int bit = 0;

    int Bytes() const;  // how many bytes the item covers
    VarType Type() const;
    // The item's value from its area's bytes (the area's byte 0 at bytes[0]).
    Variant ValueIn(const std::uint8_t* areaBytes) const;
    // The bytes a write of the value puts at the item's first byte (one byte for a bit: 0 or 1).
    std::string Encode(const Variant& value) const;
    std::string Encode(double number) const;
};

struct ItemId {
    Endpoint Plc;
    ItemAddress Where;
    std::string Name;  // without its padding, as "VD500"
};

// "MicroWin:2:192.168.2.1:1000:0301": the PLC it names, or none when it is not in that syntax.
std::optional<Endpoint> ParseEndpoint(std::string_view prefix);
// An address of the PLC's memory: a byte, word or real of any area ("IB0", "MB3", "VW0", "VD444")
// or a bit of one ("I0.1", "M30.0"); none when it lies outside its area. Item ids take only some
// of them: bits and bytes of I, Q and M, and bytes, words and reals of V memory.
std::optional<ItemAddress> ParseAddress(std::string_view name);
// A whole item id; none when it is not in the syntax or lies outside its area.
std::optional<ItemId> ParseItemId(std::string_view itemId);

}  // namespace opc::s7
