#pragma once
// What the machine scene draws besides the machine itself, as plain lists of shapes: the board
// stacks and the strip being cut in 3-D, and the two panels fixed to the camera (the sheet with
// its boards, the current strip with its cuts and part codes, the load icon).

#include <string>
#include <vector>

#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/scenemath.h"

class SceneSource;

enum class ShapeKind {
    Quad,         // filled, four corners
    QuadOutline,  // the same polygon drawn as lines
    Lines,        // segments, two points each
    LineLoop,     // a closed ring
    Text,         // Text at the one point, scaled, turned 90 degrees when Turned
};

struct SceneShape {
    ShapeKind Kind = ShapeKind::Lines;
    SceneRgb Colour;
    std::vector<Vec3> Points;
    float LineWidth = 1.0f;
    std::string Text;  // bytes in the system code page, one glyph each
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    bool Turned = false;
    // The panels draw their texts while polygons are drawn as lines: glyph outlines only.
    bool Filled = false;

    bool operator==(const SceneShape&) const = default;
};

using ShapeList = std::vector<SceneShape>;

// The axis positions a frame draws: F3 its targets, F4 its current positions.
const std::array<double, kAxisSlotCount>& DrawnPositions(const SceneConstants& constants,
                                                         const AxisSlots& axes);

// A stack of count sheets (mm) standing at the offset, with lines at the joints.
void DrawBoardStack(ShapeList& shapes, const SceneConstants& constants, const Vec3& offset,
                    int count, double length, double width, double thickness);
// The strip of the current group, count layers thick, with its cut lines.
void DrawWorkpiece(ShapeList& shapes, const SceneConstants& constants, const SceneSource& source,
                   const Vec3& offset, int count);
// The pushed stack, the lift stack and what lies on the table, where the axes put them.
ShapeList SceneBoards(const SceneConstants& constants, const SceneSource& source);

// The panels' contents, in the panel's own frame (half-size about 1).
void DrawBoardOutline(ShapeList& shapes, const SceneConstants& constants,
                      const SceneSource& source);
void DrawGroupDiagram(ShapeList& shapes, const SceneConstants& constants,
                      const SceneSource& source);
void DrawLoadIcon(ShapeList& shapes, const SceneSource& source);

// The contents of the panels as a frame draws them: nothing until a pattern is loaded; the
// load icon only on a screen that shows one.
ShapeList UpperPanelShapes(const SceneConstants& constants, const SceneSource& source);
ShapeList LowerPanelShapes(const SceneConstants& constants, const SceneSource& source);

// The part codes of a group's code text, in the order the diagram lays them out.
std::vector<std::string> GroupCodes(const std::string& codeText, bool firstOutFirstCut);
