#pragma once
// The simulated S7-200 itself: its memory (inputs, outputs, markers, V memory) and its PLC program,
// one scan at a time: the saw that the manual buttons drive (simulatedsaw.h) and the PLC's side of
// the group download (simulatedcutting.h). It knows nothing of how it is reached: the in-process
// OPC server (simulateds7200.h) and the program S7200Sim, which serves the S7 protocol, host it.
// Not thread-safe: a host that serves it from several threads guards it with a lock of its own.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/opc/simulatedcutting.h"

namespace opc {

class SimulatedPlc {
public:
    static constexpr int kInputBytes = 16;
    static constexpr int kOutputBytes = 16;
    static constexpr int kMarkerBytes = 32;
    static constexpr int kVBytes = 10240;

    enum Area { kInputArea, kOutputArea, kMarkerArea, kVArea, kAreaCount };
    static constexpr int kAreaBytes[kAreaCount] = {kInputBytes, kOutputBytes, kMarkerBytes,
                                                   kVBytes};

    SimulatedPlc();

    // Memory; an address outside the area reads 0 and writes nothing. Words and reals are
    // stored high byte first, as the PLC does.
    std::uint8_t ByteAt(Area area, int byte) const;
    void SetByteAt(Area area, int byte, std::uint8_t value);
    void SetBitAt(Area area, int byte, int bit, bool value);
    // A run of bytes; false, and nothing read or written, when it does not lie inside the area.
    bool ReadBytes(Area area, int start, std::span<std::uint8_t> bytes) const;
    bool WriteBytes(Area area, int start, std::span<const std::uint8_t> bytes);

    std::uint8_t InputByte(int byte) const { return ByteAt(kInputArea, byte); }
    void SetInputByte(int byte, std::uint8_t value) { SetByteAt(kInputArea, byte, value); }
    std::uint8_t OutputByte(int byte) const { return ByteAt(kOutputArea, byte); }
    void SetOutputByte(int byte, std::uint8_t value) { SetByteAt(kOutputArea, byte, value); }
    bool Marker(int byte, int bit) const;
    void SetMarker(int byte, int bit, bool value) { SetBitAt(kMarkerArea, byte, bit, value); }
    std::uint16_t Word(int address) const;
    void SetWord(int address, std::uint16_t value);
    float Real(int address) const;
    void SetReal(int address, float value);

    // The PLC's side of the download, cutting each group it takes like the saw. Off, VW10 is
    // left to the caller.
    void SetPlaysDownload(bool plays) { playsDownload_ = plays; }
    // Updates one stroke of the saw takes; 0 (as constructed) cuts a group at once.
    void SetUpdatesPerStroke(int updates) { cutting_.SetUpdatesPerStroke(updates); }
    // Once the PLC has taken that many groups in all, the saw makes no stroke of the group in
    // hand until ReleaseStrokes (SimulatedCutting::HoldStrokesOfGroup).
    void HoldStrokesOfGroup(int groupsTaken) { cutting_.HoldStrokesOfGroup(groupsTaken); }
    void ReleaseStrokes() { cutting_.ReleaseStrokes(); }
    // Every block the PLC took, in order.
    const std::vector<GroupBlock>& TakenGroups() const { return takenGroups_; }
    void ClearTakenGroups() { takenGroups_.clear(); }
    // How many of them the saw has cut to their end.
    int FinishedGroups() const { return cutting_.FinishedGroups(); }
    // The saw's side of the manual buttons. It drives the outputs paired with markers: a test
    // that sets those outputs by hand leaves it off.
    void SetPlaysMachine(bool plays) { playsMachine_ = plays; }

    // One scan of the PLC program.
    void Scan();
    // The PLC restarts: inputs, outputs and MB0 to MB13 are cleared, V memory and MB14 to MB31
    // (the retentive areas) kept; a stroke under way is made again.
    void Restart();
    // The PLC comes back from a power cut with its memory lost: every area cleared, the group in
    // hand forgotten. What it took and cut stays in its record.
    void ColdRestart();

private:
    std::array<std::vector<std::uint8_t>, kAreaCount> memory_;
    bool playsDownload_ = false;
    bool playsMachine_ = false;
    SimulatedCutting cutting_;
    std::vector<GroupBlock> takenGroups_;
};

}  // namespace opc
