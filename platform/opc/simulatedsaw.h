#pragma once
// The saw that the simulated S7-200 drives: one step of its PLC program per update. Outputs
// follow the markers the manual buttons hold, the saw carriage and the clamp move while their
// markers are held, and the fault-recovery marker clears the fault word. Everything lives in the
// PLC's memory, so the saw keeps no state of its own.

namespace opc {

class SimulatedPlc;

// Machine time of one update, the group's update rate.
inline constexpr double kSawStepMs = 50.0;

// The clamp's own travel speed; the carriage takes its speed from VD408.
inline constexpr double kClampSpeedMetresPerMinute = 20.0;

void RunSawStep(SimulatedPlc& plc);

}  // namespace opc
