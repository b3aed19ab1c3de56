// The machine scene's rules that need no window: materials, camera, start positions and the
// machine models.

#include <gtest/gtest.h>

#include "kerfpilot/cutting/machinemodels.h"
#include "kerfpilot/cutting/scenecamera.h"
#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/scenematerials.h"

namespace {

using Rgba = std::array<float, 4>;

// Checks that the table has 25 entries and spot-checks a few of them. The stored colour arrays are
// compared exactly, while Shininess() is compared with EXPECT_FLOAT_EQ except for entry 0, whose
// result must be exactly 0. The alpha is 0.75 in some entries and 1 in others.
TEST(SceneMaterials, TheEntriesTheSceneUses) {
    const auto& table = MaterialTable();
    ASSERT_EQ(table.size(), 25u);
    EXPECT_EQ(table[0].Ambient, (Rgba{0.2f, 0.2f, 0.2f, 0.75f}));
    EXPECT_EQ(table[0].Diffuse, (Rgba{0.8f, 0.8f, 0.8f, 0.75f}));
    EXPECT_EQ(table[0].Specular, (Rgba{0, 0, 0, 0.75f}));
    EXPECT_EQ(table[0].Shininess(), 0.0f);
    EXPECT_EQ(table[1].Diffuse, (Rgba{0.07568f, 0.61424f, 0.07568f, 0.75f}));
    EXPECT_EQ(table[1].Specular, (Rgba{0.633f, 0.727811f, 0.663f, 0.75f}));
    EXPECT_FLOAT_EQ(table[1].Shininess(), 76.8f);
    EXPECT_EQ(table[5].Ambient, (Rgba{0.1745f, 0.01175f, 0.01175f, 0.75f}));
    EXPECT_EQ(table[5].Diffuse, (Rgba{0.61424f, 0.04136f, 0.04136f, 1}));
    EXPECT_EQ(table[14].Diffuse, (Rgba{0, 0.5098039f, 0.5098039f, 1}));
    EXPECT_EQ(table[14].Specular, (Rgba{0.50196075f, 0.50196075f, 0.50196075f, 1}));
    EXPECT_FLOAT_EQ(table[14].Shininess(), 32.0f);
    EXPECT_FLOAT_EQ(table[24].Shininess(), 10.0f);
}

// Transforming the origin by each screen's start model-view gives the eye-space point listed. The
// 1e-6 tolerance absorbs rounding in the matrix product.
TEST(SceneCamera, TheMachineOriginSeenFromTheEyeAtTheStartZoom) {
    const struct {
        SceneScreen screen;
        Vec3 origin;
    } cases[] = {{SceneScreen::Simulation, {-4.0, -0.6, -11.9}},
                 {SceneScreen::AutomaticCutting, {-4.5, -0.8, -11.52}}};
    for (const auto& c : cases) {
        const Vec3 eye = SceneCamera(ConstantsFor(c.screen)).ModelView().Transform({});
        EXPECT_NEAR(eye.X, c.origin.X, 1e-6);
        EXPECT_NEAR(eye.Y, c.origin.Y, 1e-6);
        EXPECT_NEAR(eye.Z, c.origin.Z, 1e-6);
    }
}

// The view spans 100..300 by 50..150. A point at x 300 is passed on, while {100,50} and {299,149}
// are handled, so the left and top edges count as inside and the right and bottom edges do not. A
// passed-on wheel leaves the start zoom of 1.1.
TEST(SceneCamera, TheWheelStepsOnlyInsideTheViewAndWithinItsLimits) {
    SceneCamera camera(ConstantsFor(SceneScreen::Simulation));
    const ScreenRect view{100, 50, 300, 150};
    EXPECT_EQ(camera.Wheel(120, {300, 100}, view), WheelResult::PassedOn);
    EXPECT_EQ(camera.Zoom(), 1.1f);

    // One step moves the zoom by 0.05: 2.49 becomes 2.54, and the next step up is refused with the
    // zoom unchanged.
    camera.SetZoom(2.49);
    EXPECT_EQ(camera.Wheel(120, {100, 50}, view), WheelResult::Zoomed);
    EXPECT_NEAR(camera.Zoom(), 2.54, 1e-12);
    EXPECT_EQ(camera.Wheel(120, {299, 149}, view), WheelResult::AtLimit);
    EXPECT_NEAR(camera.Zoom(), 2.54, 1e-12);

    // A delta of 0 steps outwards, taking -2.74 to -2.79. A -120 step from there is refused at the
    // lower limit.
    camera.SetZoom(-2.74);
    EXPECT_EQ(camera.Wheel(0, {200, 100}, view), WheelResult::Zoomed);
    EXPECT_NEAR(camera.Zoom(), -2.79, 1e-12);
    EXPECT_EQ(camera.Wheel(-120, {200, 100}, view), WheelResult::AtLimit);
}

// The press at {10,20} and the drag to {46,38} move 36 by 18 pixels. That gives yaw 10 and pitch
// 5, which is 3.6 pixels a degree on both axes. Any other button or modifier, or a drag that is
// not captured, returns false and leaves both angles at 0.
TEST(SceneCamera, OnlyACapturedLeftButtonDragTurnsTheMachine) {
    const struct {
        unsigned keys;
        bool captured;
        bool turns;
    } cases[] = {
        {kMouseLeft, true, true},
        {kMouseLeft, false, false},
        {kMouseRight, true, false},
        {kMouseLeft | kMouseRight, true, false},
        {kMouseLeft | kMouseShift, true, false},
        {kMouseLeft | kMouseControl, true, false},
        {kMouseLeft | kMouseMiddle, true, false},
    };
    for (const auto& c : cases) {
        SceneCamera camera(ConstantsFor(SceneScreen::Simulation));
        camera.PressLeft({10, 20});
        EXPECT_EQ(camera.Drag({46, 38}, c.keys, c.captured), c.turns) << c.keys;
        EXPECT_DOUBLE_EQ(camera.Yaw(), c.turns ? 10.0 : 0.0);
        EXPECT_DOUBLE_EQ(camera.Pitch(), c.turns ? 5.0 : 0.0);
    }
}

// After the release the last point reads {0,0}, not the drag's end. The second drag also moves 36
// pixels, from its own press point, so yaw accumulates to 20 while pitch stays at 0.
TEST(SceneCamera, ANewDragStartsFromItsOwnButtonDownPoint) {
    SceneCamera camera(ConstantsFor(SceneScreen::AutomaticCutting));
    camera.PressLeft({0, 0});
    camera.Drag({36, 0}, kMouseLeft, true);
    camera.ReleaseLeft();
    EXPECT_EQ(camera.LastPoint(), (ScreenPoint{0, 0}));
    camera.PressLeft({500, 300});
    camera.Drag({536, 300}, kMouseLeft, true);
    EXPECT_DOUBLE_EQ(camera.Yaw(), 20.0);
    EXPECT_DOUBLE_EQ(camera.Pitch(), 0.0);
}

// A height of 0 is treated as 1. The aspect is then the width, and the projection equals the one
// for a height of 1.
TEST(SceneCamera, AViewWithoutHeightIsTakenAsOneHigh) {
    EXPECT_EQ(ViewAspect(509, 0), 509.0);
    const Mat4 flat = SceneProjection(509, 0);
    const Mat4 oneHigh = SceneProjection(509, 1);
    EXPECT_EQ(flat.M, oneHigh.M);
}

// After init, the Start, Target and Current slots all hold the same nine values.
TEST(ScenePositions, StartPositionsOfBothScreens) {
    AxisSlots f3;
    InitScenePositions(f3);
    const std::array<double, 9> f3Start{6.2, 6.2, 6.2, 0.97, 0.97, 3.57, -0.772, -0.6, -0.3};
    EXPECT_EQ(f3.Start, f3Start);
    EXPECT_EQ(f3.Target, f3Start);
    EXPECT_EQ(f3.Current, f3Start);

    const struct {
        bool loaded;
        double liftStackY;
    } cases[] = {{true, 1220.0 / 1000 + 3.6175}, {false, 5.25}};
    // The loaded Y values are the 1220 argument divided by 1000 plus 3.6175, and unloaded uses
    // 5.25. The 2.0 preset in the Gripper slot must be overwritten by the init.
    for (const auto& c : cases) {
        AxisSlots f4;
        f4.Current[Gripper] = 2.0;
        InitSimulationPositions(f4, c.loaded, 1220.0);
        const std::array<double, 9> f4Start{6.2, c.liftStackY, c.liftStackY, 0.97, 1.8,
                                            0.0, -0.772,       -0.6,         -0.3};
        EXPECT_EQ(f4.Start, f4Start);
        EXPECT_EQ(f4.Target, f4Start);
        EXPECT_EQ(f4.Current, f4Start);
    }
}

// Starting at ±1e9 lets the first corner replace both bounds.
struct Extents {
    Vec3 Min{1e9, 1e9, 1e9};
    Vec3 Max{-1e9, -1e9, -1e9};
};

// Takes the per-axis minimum and maximum over every corner of every triangle.
Extents ExtentsOf(const std::vector<MeshTriangle>& triangles) {
    Extents e;
    for (const MeshTriangle& t : triangles) {
        for (const Vec3& v : t.Corners) {
            e.Min = {std::min(e.Min.X, v.X), std::min(e.Min.Y, v.Y), std::min(e.Min.Z, v.Z)};
            e.Max = {std::max(e.Max.X, v.X), std::max(e.Max.Y, v.Y), std::max(e.Max.Z, v.Z)};
        }
    }
    return e;
}

// The comparisons are strict, so a point lying on a box's face counts as outside every box.
bool Inside(const MachineModel& model, const Vec3& p) {
    for (const MeshBox& b : model.Boxes) {
        if (p.X > b.Min.X && p.X < b.Max.X && p.Y > b.Min.Y && p.Y < b.Max.Y && p.Z > b.Min.Z &&
            p.Z < b.Max.Z) {
            return true;
        }
    }
    return false;
}

TEST(MachineModels, ExtentsAndWindingOfEveryModel) {
    const struct {
        MachineModelSlot slot;
        Vec3 min, max;
        Winding wound;
    } cases[] = {
        {kBodyModel, {-1.63, -2.85, -0.95}, {5.63, 5.35, 0.76}, Winding::Clockwise},
        {kFrontUnitModel, {0, -2.582, -0.896}, {0.695, -0.4015, 0}, Winding::Clockwise},
        {kCrossBeamModel, {0, -0.583, 0}, {3.31, 0.105, 0.57}, Winding::CounterClockwise},
        {kGripperModel, {-0.05, -0.03, -0.01}, {4.04, 1.07, 0.39}, Winding::Clockwise},
        {kLiftTableModel, {0, 3.6175, -0.124}, {3.2, 5.8175, 0}, Winding::Clockwise},
        {kSawUnitModel, {-0.26, -0.075, -0.15}, {0.26, 0.075, 0.372}, Winding::CounterClockwise},
    };
    for (const auto& c : cases) {
        const MachineModel& model = MachineModels()[c.slot];
        const std::vector<MeshTriangle> triangles = ModelTriangles(model);
        ASSERT_FALSE(triangles.empty());
        const Extents e = ExtentsOf(triangles);
        EXPECT_EQ(e.Min, c.min) << c.slot;
        EXPECT_EQ(e.Max, c.max) << c.slot;
        EXPECT_EQ(model.Wound, c.wound) << c.slot;
        // Gives +1 for counter-clockwise models and -1 for clockwise ones.
        const double turn = c.wound == Winding::CounterClockwise ? 1.0 : -1.0;
        for (const MeshTriangle& t : triangles) {
            const Vec3& n = t.Normals[0];
            const Vec3 centre = (t.Corners[0] + t.Corners[1] + t.Corners[2]) * (1.0 / 3);
            // Solid behind the face, and the corners running as stated seen from outside.
            ASSERT_TRUE(Inside(model, centre - n * 1e-4)) << c.slot;
            // The edge cross product must point along n for counter-clockwise corners and against
            // it for clockwise ones.
            const Vec3 faceNormal = Cross(t.Corners[1] - t.Corners[0], t.Corners[2] - t.Corners[0]);
            ASSERT_GT(turn * Dot(faceNormal, n), 0.0) << c.slot;
            // All three corner normals must equal the first one, so each face is flat-shaded.
            ASSERT_EQ(t.Normals[1], n);
            ASSERT_EQ(t.Normals[2], n);
        }
    }
}

}  // namespace
