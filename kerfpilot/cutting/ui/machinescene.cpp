/*
 * Builds a screen's 3-D view canvas and drives its GL life: the constructor picks a pixel format,
 * places the canvas at the screen's view rectangle and binds paint, create and mouse events.
 * Context set-up waits until the canvas is realised, and paint and create events retry it while
 * setupWaiting_ holds. Each frame holds the source's frame lock, if it gives one, while drawing
 * from the SceneSource. A per-kind flag drops frames asked for during another, and left-button and
 * motion events on the canvas are re-sent to the screen, so a drag behaves alike anywhere on it.
 */
#include "kerfpilot/cutting/ui/machinescene.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>

#include <mutex>

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "kerfpilot/cutting/scenesource.h"
#include "platform/win/controltemplate.h"

namespace {

// A frame asked for while one is being drawn is dropped; one flag per kind of screen.
std::array<bool, 2> drawingFrame{};

// At least 8 bits per colour channel with no alpha minimum, double-buffered, with the given depth
// size; EndList closes the list.
wxGLAttributes SceneFormat(int depthBits) {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 0).DoubleBuffer().Depth(depthBits);
    attributes.EndList();
    return attributes;
}

// The middle button and both auxiliary buttons all count as kMouseMiddle.
unsigned KeysOf(const wxMouseEvent& event) {
    unsigned keys = 0;
    const auto hold = [&keys](bool down, unsigned key) {
        if (down) {
            keys |= key;
        }
    };
    hold(event.LeftIsDown(), kMouseLeft);
    hold(event.RightIsDown(), kMouseRight);
    hold(event.MiddleIsDown() || event.Aux1IsDown() || event.Aux2IsDown(), kMouseMiddle);
    hold(event.ShiftDown(), kMouseShift);
    hold(event.ControlDown(), kMouseControl);
    return keys;
}

}  // namespace

std::optional<wxGLAttributes> ChooseSceneFormat(
    const std::function<bool(const wxGLAttributes&)>& supported) {
    // The first depth the test accepts wins: a display offering only 24 bits fails the 32-bit try
    // and gets the 24-bit format.
    for (int depthBits : {32, 24}) {
        const wxGLAttributes format = SceneFormat(depthBits);
        if (supported(format)) {
            return format;
        }
    }
    return std::nullopt;
}

wxRect SceneViewRect(SceneScreen kind) {
    const SceneConstants& c = ConstantsFor(kind);
    return {wxPoint(win::DialogUnitsToPixels(c.ViewX), win::DialogUnitsToPixels(c.ViewY)),
            win::DialogUnitsToPixels(c.ViewWidth, c.ViewHeight)};
}

MachineScene::MachineScene(wxWindow* screen, SceneScreen kind, const SceneSource& source,
                           Options options)
    : MachineScene(screen, kind, source, options, ChooseSceneFormat(options.Supported)) {}

// With no chosen format the canvas is still made, with 24 depth bits, and formatChosen_ stays
// false for SetupGlContext to report. camera_ and drawing_ read constants_, which is declared
// before them and so is already set.
MachineScene::MachineScene(wxWindow* screen, SceneScreen kind, const SceneSource& source,
                           const Options& options, const std::optional<wxGLAttributes>& format)
    : wxGLCanvas(screen, format.value_or(SceneFormat(24)), kControlId,
                 SceneViewRect(kind).GetPosition(), SceneViewRect(kind).GetSize()),
      screen_(screen),
      kind_(kind),
      constants_(ConstantsFor(kind)),
      source_(source),
      options_(options),
      formatChosen_(format.has_value()),
      camera_(constants_),
      drawing_(constants_) {
    // A screen is created shown unless it says otherwise; later changes come as show events.
    shown_ = screen_->IsShown();
    // The canvas's own button and motion events go on to the screen; show and capture-lost events
    // are taken from the screen, which holds the capture.
    Bind(wxEVT_PAINT, &MachineScene::OnPaint, this);
    Bind(wxEVT_CREATE, &MachineScene::OnRealised, this);
    Bind(wxEVT_LEFT_DOWN, &MachineScene::ForwardToScreen, this);
    Bind(wxEVT_LEFT_UP, &MachineScene::ForwardToScreen, this);
    Bind(wxEVT_MOTION, &MachineScene::ForwardToScreen, this);
    screen_->Bind(wxEVT_SHOW, &MachineScene::OnScreenShow, this);
    screen_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MachineScene::OnCaptureLost, this);
}

MachineScene::~MachineScene() {
    // Unbound here so the screen never calls into a destroyed scene.
    screen_->Unbind(wxEVT_SHOW, &MachineScene::OnScreenShow, this);
    screen_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &MachineScene::OnCaptureLost, this);
    ReleaseGlContext();
}

