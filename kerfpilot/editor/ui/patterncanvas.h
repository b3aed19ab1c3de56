#pragma once
// The pattern canvas of an editor screen (control 1032): one GL context of its own, set up once
// the window is realised, made current whenever its screen is shown and silent while the screen
// is hidden, so that a hidden screen never draws into the shown one's context. It replays the
// picture its screen makes of the open pattern, zooms with the wheel while a pattern is open and
// keeps the mouse for the crosshair.

#include <wx/glcanvas.h>
#include <wx/image.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kerfpilot/editor/canvasview.h"
#include "kerfpilot/editor/patterndrawing.h"

class CanvasPainter;

class CPatternCanvas : public wxGLCanvas {
public:
    static constexpr int kId = 1032;
    static constexpr char kFaceName[] = "Times New Roman";

    // The best of the attributes the display offers (depth 32, else 24); none when it offers
    // neither.
    static std::optional<wxGLAttributes> ChooseAttributes();

    // The picture of the pattern as the screen sees it now.
    using PictureSource = std::function<PatternPicture()>;
    // Whether a pattern is open (the wheel zooms only then).
    using PatternCheck = std::function<bool()>;
    // The screen's mouse tool, told of moves and left presses at a pixel of the canvas; it
    // redraws the canvas itself.
    enum class MouseAction { Move, Press };
    using MouseTool = std::function<void(MouseAction action, double x, double y)>;

    CPatternCanvas(wxWindow* parent, const wxGLAttributes& attributes, const wxPoint& pos,
                   const wxSize& size, PictureSource picture, PatternCheck patternOpen);
    ~CPatternCanvas() override;

    // The context exists and has been made current once; 0 while not or after a failure.
    int GlReady() const { return glReady_; }
    bool CanvasShown() const { return shown_; }
    bool HasFont() const;
    // The advance of a text in ems of the canvas's font (0 before the canvas is set up).
    double TextAdvance(std::string_view utf8);
    CanvasView& View() { return view_; }
    void SetMouseTool(MouseTool tool) { mouseTool_ = std::move(tool); }
    // A click leaves the keyboard with the console, where the tools type their commands.
    bool AcceptsFocus() const override { return false; }
    // The left button went down over the canvas; the mouse is captured until its release.
    bool Pressed() const { return pressed_; }
    const CanvasView& View() const { return view_; }

    // The screen was shown or hidden.
    void OnScreenShown(bool shown);
    // Draws the picture and shows it; nothing until set up, nor while hidden.
    void Redraw();
    // After a mouse move that changed the tools' marks: the pattern kept from the last redraw
    // with the new marks and crosshair (a whole redraw when the pattern's picture changed).
    void RedrawMarks();
    // After a mouse move: the picture kept from the last redraw with the crosshair moved (a whole
    // redraw when none is kept).
    void RedrawCrosshair();
    // Draws as Redraw (or RedrawCrosshair) does and reads it back instead of showing it (an
    // invalid image when it cannot draw).
    wxImage ReadPicture(bool crosshairOnly = false);

private:
    // Once the window is realised: the context current, the projection and the font. A context
    // that cannot be made current is reported once.
    void SetUp();
    void ApplyViewport();
    // The whole picture; the kept pattern with the picture's marks when its items are those
    // kept; the kept pattern with the last marks and the crosshair moved.
    enum class Frame { Whole, Marks, Crosshair };
    // Returns whether it drew (into the back buffer).
    bool DrawFrame(Frame frame);
    void Render(Frame frame);
    void Show(Frame frame);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    bool Inside(wxPoint at) const;

    std::unique_ptr<wxGLContext> context_;
    std::unique_ptr<CanvasPainter> painter_;
    PictureSource picture_;
    PatternCheck patternOpen_;
    MouseTool mouseTool_;
    bool pressed_ = false;
    CanvasView view_;
    std::vector<DrawItem> marks_;  // of the last picture drawn
    int glReady_ = 0;
    bool setUpTried_ = false;
    bool shown_ = true;
};
