#include "kerfpilot/cutting/ui/machinescene.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>

#include <GL/gl.h>

#include <mutex>

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "kerfpilot/cutting/machinemodels.h"
#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/cutting/ui/sceneglshapes.h"
#include "platform/win/controltemplate.h"

namespace {

constexpr int kBodyMaterial = 0;
constexpr int kBoardMaterial = 1;
constexpr int kGripperMaterial = 5;
constexpr int kSawUnitMaterial = 14;
constexpr GLfloat kPanelGrey = 0.25f;
constexpr GLfloat kPanelDepth = -5.8f;
constexpr GLfloat kPanelY = 1.2f;
constexpr int kUpperPanel = 0;
constexpr int kLowerPanel = 1;
// The upper panel adds its colours to the square of what lies below them; the lower one covers
// it.
constexpr PanelBlend kUpperPanelBlend{GL_ONE, GL_DST_COLOR};
constexpr PanelBlend kLowerPanelBlend{GL_ONE, GL_ZERO};

// A frame asked for while one is being drawn is dropped; one flag per kind of screen.
std::array<bool, 2> drawingFrame{};

wxGLAttributes SceneFormat(int depthBits) {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 0).DoubleBuffer().Depth(depthBits);
    attributes.EndList();
    return attributes;
}

std::optional<wxGLAttributes> ChooseFormat(
    const std::function<bool(const wxGLAttributes&)>& supported) {
    for (int depthBits : {32, 24}) {
        const wxGLAttributes format = SceneFormat(depthBits);
        if (supported(format)) {
            return format;
        }
    }
    return std::nullopt;
}

wxRect ViewControlRect(const SceneConstants& c) {
    return {wxPoint(win::DialogUnitsToPixels(c.ViewX), win::DialogUnitsToPixels(c.ViewY)),
            win::DialogUnitsToPixels(c.ViewWidth, c.ViewHeight)};
}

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

void LoadMatrix(const Mat4& m) {
    glLoadMatrixd(m.M.data());
}

void SetLights(float light1) {
    const GLfloat light0Position[] = {2, 4, 2, 0};
    const GLfloat light1Position[] = {-2, -2, 2, 0};
    const GLfloat light1Colour[] = {light1, light1, light1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light0Position);
    glLightfv(GL_LIGHT1, GL_POSITION, light1Position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1Colour);
    glLightfv(GL_LIGHT1, GL_SPECULAR, light1Colour);
}

// A panel's grey backing quad, which brightens the scene behind it.
void PanelQuad(GLfloat top) {
    glColor3f(kPanelGrey, kPanelGrey, kPanelGrey);
    glBegin(GL_QUADS);
    glVertex2f(1.2f, top);
    glVertex2f(-1.15f, top);
    glVertex2f(-1.15f, -1.1f);
    glVertex2f(1.2f, -1.1f);
    glEnd();
}

}  // namespace

MachineScene::MachineScene(wxWindow* screen, SceneScreen kind, const SceneSource& source,
                           Options options)
    : MachineScene(screen, kind, source, options, ChooseFormat(options.Supported)) {}

MachineScene::MachineScene(wxWindow* screen, SceneScreen kind, const SceneSource& source,
                           const Options& options, const std::optional<wxGLAttributes>& format)
    : wxGLCanvas(screen, format.value_or(SceneFormat(24)), kControlId,
                 ViewControlRect(ConstantsFor(kind)).GetPosition(),
                 ViewControlRect(ConstantsFor(kind)).GetSize()),
      screen_(screen),
      kind_(kind),
      constants_(ConstantsFor(kind)),
      source_(source),
      options_(options),
      formatChosen_(format.has_value()),
      camera_(constants_) {
    slots_.fill(-1);
    // A screen is created shown unless it says otherwise; later changes come as show events.
    shown_ = screen_->IsShown();
    Bind(wxEVT_PAINT, &MachineScene::OnPaint, this);
    Bind(wxEVT_CREATE, &MachineScene::OnRealised, this);
    Bind(wxEVT_LEFT_DOWN, &MachineScene::ForwardToScreen, this);
    Bind(wxEVT_LEFT_UP, &MachineScene::ForwardToScreen, this);
    Bind(wxEVT_MOTION, &MachineScene::ForwardToScreen, this);
    screen_->Bind(wxEVT_SHOW, &MachineScene::OnScreenShow, this);
    screen_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MachineScene::OnCaptureLost, this);
}

MachineScene::~MachineScene() {
    screen_->Unbind(wxEVT_SHOW, &MachineScene::OnScreenShow, this);
    screen_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &MachineScene::OnCaptureLost, this);
    ReleaseGlContext();
}

