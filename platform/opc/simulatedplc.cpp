/*
 * Keeps the PLC's memory as four zero-filled byte vectors, one per area and sized from kAreaBytes.
 * Byte, bit, run, word and real accessors check every address before touching memory, and words
 * and reals are stored high byte first. Scan runs the saw step and then the cutting step, each
 * only while switched on. Restart clears inputs, outputs and the non-retentive markers,
 * ColdRestart clears every area, and both then pass the restart on to the cutting state.
 */
#include "platform/opc/simulatedplc.h"

#include <algorithm>
#include <bit>

#include "platform/opc/simulatedsaw.h"

namespace opc {

namespace {

// MB14 and on are retentive: a restart keeps them.
constexpr int kRetentiveMarkerBytes = 14;

}  // namespace

SimulatedPlc::SimulatedPlc() {
    for (int area = 0; area < kAreaCount; ++area) {
        memory_[area].assign(kAreaBytes[area], 0);
    }
}

// Reading 0 out of range lets Word and Real at the end of V memory read zeros instead of reading
// past the vector.
std::uint8_t SimulatedPlc::ByteAt(Area area, int byte) const {
    return byte >= 0 && byte < kAreaBytes[area] ? memory_[area][byte] : 0;
}

void SimulatedPlc::SetByteAt(Area area, int byte, std::uint8_t value) {
    if (byte >= 0 && byte < kAreaBytes[area]) {
        memory_[area][byte] = value;
    }
}

void SimulatedPlc::SetBitAt(Area area, int byte, int bit, bool value) {
    // A bit outside 0 to 7 is ignored, and a byte out of range leaves memory as it was, because
    // ByteAt reads 0 and SetByteAt drops the write.
    if (bit >= 0 && bit < 8) {
        const std::uint8_t old = ByteAt(area, byte);
        SetByteAt(area, byte,
                  static_cast<std::uint8_t>(value ? old | (1u << bit) : old & ~(1u << bit)));
    }
}

bool SimulatedPlc::ReadBytes(Area area, int start, std::span<std::uint8_t> bytes) const {
    if (start < 0 || static_cast<std::size_t>(kAreaBytes[area] - start) < bytes.size()) {
        return false;
    }
    std::copy_n(memory_[area].begin() + start, bytes.size(), bytes.begin());
    return true;
}

bool SimulatedPlc::WriteBytes(Area area, int start, std::span<const std::uint8_t> bytes) {
    if (start < 0 || static_cast<std::size_t>(kAreaBytes[area] - start) < bytes.size()) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), memory_[area].begin() + start);
    return true;
}

bool SimulatedPlc::Marker(int byte, int bit) const {
    return bit >= 0 && bit < 8 && (ByteAt(kMarkerArea, byte) >> bit) & 1;
}

std::uint16_t SimulatedPlc::Word(int address) const {
    // Example: VB100 = 0x12 and VB101 = 0x34 give VW100 = 0x1234.
    return static_cast<std::uint16_t>(ByteAt(kVArea, address) << 8 | ByteAt(kVArea, address + 1));
}

void SimulatedPlc::SetWord(int address, std::uint16_t value) {
    // Both bytes must lie in V memory, so a word that would straddle the end is not written at all
    // rather than half written.
    if (address >= 0 && address + 2 <= kVBytes) {
        SetByteAt(kVArea, address, static_cast<std::uint8_t>(value >> 8));
        SetByteAt(kVArea, address + 1, static_cast<std::uint8_t>(value));
    }
}

float SimulatedPlc::Real(int address) const {
    if (address < 0 || address + 4 > kVBytes) {
        return 0.0f;
    }
    // Example: VB0 to VB3 holding 0x3F 0x80 0x00 0x00 give the bits 0x3F800000, which IEEE single
    // precision reads as 1.0f.
    const std::uint32_t bits = static_cast<std::uint32_t>(Word(address)) << 16 | Word(address + 2);
    return std::bit_cast<float>(bits);
}

void SimulatedPlc::SetReal(int address, float value) {
    if (address >= 0 && address + 4 <= kVBytes) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        SetWord(address, static_cast<std::uint16_t>(bits >> 16));
        SetWord(address + 2, static_cast<std::uint16_t>(bits));
    }
}

void SimulatedPlc::Scan() {
    // The cutting comes last: while a group is cut, its strokes drive the carriage.
    if (playsMachine_) {
        RunSawStep(*this);
    }
    if (playsDownload_) {
        cutting_.Step(*this, takenGroups_);
    }
}

void SimulatedPlc::Restart() {
    std::fill(memory_[kInputArea].begin(), memory_[kInputArea].end(), 0);
    std::fill(memory_[kOutputArea].begin(), memory_[kOutputArea].end(), 0);
    // Only MB0 to MB13 are cleared; the markers from kRetentiveMarkerBytes onward keep their
    // values.
    std::fill_n(memory_[kMarkerArea].begin(), kRetentiveMarkerBytes, 0);
    cutting_.Restart();
}

void SimulatedPlc::ColdRestart() {
    for (auto& area : memory_) {
        std::fill(area.begin(), area.end(), 0);
    }
    cutting_.ColdRestart();
}

}  // namespace opc