int MachineScene::SetupGlContext() {
    // A failure before the shown check reports in a message box and leaves glReady_ false; a
    // canvas not yet shown only waits, silently, for a retry.
    if (!formatChosen_) {
        FailSetup("ChoosePixelFormat failed");
        return 0;
    }
    if (GetXVisualInfo() == nullptr) {
        FailSetup("SetPixelFormat failed");
        return 0;
    }
    // The context can be made current only on a realised canvas.
    if (!IsShownOnScreen()) {
        setupWaiting_ = true;
        return 0;
    }
    setupWaiting_ = false;
    // The context is made once and kept across retries.
    if (!context_) {
        context_ = std::make_unique<wxGLContext>(this);
    }
    if (!context_->IsOK() || !context_->SetCurrent(*this)) {
        // Dropped on failure so the next set-up makes a fresh one.
        context_.reset();
        FailSetup("SetPixelFormat failed");
        return 0;
    }
    const wxSize size = GetClientSize();
    drawing_.Setup(size.x, size.y, options_.KeepPanelPictures);
    // The font is made once; a later set-up keeps it.
    if (!drawing_.Font()) {
        auto font = std::make_unique<GlOutlineFont>(this, options_.FontFace);
        // Without glyph lists every text is left out.
        if (font->ListBase() != 0) {
            drawing_.SetFont(std::move(font));
        }
    }
    glReady_ = true;
    // Hidden now means OnScreenShow applies the shown state later.
    if (shown_) {
        ApplyShownState();
    }
    return 1;
}

void MachineScene::FailSetup(const char* message) {
    glReady_ = false;
    wxMessageDialog box(screen_, wxString::FromUTF8(message), wxTheApp->GetAppDisplayName(), wxOK);
    box.ShowModal();
}

void MachineScene::ApplyShownState() {
    if (!context_ || !context_->SetCurrent(*this)) {
        return;
    }
    drawing_.ApplyShownState();
}

// glReady_ is tested first, so context_ is non-null when SetCurrent is called.
void MachineScene::RenderScene() {
    bool& drawing = drawingFrame[static_cast<int>(kind_)];
    if (!glReady_ || !shown_ || drawing || !context_->SetCurrent(*this)) {
        return;
    }
    drawing = true;
    std::unique_lock<std::recursive_mutex> frameLock;
    // A source with no lock is drawn unlocked; otherwise the lock is held through the draw and
    // swap.
    if (std::recursive_mutex* lock = source_.FrameLock()) {
        frameLock = std::unique_lock(*lock);
    }
    if (source_.HasDocument()) {
        drawing_.Draw(source_, camera_);
    }
    SwapBuffers();
    drawing = false;
}

void MachineScene::ReleaseGlContext() {
    if (context_) {
        // Made current first so the drawing's GL objects are deleted in their own context.
        context_->SetCurrent(*this);
        drawing_.Release();
    }
    context_.reset();
    glReady_ = false;
}

void MachineScene::OnLButtonDown(wxMouseEvent& event) {
    camera_.PressLeft({event.GetX(), event.GetY()});
    // The screen takes the capture so a drag goes on past the canvas edge.
    if (!screen_->HasCapture()) {
        screen_->CaptureMouse();
    }
    event.Skip();
}

void MachineScene::OnLButtonUp(wxMouseEvent& event) {
    camera_.ReleaseLeft();
    if (screen_->HasCapture()) {
        screen_->ReleaseMouse();
    }
    event.Skip();
}

void MachineScene::OnMouseMove(wxMouseEvent& event) {
    // A frame is drawn only when Drag reports a change.
    if (camera_.Drag({event.GetX(), event.GetY()}, KeysOf(event), screen_->HasCapture())) {
        RenderScene();
    }
    event.Skip();
}

bool MachineScene::ZoomByWheel(int delta, const wxPoint& screenPoint) {
    if (!source_.HasDocument()) {
        return false;
    }
    // Taken now: the frame may have moved since the set-up.
    const wxRect r = GetScreenRect();
    // The right and bottom are made exclusive: a rect at left 100, width 400 gives right 499,
    // passed as 500.
    const WheelResult result =
        camera_.Wheel(delta, {screenPoint.x, screenPoint.y},
                      {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1});
    if (result == WheelResult::Zoomed) {
        RenderScene();
    }
    // Both a zoom and a hit zoom limit return true; only PassedOn returns false.
    return result != WheelResult::PassedOn;
}

void MachineScene::ForwardToScreen(wxMouseEvent& event) {
    wxMouseEvent onScreen(event);
    // Shifted into screen coordinates: a click at (5,5) on a canvas at (20,30) arrives at (25,35).
    onScreen.SetPosition(event.GetPosition() + GetPosition());
    onScreen.SetEventObject(screen_);
    onScreen.SetId(screen_->GetId());
    screen_->GetEventHandler()->ProcessEvent(onScreen);
}

void MachineScene::OnScreenShow(wxShowEvent& event) {
    event.Skip();
    shown_ = event.IsShown();
    if (shown_) {
        ApplyShownState();
    }
}

// The paint DC is made even when nothing is drawn, as wx paint handlers require.
void MachineScene::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (setupWaiting_) {
        SetupGlContext();
    }
    RenderScene();
}

void MachineScene::OnRealised(wxWindowCreateEvent& event) {
    event.Skip();
    // Only this canvas's own creation triggers the retried set-up.
    if (setupWaiting_ && event.GetWindow() == this) {
        SetupGlContext();
    }
}

void MachineScene::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Ends the drag so the camera is not left turning with no button down.
    camera_.ReleaseLeft();
}
