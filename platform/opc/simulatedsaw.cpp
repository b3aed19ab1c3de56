/*
 * Advances the simulated saw by one step of its PLC program, reading and writing only the PLC's
 * bits, bytes and reals. RunSawStep copies each listed marker onto its output bit, moves the
 * carriage and then the clamp by one step, and clears the fault word while the recovery marker is
 * held. Positions and the carriage speed live as reals in V memory, and the moving and homing
 * flags live as markers.
 */
#include "platform/opc/simulatedsaw.h"

#include <algorithm>
#include <cmath>

#include "platform/opc/simulatedplc.h"

namespace opc {

namespace {

struct Bit {
    int Byte;
    int Bit;
};

// Each output and the marker that drives it.
struct OutputPair {
    Bit Marker;
    Bit Output;
};

constexpr OutputPair kOutputPairs[] = {
    {{6, 2}, {8, 0}},  // main saw running
    {{6, 5}, {8, 3}},  // saw up
    {{6, 6}, {8, 4}},  // saw down
    {{3, 5}, {8, 5}},  // rear press
    {{3, 6}, {8, 6}},  // front press
    {{3, 7}, {8, 7}},  // guard
    {{3, 2}, {9, 1}},  // fence carriage cylinder
    {{3, 3}, {9, 2}},  // front fence
    {{3, 4}, {9, 3}},  // rear fence
    {{4, 0}, {9, 4}},  // lubrication
    {{3, 0}, {9, 5}},  // fence motor forward
    {{3, 1}, {9, 6}},  // fence motor back
    {{6, 4}, {9, 7}},  // fan
};

constexpr Bit kCarriageHome{2, 0};
constexpr Bit kCarriageForward{2, 1};
constexpr Bit kCarriageBack{2, 2};
constexpr Bit kClampToOrigin{2, 3};
constexpr Bit kClampForward{2, 4};
constexpr Bit kClampBack{2, 5};
constexpr Bit kCarriageMovingForward{8, 2};
constexpr Bit kCarriageMovingBack{8, 3};
constexpr Bit kClampAtOrigin{16, 7};
constexpr Bit kCarriageHoming{17, 0};
constexpr Bit kClampMovingForward{28, 0};
constexpr Bit kClampMovingBack{28, 1};
constexpr Bit kFaultRecovery{9, 7};

constexpr int kCarriagePosition = 400;  // VD, mm
constexpr int kCarriageSpeed = 408;     // VD, m/min
constexpr int kClampOrigin = 424;       // VD, mm
constexpr int kClampPosition = 460;     // VD, mm
constexpr int kFaultWord = 0;           // VW

constexpr double kMinCarriageSpeed = 5.0;
constexpr double kMaxCarriageSpeed = 80.0;

bool Held(const SimulatedPlc& plc, Bit marker) {
    return plc.Marker(marker.Byte, marker.Bit);
}

void Set(SimulatedPlc& plc, Bit marker, bool value) {
    plc.SetMarker(marker.Byte, marker.Bit, value);
}

// mm travelled in one step at the speed.
double StepLength(double metresPerMinute) {
    // For example, 20 m/min over a 50 ms step gives 20 * 1000 * 50 / 60000 = 16.67 mm.
    return metresPerMinute * 1000.0 * kSawStepMs / 60000.0;
}

double CarriageStep(const SimulatedPlc& plc) {
    double speed = plc.Real(kCarriageSpeed);
    // A NaN or infinite speed falls back to the minimum. Any speed is then clamped to 5..80 m/min,
    // which is about 4.17 to 66.67 mm per step.
    if (!std::isfinite(speed)) {
        speed = kMinCarriageSpeed;
    }
    return StepLength(std::clamp(speed, kMinCarriageSpeed, kMaxCarriageSpeed));
}

// From the position toward the target by at most the step.
double Toward(double position, double target, double step) {
    // The step never overshoots: going from 10 toward 0 with a 16.67 mm step gives max(-6.67, 0) =
    // 0.
    return position < target ? std::min(position + step, target)
                             : std::max(position - step, target);
}

void FollowOutputs(SimulatedPlc& plc) {
    for (const OutputPair& pair : kOutputPairs) {
        const std::uint8_t old = plc.OutputByte(pair.Output.Byte);
        // Only the output's own bit changes. For example, output {8, 3} uses mask 0x08 and leaves
        // the byte's other seven bits as they were.
        const auto mask = static_cast<std::uint8_t>(1u << pair.Output.Bit);
        plc.SetOutputByte(pair.Output.Byte, static_cast<std::uint8_t>(
                                                Held(plc, pair.Marker) ? old | mask : old & ~mask));
    }
}

void MoveCarriage(SimulatedPlc& plc) {
    const bool forward = Held(plc, kCarriageForward);
    // Forward wins when both direction markers are held, so at most one moving flag is set.
    const bool back = Held(plc, kCarriageBack) && !forward;
    const double step = CarriageStep(plc);
    double position = plc.Real(kCarriagePosition);
    bool homing = false;
    if (forward) {
        position += step;
    } else if (back) {
        position -= step;
    } else if (Held(plc, kCarriageHome) && position != 0.0) {
        position = Toward(position, 0.0, step);
        homing = position != 0.0;
    }
    // Forward and back moves have no end limits, so the position can go below zero.
    plc.SetReal(kCarriagePosition, static_cast<float>(position));
    Set(plc, kCarriageMovingForward, forward);
    Set(plc, kCarriageMovingBack, back);
    Set(plc, kCarriageHoming, homing);
}

void MoveClamp(SimulatedPlc& plc) {
    const bool forward = Held(plc, kClampForward);
    const bool back = Held(plc, kClampBack) && !forward;
    // The clamp ignores VD408 and moves at its own 20 m/min, which is 16.67 mm per step.
    const double step = StepLength(kClampSpeedMetresPerMinute);
    double position = plc.Real(kClampPosition);
    if (forward) {
        position += step;
    } else if (back) {
        position -= step;
    } else if (Held(plc, kClampToOrigin)) {
        position = Toward(position, plc.Real(kClampOrigin), step);
    }
    // The at-origin marker is written only while some clamp marker is held, and otherwise it keeps
    // its last value. A forward or back move clears it.
    if (forward || back || Held(plc, kClampToOrigin)) {
        Set(plc, kClampAtOrigin, position == plc.Real(kClampOrigin) && !forward && !back);
    }
    plc.SetReal(kClampPosition, static_cast<float>(position));
    Set(plc, kClampMovingForward, forward);
    Set(plc, kClampMovingBack, back);
}

}  // namespace

void RunSawStep(SimulatedPlc& plc) {
    FollowOutputs(plc);
    MoveCarriage(plc);
    MoveClamp(plc);
    // The fault word is zeroed on every step the marker is held, not only when it first comes on.
    if (Held(plc, kFaultRecovery)) {
        plc.SetWord(kFaultWord, 0);
    }
}

}  // namespace opc
