/*
 * Parses the S7-200 OPC server's item ids and plain memory addresses, and converts an item's value
 * to and from its bytes. ParseItemId splits the id on commas and hands the prefix to
 * ParseEndpoint. It hands the trimmed name and its type word to ParseItemName, which reuses
 * ParseAddress and then narrows it to what each area's items take. Numbers go through ParseNumber,
 * so signs, empty fields and trailing characters fail alike.
 */
#include "platform/opc/s7itemid.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <vector>

namespace opc::s7 {
namespace {

// Always yields at least one field and keeps empty ones: "a..b" gives "a", "", "b". Because of
// this, the callers' field counts refuse doubled separators.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// from_chars takes a leading minus for int, so it is refused first. The whole text must be
// consumed, and an empty text or a value past int's range also fails.
std::optional<int> ParseNumber(std::string_view digits, int base = 10) {
    int value = 0;
    if (digits.starts_with('-')) {
        return std::nullopt;
    }
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

bool IsIpv4Address(std::string_view text) {
    const auto parts = Split(text, '.');
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](std::string_view p) {
               const auto n = ParseNumber(p);
               return p.size() <= 3 && n && *n <= 255;
           });
}

std::optional<std::uint16_t> ParseTsap(std::string_view text) {
    const bool hexDigits =
        text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        });
    if (!hexDigits) {
        return std::nullopt;
    }
    // The four digits were checked above, so this parse cannot fail: "0301" gives 0x0301.
    return static_cast<std::uint16_t>(*ParseNumber(text, 16));
}

std::string_view TrimBlanks(std::string_view text) {
    // Only spaces are trimmed, at both ends; a name of blanks alone becomes empty and then fails
    // ParseAddress.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

using Width = ItemAddress::Width;

std::optional<Area> AreaOf(char letter) {
    switch (letter) {
        case 'I':
            return Area::kInputs;
        case 'Q':
            return Area::kOutputs;
        case 'M':
            return Area::kMarkers;
        case 'V':
            return Area::kV;
    }
    return std::nullopt;
}

std::optional<Width> WidthOf(char letter) {
    switch (letter) {
        case 'B':
            return Width::kByte;
        case 'W':
            return Width::kWord;
        case 'D':
            return Width::kReal;
    }
    return std::nullopt;
}

std::string_view TypeWord(Width width) {
    switch (width) {
        case Width::kBit:
            return "BOOL";
        case Width::kByte:
            return "BYTE";
        case Width::kWord:
            return "WORD";
        case Width::kReal:
            break;
    }
    return "REAL";
}

// "IB3", "M31.7", "VW38", "VD400" with the type word the server expects for it.
std::optional<ItemAddress> ParseItemName(std::string_view name, std::string_view typeWord) {
    const auto where = ParseAddress(name);
    // The type word must match the width exactly, in capitals: "VD400" needs "REAL", "M31.7" needs
    // "BOOL".
    if (!where || typeWord != TypeWord(where->width)) {
        return std::nullopt;
    }
    // Bits are of I, Q and M; words and reals of V memory.
    const bool fitsArea = where->area == Area::kV
                              ? where->width != Width::kBit
                              : where->width == Width::kBit || where->width == Width::kByte;
    // V memory takes bytes, words and reals, while I, Q and M take bits and bytes. So "IW0" and
    // "V0.1" are refused here, though ParseAddress accepts both.
    return fitsArea ? where : std::nullopt;
}

}  // namespace

int ItemAddress::Bytes() const {
    switch (width) {
        case Width::kWord:
            return 2;
        case Width::kReal:
            return 4;
        case Width::kBit:
        case Width::kByte:
            break;
    }
    return 1;
}

VarType ItemAddress::Type() const {
    switch (width) {
        case Width::kBit:
            return VT_BOOL;
        case Width::kByte:
            return VT_UI1;
        case Width::kWord:
            return VT_UI2;
        case Width::kReal:
            break;
    }
    return VT_R4;
}

