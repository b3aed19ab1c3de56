#pragma once
// The picture of a pattern on the canvas as a list of primitives in the canvas box units: the
// sheet, every board with its cut lines and trims (each cut as the two edges of the saw kerf),
// the stippled preview cut, the size and distance texts, the marks of the current and picked
// boards and the crosshair. The canvas replays the list with GL; tests read it directly.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kerfpilot/editor/canvasview.h"

class PatternModel;

struct Rgb {
    float R = 0.0f, G = 0.0f, B = 0.0f;
    bool operator==(const Rgb&) const = default;
};

struct DrawQuad {
    std::array<CanvasPoint, 4> Corners;
    Rgb Colour;
    bool Filled = false;  // else its outline
};

struct DrawLine {
    CanvasPoint From, To;
    Rgb Colour;
    std::uint16_t Stipple = 0;  // 0: solid
};

struct DrawText {
    std::string Text;   // UTF-8
    bool Wide = false;  // drawn as UTF-16 (board codes), else as 8-bit bytes (numbers)
    CanvasPoint At;
    bool Rotated = false;  // a width-direction value, turned by 90 degrees
    Rgb Colour;
};

using DrawItem = std::variant<DrawQuad, DrawLine, DrawText>;

struct PatternPicture {
    double Zoom = 1.0;            // every item is drawn scaled by it about the centre
    std::vector<DrawItem> Items;  // in drawing order; empty: a black canvas
    // Drawn last; apart, so that a mouse move need not draw the pattern again.
    std::vector<DrawLine> Crosshair;
};

// The mouse tool's picks that the drawing marks.
struct ToolMarks {
    int ActiveTool = 0;  // id of the armed tool button, 0 for none
    int PickedBoard = 0;
    int MergeFirst = -1;
    int PickedLine = -1;
    int PickedLineBoard = -1;

    bool operator==(const ToolMarks&) const = default;
};

namespace canvas_tool {
inline constexpr int kSelectBoard = 1055;
inline constexpr int kMergeBoards = 1056;
inline constexpr int kDeleteLine = 1058;
inline constexpr int kNameBoard = 1064;
}  // namespace canvas_tool

struct PatternDrawing {
    const PatternModel* Pattern = nullptr;  // none: a black canvas
    SheetFit Fit;
    const CanvasView* View = nullptr;
    ToolMarks Marks;
    bool WithTexts = true;  // the screen has an outline font
    // The manual-layout screen writes the sheet's width-cut distances at the sheet's left edge.
    bool WidthTextsAtSheetEdge = false;
};

namespace canvas_colour {
inline constexpr Rgb kSheet{0.78f, 0.65f, 0.5f};
inline constexpr Rgb kCut{0.0f, 0.0f, 0.5f};
inline constexpr Rgb kPickedCut{0.5f, 1.0f, 0.5f};
inline constexpr Rgb kSheetTrimSecond{0.5f, 0.3f, 0.8f};
inline constexpr Rgb kSheetTrimPreview{0.5f, 0.0f, 0.0f};
inline constexpr Rgb kBlack{0.0f, 0.0f, 0.0f};
inline constexpr Rgb kBlue{0.0f, 0.0f, 1.0f};
inline constexpr Rgb kYellow{1.0f, 1.0f, 0.0f};
inline constexpr Rgb kRed{1.0f, 0.0f, 0.0f};
inline constexpr Rgb kGreen{0.0f, 1.0f, 0.0f};
}  // namespace canvas_colour

inline constexpr std::uint16_t kPreviewStipple = 0x00FF;
inline constexpr std::uint16_t kCrosshairStipple = 0x1C47;

PatternPicture DrawPattern(const PatternDrawing& drawing);
// The two stippled lines through the mouse, in the zoomed drawing's units.
std::vector<DrawLine> CrosshairLines(const CanvasView& view);
