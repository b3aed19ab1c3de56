#include "kerfpilot/editor/ui/patterncanvas.h"

#include <wx/msgdlg.h>

#include <GL/gl.h>

#include <vector>

#include "kerfpilot/controls/ui/gloutlinefont.h"
#include "platform/text/encoding.h"

namespace {

// The size of every text on top of the font's own scale.
constexpr double kTextScaleX = 0.05;
constexpr double kTextScaleY = 0.06;
constexpr double kTextScaleZ = 0.05;

void SetColour(const Rgb& colour) {
    glColor3f(colour.R, colour.G, colour.B);
}

void SetStipple(std::uint16_t stipple) {
    if (stipple == 0) {
        glDisable(GL_LINE_STIPPLE);
        return;
    }
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, stipple);
}

void Replay(const DrawQuad& quad, GlOutlineFont*) {
    glPolygonMode(GL_FRONT_AND_BACK, quad.Filled ? GL_FILL : GL_LINE);
    SetStipple(0);
    SetColour(quad.Colour);
    glBegin(GL_QUADS);
    for (const CanvasPoint& corner : quad.Corners) {
        glVertex2d(corner.X, corner.Y);
    }
    glEnd();
}

void Replay(const DrawLine& line, GlOutlineFont*) {
    SetStipple(line.Stipple);
    SetColour(line.Colour);
    glBegin(GL_LINES);
    glVertex2d(line.From.X, line.From.Y);
    glVertex2d(line.To.X, line.To.Y);
    glEnd();
}

void Replay(const DrawText& text, GlOutlineFont* font) {
    if (font == nullptr) {
        return;
    }
    SetStipple(0);
    glPushMatrix();
    // The glyphs show as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glTranslated(text.At.X, text.At.Y, 0.0);
    SetColour(text.Colour);
    glScaled(kTextScaleX, kTextScaleY, kTextScaleZ);
    if (text.Rotated) {
        glRotated(90.0, 0.0, 0.0, 1.0);
    }
    if (text.Wide) {
        font->DrawWideText(text::Utf8ToUtf16(text.Text));
    } else {
        font->DrawText(text.Text);
    }
    glPopMatrix();
}

}  // namespace

std::optional<wxGLAttributes> CPatternCanvas::ChooseAttributes() {
    for (const int depth : {32, 24}) {
        wxGLAttributes attributes;
        attributes.PlatformDefaults()
            .RGBA()
            .DoubleBuffer()
            .MinRGBA(8, 8, 8, 0)
            .Depth(depth)
            .EndList();
        if (wxGLCanvas::IsDisplaySupported(attributes)) {
            return attributes;
        }
    }
    return std::nullopt;
}

CPatternCanvas::CPatternCanvas(wxWindow* parent, const wxGLAttributes& attributes,
                               const wxPoint& pos, const wxSize& size, PictureSource picture,
                               PatternCheck patternOpen)
    : wxGLCanvas(parent, attributes, kId, pos, size, wxFULL_REPAINT_ON_RESIZE),
      picture_(std::move(picture)),
      patternOpen_(std::move(patternOpen)) {
    view_.SetSize(size.x, size.y);
    context_ = std::make_unique<wxGLContext>(this);
    Bind(wxEVT_PAINT, &CPatternCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &CPatternCanvas::OnSize, this);
    Bind(wxEVT_MOTION, &CPatternCanvas::OnMouseMove, this);
    Bind(wxEVT_MOUSEWHEEL, &CPatternCanvas::OnWheel, this);
    Bind(wxEVT_LEFT_DOWN, &CPatternCanvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPatternCanvas::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { pressed_ = false; });
}

CPatternCanvas::~CPatternCanvas() {
    // The font's lists belong to this context.
    if (font_ && IsShownOnScreen() && context_->IsOK()) {
        SetCurrent(*context_);
    }
    font_.reset();
}

void CPatternCanvas::SetUp() {
    if (setUpTried_ || !IsShownOnScreen()) {
        return;
    }
    setUpTried_ = true;
    if (!context_->IsOK() || !SetCurrent(*context_)) {
        wxMessageDialog(this, wxASCII_STR("SetPixelFormat failed"), wxTheApp->GetAppDisplayName(),
                        wxOK)
            .ShowModal();
        return;
    }
    glClearDepth(1.0);
    ApplyProjection();
    font_ = std::make_unique<GlOutlineFont>(this, kFaceName);
    glReady_ = 1;
}