Variant ItemAddress::ValueIn(const std::uint8_t* areaBytes) const {
    const std::uint8_t* at = areaBytes + byte;
    switch (width) {
        case Width::kBit:
            return Variant::Bool((at[0] >> bit) & 1);
        case Width::kByte:
            return Variant::Byte(at[0]);
        case Width::kWord:
            // High byte first: bytes 0x12 then 0x34 give the word 0x1234.
            return Variant::Word(static_cast<std::uint16_t>(at[0] << 8 | at[1]));
        case Width::kReal:
            break;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) << 24 |
                               static_cast<std::uint32_t>(at[1]) << 16 |
                               static_cast<std::uint32_t>(at[2]) << 8 | at[3];
    return Variant::Real(std::bit_cast<float>(bits));
}

std::string ItemAddress::Encode(const Variant& value) const {
    return Encode(VariantToDouble(value));
}

std::string ItemAddress::Encode(double number) const {
    std::uint32_t bits = 0;
    switch (width) {
        case Width::kBit:
            return std::string(1, number != 0.0 ? '\1' : '\0');
        case Width::kByte:
            return std::string(1, static_cast<char>(static_cast<std::uint8_t>(number)));
        case Width::kWord:
            // A word goes out high byte first, as ValueIn reads it: 4660 (0x1234) gives 0x12 then
            // 0x34.
            bits = static_cast<std::uint16_t>(number);
            return {static_cast<char>(bits >> 8), static_cast<char>(bits)};
        case Width::kReal:
            break;
    }
    // A real is narrowed to float and its bits laid out high byte first, the inverse of ValueIn.
    bits = std::bit_cast<std::uint32_t>(static_cast<float>(number));
    return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 8), static_cast<char>(bits)};
}

std::optional<ItemAddress> ParseAddress(std::string_view name) {
    // At least an area letter and one more character are needed, so rest[0] below exists.
    if (name.size() < 2) {
        return std::nullopt;
    }
    const auto area = AreaOf(name[0]);
    if (!area) {
        return std::nullopt;
    }
    ItemAddress where;
    where.area = *area;
    const std::string_view rest = name.substr(1);
    std::optional<int> byte;
    std::optional<int> bit = 0;
    // After a width letter (B, W, D) comes the byte number alone, and the bit stays 0. Anything
    // else must be "byte.bit", as "I0.1".
    if (const auto width = WidthOf(rest[0])) {
        where.width = *width;
        byte = ParseNumber(rest.substr(1));
    } else {
        const auto parts = Split(rest, '.');
        if (parts.size() != 2) {
            return std::nullopt;
        }
        where.width = Width::kBit;
        byte = ParseNumber(parts[0]);
        bit = ParseNumber(parts[1]);
    }
    // The whole item must fit its area. IB15 passes (16 - 1 = 15) but IW15 fails (16 - 2 = 14),
    // and VD10236 is V memory's last real. Bits above 7 fail.
    if (!byte || !bit || *bit > 7 || *byte > AreaBytes(where.area) - where.Bytes()) {
        return std::nullopt;
    }
    where.byte = *byte;
    where.bit = *bit;
    return where;
}

std::optional<Endpoint> ParseEndpoint(std::string_view prefix) {
    const auto fields = Split(prefix, ':');
    if (fields.size() != 5 || fields[0] != "MicroWin" || fields[1] != "2" ||
        !IsIpv4Address(fields[2])) {
        return std::nullopt;
    }
    const auto local = ParseTsap(fields[3]);
    const auto remote = ParseTsap(fields[4]);
    if (!local || !remote) {
        return std::nullopt;
    }
    return Endpoint{std::string(fields[2]), *local, *remote};
}

std::optional<ItemId> ParseItemId(std::string_view itemId) {
    const auto fields = Split(itemId, ',');
    // The id needs four comma fields ending in "RW". The type word is compared untrimmed while the
    // name loses its blank padding, and the name is parsed only when the prefix names a PLC.
    if (fields.size() != 4 || fields[3] != "RW") {
        return std::nullopt;
    }
    const auto plc = ParseEndpoint(fields[0]);
    const auto name = TrimBlanks(fields[1]);
    const auto where = plc ? ParseItemName(name, fields[2]) : std::nullopt;
    if (!where) {
        return std::nullopt;
    }
    return ItemId{*plc, *where, std::string(name)};
}

}  // namespace opc::s7