int MachineScene::SetupGlContext() {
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
    if (!context_) {
        context_ = std::make_unique<wxGLContext>(this);
    }
    if (!context_->IsOK() || !context_->SetCurrent(*this)) {
        context_.reset();
        FailSetup("SetPixelFormat failed");
        return 0;
    }
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    const wxSize size = GetClientSize();
    viewport_ = {size.x, size.y == 0 ? 1 : size.y};
    LoadViewAndClearColour();
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    BuildModelLists();
    if (options_.KeepPanelPictures) {
        panels_.Create(viewport_.x, viewport_.y);
    }
    if (!font_) {
        font_ = std::make_unique<GlOutlineFont>(this, options_.FontFace);
        // Without glyph lists every text is left out.
        if (font_->ListBase() == 0) {
            font_.reset();
        }
    }
    glReady_ = true;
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

void MachineScene::LoadViewAndClearColour() {
    glViewport(0, 0, viewport_.x, viewport_.y);
    glMatrixMode(GL_PROJECTION);
    LoadMatrix(SceneProjection(viewport_.x, viewport_.y));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
}

void MachineScene::DeleteModelLists() {
    for (int& slot : slots_) {
        if (slot != -1 && glIsList(static_cast<GLuint>(slot))) {
            glDeleteLists(static_cast<GLuint>(slot), 1);
        }
        slot = -1;
    }
}

void MachineScene::BuildModelLists() {
    DeleteModelLists();
    const auto& models = MachineModels();
    for (int i = 0; i < kMachineModelCount; ++i) {
        slots_[i] = static_cast<int>(BuildModelList(models[i]));
    }
}

void MachineScene::ApplyShownState() {
    if (!context_ || !context_->SetCurrent(*this)) {
        return;
    }
    LoadViewAndClearColour();
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

void MachineScene::RenderScene() {
    bool& drawing = drawingFrame[static_cast<int>(kind_)];
    if (!glReady_ || !shown_ || drawing || !context_->SetCurrent(*this)) {
        return;
    }
    drawing = true;
    std::unique_lock<std::recursive_mutex> frameLock;
    if (std::recursive_mutex* lock = source_.FrameLock()) {
        frameLock = std::unique_lock(*lock);
    }
    if (source_.HasDocument()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        DrawMachine(DrawnPositions(constants_, source_.Axes()));
        DrawPanels();
        glFinish();
    }
    SwapBuffers();
    drawing = false;
}

void MachineScene::DrawMachine(const std::array<double, kAxisSlotCount>& at) {
    glPushMatrix();
    // The lights follow the eye, not the turned machine.
    LoadMatrix(camera_.Translation());
    SetLights(constants_.Light1);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glMultMatrixd(camera_.Rotation().M.data());

    SetMaterial(kBodyMaterial);
    glPushMatrix();
    glFrontFace(GL_CW);
    glCallList(slots_[kBodyModel]);
    glPushMatrix();
    SetMaterial(kGripperMaterial);
    glTranslated(0, at[Gripper], 0);
    glCallList(slots_[kGripperModel]);
    glPopMatrix();
    glPopMatrix();

    // The saw unit paints its far side over whatever lies in front of it.
    glPushMatrix();
    glTranslated(at[SawCarriage], 0, at[SawBlade]);
    SetMaterial(kSawUnitMaterial);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glCallList(slots_[kSawUnitModel]);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();

    // The boards are unlit and wound counter-clockwise.
    SetMaterial(kBoardMaterial);
    glDisable(GL_LIGHTING);
    glFrontFace(GL_CCW);
    DrawShapes(SceneBoards(constants_, source_), font_.get());
    glFrontFace(GL_CW);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void MachineScene::DrawPanels() {
    // In camera space, over the machine.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    const bool loaded = source_.PatternLoaded();

    glPushMatrix();
    glTranslatef(constants_.PanelX, kPanelY, kPanelDepth);
    PanelQuad(1.1f);
    if (loaded) {
        panels_.Draw(kUpperPanel, UpperPanelShapes(constants_, source_), kUpperPanelBlend,
                     font_.get());
    }
    glPopMatrix();

    glPushMatrix();
    glTranslatef(constants_.PanelX, -kPanelY, kPanelDepth);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    PanelQuad(1.2f);
    if (loaded) {
        panels_.Draw(kLowerPanel, LowerPanelShapes(constants_, source_), kLowerPanelBlend,
                     font_.get());
    }
    glPopMatrix();

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void MachineScene::ReleaseGlContext() {
    if (context_) {
        context_->SetCurrent(*this);
        font_.reset();
        panels_.Release();
        DeleteModelLists();
    }
    font_.reset();
    context_.reset();
    glReady_ = false;
}

void MachineScene::OnLButtonDown(wxMouseEvent& event) {
    camera_.PressLeft({event.GetX(), event.GetY()});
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
    const WheelResult result =
        camera_.Wheel(delta, {screenPoint.x, screenPoint.y},
                      {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1});
    if (result == WheelResult::Zoomed) {
        RenderScene();
    }
    return result != WheelResult::PassedOn;
}

void MachineScene::ForwardToScreen(wxMouseEvent& event) {
    wxMouseEvent onScreen(event);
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

void MachineScene::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (setupWaiting_) {
        SetupGlContext();
    }
    RenderScene();
}

void MachineScene::OnRealised(wxWindowCreateEvent& event) {
    event.Skip();
    if (setupWaiting_ && event.GetWindow() == this) {
        SetupGlContext();
    }
}

void MachineScene::OnCaptureLost(wxMouseCaptureLostEvent&) {
    camera_.ReleaseLeft();
}