void CPatternCanvas::ApplyProjection() {
    glViewport(0, 0, view_.Width(), view_.Height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = view_.Aspect();
    glOrtho(-aspect, aspect, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CPatternCanvas::OnScreenShown(bool shown) {
    shown_ = shown;
    if (!shown) {
        return;
    }
    SetUp();
    if (glReady_ && SetCurrent(*context_)) {
        ApplyProjection();
    }
}

void CPatternCanvas::Render() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const PatternPicture picture = picture_ ? picture_() : PatternPicture{};
    cacheValid_ = false;
    if (picture.Items.empty()) {
        return;
    }
    glPushMatrix();
    glScaled(picture.Zoom, picture.Zoom, picture.Zoom);
    for (const DrawItem& item : picture.Items) {
        std::visit([this](const auto& primitive) { Replay(primitive, font_.get()); }, item);
    }
    SetStipple(0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
    KeepPictureWithoutCrosshair();
    DrawCrosshair(picture.Crosshair, picture.Zoom);
}

void CPatternCanvas::DrawCrosshair(const std::vector<DrawLine>& lines, double zoom) {
    glPushMatrix();
    glScaled(zoom, zoom, zoom);
    for (const DrawLine& line : lines) {
        Replay(line, nullptr);
    }
    SetStipple(0);
    glPopMatrix();
}

void CPatternCanvas::KeepPictureWithoutCrosshair() {
    const int width = view_.Width();
    const int height = view_.Height();
    keptPicture_.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, keptPicture_.data());
    cacheValid_ = true;
}

void CPatternCanvas::DrawKeptPicture() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2f(-1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(view_.Width(), view_.Height(), GL_BGRA, GL_UNSIGNED_BYTE, keptPicture_.data());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

bool CPatternCanvas::DrawFrame(bool crosshairOnly) {
    SetUp();
    if (!glReady_ || !shown_ || !SetCurrent(*context_)) {
        return false;
    }
    if (crosshairOnly && cacheValid_) {
        DrawKeptPicture();
        DrawCrosshair(CrosshairLines(view_), view_.Zoom());
    } else {
        Render();
    }
    return true;
}

void CPatternCanvas::Redraw() {
    if (DrawFrame(false)) {
        SwapBuffers();
    }
}

void CPatternCanvas::RedrawCrosshair() {
    if (DrawFrame(true)) {
        SwapBuffers();
    }
}

wxImage CPatternCanvas::ReadPicture(bool crosshairOnly) {
    if (!DrawFrame(crosshairOnly)) {
        return wxImage();
    }
    glFinish();
    const int width = view_.Width();
    const int height = view_.Height();
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    wxImage image(width, height);
    // GL's rows run bottom to top.
    for (int y = 0; y < height; ++y) {
        std::copy_n(&rows[static_cast<std::size_t>(height - 1 - y) * width * 3], width * 3,
                    image.GetData() + static_cast<std::size_t>(y) * width * 3);
    }
    return image;
}

void CPatternCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Redraw();
}

void CPatternCanvas::OnSize(wxSizeEvent& event) {
    const wxSize size = event.GetSize();
    view_.SetSize(size.x, size.y);
    cacheValid_ = false;
    if (glReady_ && shown_ && SetCurrent(*context_)) {
        ApplyProjection();
    }
    event.Skip();
}

bool CPatternCanvas::Inside(wxPoint at) const {
    return at.x >= 0 && at.y >= 0 && at.x < view_.Width() && at.y < view_.Height();
}

void CPatternCanvas::OnMouseMove(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    if (Inside(at)) {
        view_.SetMousePixel(at.x, at.y);
        if (mouseTool_) {
            mouseTool_(MouseAction::Move, at.x, at.y);
        } else {
            RedrawCrosshair();
        }
    }
    event.Skip();
}

void CPatternCanvas::OnLeftDown(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    if (!pressed_ && Inside(at)) {
        CaptureMouse();
        pressed_ = true;
        if (mouseTool_) {
            mouseTool_(MouseAction::Press, at.x, at.y);
        }
    }
    event.Skip();
}

void CPatternCanvas::OnLeftUp(wxMouseEvent& event) {
    if (pressed_) {
        pressed_ = false;
        if (HasCapture()) {
            ReleaseMouse();
        }
    }
    event.Skip();
}

void CPatternCanvas::OnWheel(wxMouseEvent& event) {
    if (!patternOpen_ || !patternOpen_()) {
        event.Skip();
        return;
    }
    view_.ZoomStep(event.GetWheelRotation());
    Redraw();
}
