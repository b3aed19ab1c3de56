/*
 * Holds the fixed scene settings of the two screens and sets the axes' start positions.
 * ConstantsFor returns the automatic cutting set for SceneScreen::AutomaticCutting and the
 * simulation set for any other value. Both Init functions write the nine start positions of
 * AxisSlots and then copy them into Target and Current, so all three agree until the axes are next
 * updated. The simulation's lift stack start depends on whether a pattern is loaded and on its
 * sheet width.
 */
#include "kerfpilot/cutting/sceneconstants.h"

namespace {

// The front edge of the lift-table plate, where the lift stack of a loaded pattern begins.
constexpr double kLiftTableEdge = 3.6175;
// The lift stack's y when no pattern is loaded.
constexpr double kEmptyLiftStackY = 5.25;

const SceneConstants kAutomaticCutting{
    .ViewX = 182,
    .ViewY = 66,
    .ViewWidth = 485,
    .ViewHeight = 314,
    .Camera = {-4.5, -0.8f, -12.5},
    .Light1 = 0.5f,
    .StartZoom = 0.98f,
    .DrawsTargetPositions = true,
    .LiftStackAtStart = false,
    .StackZ0 = 0.00001,
    .StackZ1 = 0.0,
    .DrawsTableStack = false,
    .CentresStripBeforeLoad = false,
    .DiagramNeedsReadyJob = true,
    .CurrentBoardGreenWhenEmpty = false,
    .SheetSizeText = {{1.0f, 1.0f, 1.0f}, 0.19f, 0.22f},
    .StripSizeText = {{0.0f, 0.9f, 0.0f}, 0.19f, 0.22f},
    .PanelX = 2.15f,
    .ShowsLoadIcon = true,
};

const SceneConstants kSimulation{
    .ViewX = 158,
    .ViewY = 68,
    .ViewWidth = 509,
    .ViewHeight = 311,
    .Camera = {-4.0, -0.6f, -13.0},
    .Light1 = 1.0f,
    .StartZoom = 1.1f,
    .DrawsTargetPositions = false,
    .LiftStackAtStart = true,
    .StackZ0 = 0.001,
    .StackZ1 = 0.001,
    .DrawsTableStack = true,
    .CentresStripBeforeLoad = true,
    .DiagramNeedsReadyJob = false,
    .CurrentBoardGreenWhenEmpty = true,
    .SheetSizeText = {{0.0f, 0.6f, 0.0f}, 0.09f, 0.12f},
    .StripSizeText = {{0.0f, 1.0f, 0.3f}, 0.09f, 0.12f},
    .PanelX = 2.3f,
    .ShowsLoadIcon = false,
};

void CopyStartPositions(AxisSlots& axes) {
    // Targets and current positions both start equal to the starts.
    axes.Target = axes.Start;
    axes.Current = axes.Start;
}

}  // namespace

const SceneConstants& ConstantsFor(SceneScreen screen) {
    return screen == SceneScreen::AutomaticCutting ? kAutomaticCutting : kSimulation;
}

void InitScenePositions(AxisSlots& axes) {
    // Nine positions in the order of the axis slots.
    axes.Start = {6.2, 6.2, 6.2, 0.97, 0.97, 3.57, -0.772, -0.6, -0.3};
    CopyStartPositions(axes);
}

void InitSimulationPositions(AxisSlots& axes, bool patternLoaded, double boardWidth) {
    // The width is in mm and turned into scene metres: a 1220 mm sheet gives 1.22 + 3.6175 =
    // 4.8375.
    const double liftStackY = patternLoaded ? boardWidth / 1000 + kLiftTableEdge : kEmptyLiftStackY;
    // The second and third entries both take the lift stack's y.
    axes.Start = {6.2, liftStackY, liftStackY, 0.97, 1.8, 0.0, -0.772, -0.6, -0.3};
    CopyStartPositions(axes);
}
