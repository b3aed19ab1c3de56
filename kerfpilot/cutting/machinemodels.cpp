/*
 * Builds the machine's display models from axis-aligned boxes, each given by its minimum and
 * maximum corners, with each model carrying its own winding. MachineModels makes the table once,
 * in a fixed order. ModelTriangles splits every box face into two flat-shaded triangles.
 */
#include "kerfpilot/cutting/machinemodels.h"

#include <utility>

namespace {

// The frame, tables and housings; open above the lift so that the lift stack shows.
MachineModel Body() {
    // No box covers the top of the lift area between y 3.55 and 5.35. Only the two side frames and
    // the pit floor stand there, and the floor's top is at -0.9.
    return {Winding::Clockwise,
            {
                {{-0.1, 0.05, -0.95}, {3.4, 3.55, 0.0}},      // rear table
                {{-0.1, -2.85, -0.95}, {3.4, -0.05, -0.02}},  // front table
                {{-1.2, -0.05, -0.95}, {4.4, 0.05, -0.15}},   // saw bed under the saw line
                {{-1.63, -0.6, -0.95}, {-1.2, 0.6, 0.76}},    // saw housing
                {{4.4, -0.8, -0.95}, {5.63, 1.2, 0.76}},      // control cabinet
                {{-0.3, 0.05, -0.95}, {-0.1, 3.55, 0.05}},    // gripper rails
                {{3.9, 0.05, -0.95}, {4.1, 3.55, 0.05}},
                {{-0.5, 3.55, -0.95}, {-0.3, 5.35, 0.0}},  // lift frame
                {{3.6, 3.55, -0.95}, {3.8, 5.35, 0.0}},
                {{-0.3, 3.55, -0.95}, {3.6, 5.35, -0.9}},  // lift pit floor
            }};
}

MachineModel FrontUnit() {
    return {Winding::Clockwise,
            {
                {{0.0, -2.582, -0.896}, {0.695, -0.4015, -0.1}},
                {{0.0, -2.582, -0.1}, {0.695, -0.4015, 0.0}},
            }};
}

MachineModel CrossBeam() {
    return {Winding::CounterClockwise,
            {
                {{0.0, -0.2, 0.3}, {3.31, 0.105, 0.57}},
                {{0.0, -0.583, 0.0}, {0.15, 0.105, 0.3}},
                {{3.16, -0.583, 0.0}, {3.31, 0.105, 0.3}},
            }};
}

// A beam across the machine with clamp fingers reaching forward over the table.
MachineModel Gripper() {
    MachineModel model{Winding::Clockwise,
                       {
                           {{-0.05, 0.85, 0.12}, {4.04, 1.07, 0.39}},
                           {{-0.05, 0.7, -0.01}, {0.1, 1.07, 0.39}},
                           {{3.89, 0.7, -0.01}, {4.04, 1.07, 0.39}},
                       }};
    // Four fingers, each 0.08 wide, run from the beam's front edge at y 0.85 out to y -0.03. Their
    // tops at 0.06 lie below the beam's underside at 0.12.
    for (double x : {0.35, 1.2, 2.1, 2.95}) {
        model.Boxes.push_back({{x, -0.03, -0.01}, {x + 0.08, 0.85, 0.06}});
    }
    return model;
}

MachineModel LiftTable() {
    return {Winding::Clockwise,
            {
                {{0.0, 3.6175, -0.04}, {3.2, 5.8175, 0.0}},
                {{0.6, 4.2, -0.124}, {2.6, 5.2, -0.04}},
            }};
}

// The motor housing with the blade standing up out of it.
MachineModel SawUnit() {
    return {Winding::CounterClockwise,
            {
                {{-0.26, -0.075, -0.15}, {0.26, 0.075, 0.08}},
                {{-0.15, -0.0022, 0.08}, {0.15, 0.0022, 0.372}},
            }};
}

}  // namespace

const std::array<MachineModel, kMachineModelCount>& MachineModels() {
    // Built on the first call and kept. The order here is the index order callers get.
    static const std::array<MachineModel, kMachineModelCount> models{
        Body(), FrontUnit(), CrossBeam(), Gripper(), LiftTable(), SawUnit()};
    return models;
}

std::vector<MeshTriangle> ModelTriangles(const MachineModel& model) {
    std::vector<MeshTriangle> triangles;
    // Room for two triangles on each of six faces per box.
    triangles.reserve(model.Boxes.size() * 12);
    for (const MeshBox& box : model.Boxes) {
        for (const BoxFace& face : BoxFaces(box.Min, box.Max)) {
            const auto& c = face.Corners;
            // Corners 0-1-2 and 0-2-3 split the quad along its 0-2 diagonal, keeping the face's
            // own corner order.
            for (std::array<Vec3, 3> corners :
                 {std::array{c[0], c[1], c[2]}, std::array{c[0], c[2], c[3]}}) {
                // For clockwise models, triangle (0,1,2) becomes (0,2,1), reversing its order.
                // Counter-clockwise models keep the order BoxFaces gives.
                if (model.Wound == Winding::Clockwise) {
                    std::swap(corners[1], corners[2]);
                }
                // Every vertex takes the face normal, so each face shades flat and box edges stay
                // sharp.
                triangles.push_back({corners, {face.Normal, face.Normal, face.Normal}});
            }
        }
    }
    return triangles;
}
