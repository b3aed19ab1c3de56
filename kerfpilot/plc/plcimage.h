#pragma once
// The document's mirror of the PLC's memory areas, written only under the OPC client's lock.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kerfpilot/cutting/cuttingjob.h"

struct PlcImage {
    std::array<std::uint8_t, 16> IB{};     // inputs, by byte
    std::array<std::uint8_t, 16> QB{};     // outputs, by byte
    std::array<std::uint8_t, 32> MB{};     // markers: bit n of MB[b] is Mb.n
    std::array<std::uint16_t, 2048> VW{};  // words, index = VW address / 2
    std::array<float, 2048> VD{};          // reals, index = VD address / 4

    // The words every screen's status lines show.
    static constexpr int kFaultWord = 0;        // VW0: fault code, 0 = none
    static constexpr int kWorkStateWord = 3;    // VW6: work state
    static constexpr int kStateWord1994 = 997;  // VW1994: second state word of the nesting screen
};

// What the PLC sends is input from the wire: a real is used only when it is a number inside the
// limits its use can take, checked before any conversion or arithmetic.
inline constexpr double kPlcRealLimit = 1.0e6;  // beyond any length (mm), speed or time of a saw

// The real when it is finite and within low..high.
inline std::optional<double> CheckedPlcReal(float value, double low = -kPlcRealLimit,
                                            double high = kPlcRealLimit) {
    if (!std::isfinite(value) || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A count the PLC holds as a real, rounded half up, when it lies within 0..high.
inline std::optional<int> CheckedPlcCount(float value, int high) {
    const auto real = CheckedPlcReal(value);
    if (!real) {
        return std::nullopt;
    }
    const double rounded = std::floor(*real + 0.5);
    if (rounded < 0 || rounded > high) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

// A group number the PLC holds (0-based: the start and current group words) when it names one
// of the pattern's groups: only then may it index the pattern or its labels.
inline std::optional<int> PlcGroupIndex(std::uint16_t word, int groupCount) {
    if (word >= groupCount) {
        return std::nullopt;
    }
    return word;
}

// The group number as the operator counts (from 1), or "----" when it names no group.
inline std::string PlcGroupText(std::uint16_t word, int groupCount) {
    const auto group = PlcGroupIndex(word, groupCount);
    return group ? std::to_string(*group + 1) : "----";
}

// VD556 + 4i: the strokes left of main cut i, which the saw counts down as it cuts.
inline constexpr int kStrokesLeftFirst = 556;

// Whether the image holds a group block sent: every value but the strokes left.
inline bool HoldsGroupBlock(const PlcImage& image, std::span<const PlcRealValue> sent) {
    for (const PlcRealValue& value : sent) {
        if (value.Address < kStrokesLeftFirst && image.VD[value.Address / 4] != value.Value) {
            return false;
        }
    }
    return true;
}
