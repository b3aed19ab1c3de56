#include "platform/opc/simulatedcutting.h"

#include <cmath>

#include "platform/opc/simulatedplc.h"

namespace opc {

namespace {

struct Bit {
    int Byte;
    int Bit;
};

// VW10, the handshake word.
constexpr int kHandshakeWord = 10;
constexpr int kReady = 0;
constexpr int kCutting = 1;
constexpr int kAsking = 2;

constexpr int kStartGroupWord = 16;    // VW16
constexpr int kCurrentGroupWord = 18;  // VW18
constexpr int kContinuousWord = 20;    // VW20

constexpr Bit kGroupReady{30, 0};    // M30.0
constexpr Bit kLabelRequest{14, 1};  // M14.1
constexpr Bit kBoardsOnTable{30, 4};
constexpr Bit kStroking{8, 2};
constexpr Bit kStrokeDone{8, 3};
constexpr Bit kSkipLock{11, 5};

// The group block.
constexpr int kBlockFirst = 476;  // VD476 .. VD592
constexpr int kBlockLast = 592;
constexpr int kCutLength = 500;
constexpr int kTrim = 552;
constexpr int kFirstDistance = 512;  // VD512 + 4i
constexpr int kFirstCount = 556;     // VD556 + 4i
constexpr int kCuts = 10;

constexpr int kSawPosition = 400;    // VD400
constexpr int kClampPosition = 460;  // VD460

void Set(SimulatedPlc& plc, Bit marker, bool value) {
    plc.SetMarker(marker.Byte, marker.Bit, value);
}

// A count as the PLC rounds it; nothing sensible counts as none.
int CountOf(const SimulatedPlc& plc, int cut) {
    const float count = plc.Real(kFirstCount + 4 * cut);
    return std::isfinite(count) && count >= 0.5f ? static_cast<int>(std::lround(count)) : 0;
}

int StrokesLeft(const SimulatedPlc& plc) {
    int left = 0;
    for (int cut = 0; cut < kCuts; ++cut) {
        left += CountOf(plc, cut);
    }
    return left;
}

// A skip's block that came after the group's last stroke began would arrive after the group is
// cut and be taken as the next group: the program refuses skips from then on.
void LockSkipForLastStroke(SimulatedPlc& plc) {
    Set(plc, kSkipLock, StrokesLeft(plc) <= 1);
}

// The first cut with strokes left; -1 when the group is cut.
int CutInHand(const SimulatedPlc& plc) {
    for (int cut = 0; cut < kCuts; ++cut) {
        if (CountOf(plc, cut) > 0) {
            return cut;
        }
    }
    return -1;
}

float Finite(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// One stroke of the cut: the clamp pushes the board on by the distance and the saw cuts it off.
void MakeStroke(SimulatedPlc& plc, int cut) {
    plc.SetReal(kFirstCount + 4 * cut, static_cast<float>(CountOf(plc, cut) - 1));
    plc.SetReal(kClampPosition,
                Finite(plc.Real(kClampPosition)) + Finite(plc.Real(kFirstDistance + 4 * cut)));
}

// The group after the one in VW18, back to VW16 after VW16 + VW20.
std::uint16_t NextGroup(const SimulatedPlc& plc) {
    const int start = plc.Word(kStartGroupWord);
    const int next = plc.Word(kCurrentGroupWord) + 1;
    return static_cast<std::uint16_t>(next > start + plc.Word(kContinuousWord) ? start : next);
}

}  // namespace

void SimulatedCutting::Step(SimulatedPlc& plc, std::vector<GroupBlock>& taken) {
    if (plc.Marker(kGroupReady.Byte, kGroupReady.Bit)) {
        TakeGroup(plc, taken);
        return;
    }
    switch (plc.Word(kHandshakeWord)) {
        case kCutting:
            CutStroke(plc);
            break;
        case kReady:
            AskForNextGroup(plc);
            break;
        default:
            break;  // asking, or a value the program does not know: waits for a block
    }
}

void SimulatedCutting::Restart() {
    strokeUpdate_ = 0;
    readyShown_ = false;
}

void SimulatedCutting::ColdRestart() {
    Restart();
    finishedGroup_ = false;
}

void SimulatedCutting::TakeGroup(SimulatedPlc& plc, std::vector<GroupBlock>& taken) {
    // The group in hand was skipped, or the block came after the group was cut and before the
    // PLC asked for the next: either way this block is the next group.
    if (plc.Word(kHandshakeWord) == kCutting || finishedGroup_) {
        plc.SetWord(kCurrentGroupWord, NextGroup(plc));
    }
    GroupBlock block;
    for (int address = kBlockFirst; address <= kBlockLast; address += 4) {
        block[address] = plc.Real(address);
    }
    taken.push_back(std::move(block));
    ++groupsTaken_;
    Set(plc, kGroupReady, false);
    Set(plc, kBoardsOnTable, true);
    plc.SetWord(kHandshakeWord, kCutting);
    plc.SetReal(kClampPosition, Finite(plc.Real(kTrim)));
    plc.SetReal(kSawPosition, 0.0f);
    strokeUpdate_ = 0;
    finishedGroup_ = false;
    LockSkipForLastStroke(plc);
    if (updatesPerStroke_ == 0 && !StrokesHeld()) {
        CutWholeGroup(plc);
    }
}

void SimulatedCutting::CutWholeGroup(SimulatedPlc& plc) {
    for (int cut = CutInHand(plc); cut >= 0; cut = CutInHand(plc)) {
        MakeStroke(plc, cut);
    }
    FinishGroup(plc);
}

void SimulatedCutting::CutStroke(SimulatedPlc& plc) {
    if (StrokesHeld()) {
        return;
    }
    const int cut = CutInHand(plc);
    if (cut < 0 || updatesPerStroke_ == 0) {
        CutWholeGroup(plc);
        return;
    }
    ++strokeUpdate_;
    const float cutLength = Finite(plc.Real(kCutLength));
    plc.SetReal(kSawPosition, cutLength * static_cast<float>(strokeUpdate_) /
                                  static_cast<float>(updatesPerStroke_));
    const bool strokeEnds = strokeUpdate_ >= updatesPerStroke_;
    Set(plc, kStroking, !strokeEnds);
    Set(plc, kStrokeDone, strokeEnds);
    if (strokeEnds) {
        strokeUpdate_ = 0;
        MakeStroke(plc, cut);
        if (CutInHand(plc) < 0) {
            FinishGroup(plc);
            return;
        }
    }
    LockSkipForLastStroke(plc);
}

void SimulatedCutting::FinishGroup(SimulatedPlc& plc) {
    Set(plc, kSkipLock, false);
    Set(plc, kStroking, false);
    Set(plc, kStrokeDone, true);
    Set(plc, kBoardsOnTable, false);
    plc.SetReal(kSawPosition, 0.0f);
    plc.SetReal(kClampPosition, 0.0f);
    Set(plc, kLabelRequest, true);
    plc.SetWord(kHandshakeWord, kReady);
    finishedGroup_ = true;
    readyShown_ = true;  // this update shows it
    ++finishedGroups_;
}

// Ready: VW10 = 0 stays out for one update.
void SimulatedCutting::AskForNextGroup(SimulatedPlc& plc) {
    if (!readyShown_) {
        readyShown_ = true;
        return;
    }
    if (finishedGroup_) {
        plc.SetWord(kCurrentGroupWord, NextGroup(plc));
        finishedGroup_ = false;
    }
    plc.SetWord(kHandshakeWord, kAsking);
}

}  // namespace opc
