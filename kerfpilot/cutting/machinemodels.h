#pragma once
// The machine's parts in the 3-D scene, each a mesh of triangles built from a few boxes. The
// parts keep the machine's real placement: x along the saw line, y along the feed, z up, metres.

#include <array>
#include <vector>

#include "kerfpilot/cutting/scenemath.h"

// The display-list slots of the scene, in the order the models are built.
enum MachineModelSlot {
    kBodyModel = 0,       // drawn fixed
    kFrontUnitModel = 1,  // not drawn
    kCrossBeamModel = 2,  // not drawn
    kGripperModel = 3,    // moved along y by the gripper axis
    kLiftTableModel = 4,  // not drawn; lies under the lift stack
    kSawUnitModel = 5,    // moved along x by the saw carriage and along z by the blade
};

constexpr int kMachineModelCount = 6;

// How the triangles run as seen from outside. The scene draws every model with clockwise front
// faces, so a counter-clockwise model shows its far side.
enum class Winding { Clockwise, CounterClockwise };

struct MeshBox {
    Vec3 Min;
    Vec3 Max;
};

struct MachineModel {
    Winding Wound;
    std::vector<MeshBox> Boxes;
};

// Every corner carries its own normal, emitted before the corner.
struct MeshTriangle {
    std::array<Vec3, 3> Corners;
    std::array<Vec3, 3> Normals;
};

const std::array<MachineModel, kMachineModelCount>& MachineModels();
std::vector<MeshTriangle> ModelTriangles(const MachineModel& model);
