#include "platform/opc/plcaddress.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace opc {

std::optional<int> ParseDecimal(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

namespace {

std::optional<SimulatedPlc::Area> AreaOf(char letter) {
    switch (letter) {
        case 'I':
            return SimulatedPlc::kInputArea;
        case 'Q':
            return SimulatedPlc::kOutputArea;
        case 'M':
            return SimulatedPlc::kMarkerArea;
        case 'V':
            return SimulatedPlc::kVArea;
    }
    return std::nullopt;
}

}  // namespace

bool PlcAddress::TouchedBy(SimulatedPlc::Area area, int start, int bytes, int bit) const {
    if (area != Area || start + bytes <= Byte || Byte + Bytes <= start) {
        return false;
    }
    return bit < 0 || !IsBit() || bit == Bit;
}

std::optional<PlcAddress> ParsePlcAddress(std::string_view text) {
    if (text.size() < 2) {
        return std::nullopt;
    }
    const auto area = AreaOf(text[0]);
    if (!area) {
        return std::nullopt;
    }
    PlcAddress address;
    address.Area = *area;
    std::string_view rest = text.substr(1);
    std::optional<int> byte;
    switch (rest[0]) {
        case 'B':
        case 'W':
        case 'D':
            address.Bytes = rest[0] == 'B' ? 1 : rest[0] == 'W' ? 2 : 4;
            byte = ParseDecimal(rest.substr(1));
            break;
        default: {
            const auto point = rest.find('.');
            if (point == std::string_view::npos) {
                return std::nullopt;
            }
            byte = ParseDecimal(rest.substr(0, point));
            const auto bit = ParseDecimal(rest.substr(point + 1));
            if (!bit || *bit < 0 || *bit > 7) {
                return std::nullopt;
            }
            address.Bit = *bit;
        }
    }
    if (!byte || *byte < 0 || *byte + address.Bytes > SimulatedPlc::kAreaBytes[*area]) {
        return std::nullopt;
    }
    address.Byte = *byte;
    return address;
}

double ReadPlcValue(const SimulatedPlc& plc, const PlcAddress& address) {
    if (address.IsBit()) {
        return (plc.ByteAt(address.Area, address.Byte) >> address.Bit) & 1;
    }
    std::uint8_t bytes[4] = {};
    plc.ReadBytes(address.Area, address.Byte, std::span(bytes, address.Bytes));
    switch (address.Bytes) {
        case 1:
            return bytes[0];
        case 2:
            return bytes[0] << 8 | bytes[1];
    }
    const std::uint32_t bits =
        static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    return std::bit_cast<float>(bits);
}

bool FitsPlcAddress(const PlcAddress& address, double value) {
    if (address.Bytes == 4) {
        return std::isfinite(value);
    }
    const double largest = address.IsBit() ? 1 : address.Bytes == 1 ? 255 : 65535;
    return value >= 0 && value <= largest && value == std::floor(value);
}

void WritePlcValue(SimulatedPlc& plc, const PlcAddress& address, double value) {
    if (address.IsBit()) {
        plc.SetBitAt(address.Area, address.Byte, address.Bit, value != 0.0);
        return;
    }
    std::uint32_t bits = address.Bytes == 4
                             ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                             : static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4] = {};
    for (int i = address.Bytes - 1; i >= 0; --i, bits >>= 8) {
        bytes[i] = static_cast<std::uint8_t>(bits);
    }
    plc.WriteBytes(address.Area, address.Byte, std::span<const std::uint8_t>(bytes, address.Bytes));
}

}  // namespace opc
