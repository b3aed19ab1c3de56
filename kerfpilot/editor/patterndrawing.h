#pragma once
// The picture of a pattern on the canvas as a list of primitives in the canvas box units: the
// sheet, every board with its cut lines and trims (each cut as the two edges of the saw kerf),
// the size and distance texts; apart from them, what the mouse tools change: the stippled
// preview cut, the marks of the current and picked boards, and the crosshair. The canvas replays
// the lists with GL; tests read them directly.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
    bool operator==(const DrawQuad&) const = default;
};

struct DrawLine {
    CanvasPoint From, To;
    Rgb Colour;
    std::uint16_t Stipple = 0;  // 0: solid
    bool operator==(const DrawLine&) const = default;
};

// Every text is written in the outline font (an em square of 1.2 units) scaled by kTextScaleX
// along x and kTextScaleY along y of the canvas box; a rotated text is turned before it is
// scaled, so it runs up the canvas kTextScaleY to the em and stands kTextScaleX high.
inline constexpr double kFontScale = 1.2;
inline constexpr double kTextScaleX = 0.05;
inline constexpr double kTextScaleY = 0.06;

struct DrawText {
    std::string Text;      // UTF-8
    bool Wide = false;     // every character (board codes), else each byte as a character (numbers)
    CanvasPoint At;        // the start of its baseline
    bool Rotated = false;  // a width-direction value, turned by 90 degrees
    Rgb Colour;
    double Scale = 1.0;  // below 1 for a board code made smaller to fit its board
    bool operator==(const DrawText&) const = default;
};

using DrawItem = std::variant<DrawQuad, DrawLine, DrawText>;

struct PatternPicture {
    double Zoom = 1.0;            // every item is drawn scaled by it about the centre
    std::vector<DrawItem> Items;  // in drawing order; empty: a black canvas
    // The tools' marks, the picked cut line and the preview cut, drawn over the items; apart,
    // so that a tool's move need not draw the pattern again.
    std::vector<DrawItem> Marks;
    std::vector<DrawLine> Crosshair;  // drawn last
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
    // The advance of a UTF-8 text in ems of that font, to centre the board codes and fit them
    // into their boards; none: every character counts the average width of a digit.
    std::function<double(std::string_view)> TextAdvance;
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
