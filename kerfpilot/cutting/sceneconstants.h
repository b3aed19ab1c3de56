#pragma once
// What differs between the two screens that show the machine scene: the automatic cutting
// screen (F3) and the simulation screen (F4). Everything else of the scene is shared.

#include "kerfpilot/cutting/cutprogress.h"
#include "kerfpilot/cutting/scenemath.h"

enum class SceneScreen {
    AutomaticCutting,  // F3: shows the PLC's positions
    Simulation,        // F4: shows the simulated run
};

struct SceneRgb {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    bool operator==(const SceneRgb&) const = default;
};

struct SceneTextStyle {
    SceneRgb Colour;
    float ScaleX = 0.0f;
    float ScaleY = 0.0f;
};

struct SceneConstants {
    // The view control 1083 on the screen's form, in dialog units.
    int ViewX, ViewY, ViewWidth, ViewHeight;
    Vec3 Camera;   // translation of the machine's origin before the zoom is added to z
    float Light1;  // grey level of light 1's diffuse and specular colour
    double StartZoom;
    // F3 draws the targets it takes from the PLC, F4 the simulated current positions.
    bool DrawsTargetPositions;
    // F4 keeps the lift stack at its start position.
    bool LiftStackAtStart;
    // Lower and upper z offset of the board stacks and their joints.
    double StackZ0, StackZ1;
    // F4 shows the stack of sheets on the table under the strip being cut.
    bool DrawsTableStack;
    // F4 centres the strip at x 1.65 until the first simulated load starts.
    bool CentresStripBeforeLoad;
    // F3 shows the strip's diagram only while the document's job is built; F4 once its own
    // pattern is loaded.
    bool DiagramNeedsReadyJob;
    // F4 turns the current board green once its workpiece has left the table.
    bool CurrentBoardGreenWhenEmpty;
    SceneTextStyle SheetSizeText;  // upper panel
    SceneTextStyle StripSizeText;  // lower panel's outline
    float PanelX;
    bool ShowsLoadIcon;
};

const SceneConstants& ConstantsFor(SceneScreen screen);

// Puts every axis at the screen's start position and copies the starts into the targets and
// the current positions. F4's lift stack starts right behind the lift-table edge once a pattern
// of that sheet width (mm) is loaded.
void InitScenePositions(AxisSlots& axes);
void InitSimulationPositions(AxisSlots& axes, bool patternLoaded, double boardWidth);
