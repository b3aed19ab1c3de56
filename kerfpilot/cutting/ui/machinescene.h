#pragma once
// The 3-D view of the panel saw on the automatic cutting and simulation screens: the machine at
// its axis positions, the board stacks and the strip being cut, and two panels fixed to the
// camera that show the sheet's pattern and the current strip. It stands in the place of the
// screen's view control and reads the screen's state through a SceneSource.

#include <wx/glcanvas.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kerfpilot/cutting/scenecamera.h"
#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/ui/scenedrawing.h"

class GlOutlineFont;
class SceneSource;

// Whether the display offers a pixel format, the face of the scene's texts and whether the
// panels are kept as pictures; tests stand in for a display that offers none or a font that
// cannot be made, and compare the kept pictures with the panels drawn directly.
struct MachineSceneOptions {
    std::function<bool(const wxGLAttributes&)> Supported = [](const wxGLAttributes& format) {
        return wxGLCanvas::IsDisplaySupported(format);
    };
    std::string FontFace = "Times New Roman";
    bool KeepPanelPictures = true;
};

// The pixel format of the scene's view: 32 depth bits where the display offers them, else 24;
// none when it offers neither.
std::optional<wxGLAttributes> ChooseSceneFormat(
    const std::function<bool(const wxGLAttributes&)>& supported);
// The view's place on its screen.
wxRect SceneViewRect(SceneScreen kind);

class MachineScene : public wxGLCanvas {
public:
    static constexpr int kControlId = 1083;
    static constexpr int kListSlots = SceneDrawing::kListSlots;

    using Options = MachineSceneOptions;

    // A child of the screen at the screen's view control; the source must outlive the scene.
    MachineScene(wxWindow* screen, SceneScreen kind, const SceneSource& source,
                 Options options = {});
    ~MachineScene() override;

    // Once the canvas is realised: the context, the fixed viewport and projection, the model
    // lists and the font. Before that the set-up waits for the canvas and returns 0. A failure
    // is said in a message box; the view then stays black. 1 on success.
    int SetupGlContext();
    // Draws one frame and shows it, when set up, shown and not already drawing.
    void RenderScene();
    void ReleaseGlContext();

    // The screen's mouse handlers: a drag with the left button anywhere on the screen turns the
    // machine. The canvas passes its own left button and moves on to the screen.
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    // The wheel rule, for a wheel turn at the point (screen coordinates) on a screen with a
    // document: true when the scene took it, also at a zoom limit; false when it passes on.
    bool ZoomByWheel(int delta, const wxPoint& screenPoint);

    bool GlReady() const { return glReady_; }
    bool Shown() const { return shown_; }
    const SceneCamera& Camera() const { return camera_; }
    const GlOutlineFont* Font() const { return drawing_.Font(); }
    const std::array<int, kListSlots>& Slots() const { return drawing_.Slots(); }
    const PanelPictures& Panels() const { return drawing_.Panels(); }
    // The fixed viewport, as the projection maps the scene into it.
    wxSize ViewportSize() const { return {drawing_.ViewportWidth(), drawing_.ViewportHeight()}; }

private:
    MachineScene(wxWindow* screen, SceneScreen kind, const SceneSource& source,
                 const Options& options, const std::optional<wxGLAttributes>& format);

    void FailSetup(const char* message);
    void ApplyShownState();
    void ForwardToScreen(wxMouseEvent& event);
    void OnScreenShow(wxShowEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnRealised(wxWindowCreateEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxWindow* screen_;
    SceneScreen kind_;
    const SceneConstants& constants_;
    const SceneSource& source_;
    Options options_;
    bool formatChosen_ = false;
    std::unique_ptr<wxGLContext> context_;
    bool glReady_ = false;
    bool shown_ = false;
    bool setupWaiting_ = false;
    SceneCamera camera_;
    SceneDrawing drawing_;
};
