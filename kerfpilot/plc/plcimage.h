#pragma once
// The document's mirror of the PLC's memory areas, written only under the OPC client's lock.

#include <array>
#include <cstdint>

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
