/*
 * Runs one GL canvas. ChooseAttributes picks a pixel format, the constructor binds paint, size and
 * mouse events, and SetUp creates the context only once the window is really shown. Every drawing
 * path goes through DrawFrame, which first tries SetUp, refuses to draw until a context has been
 * made current or while the screen is hidden, and makes the context current before Render. Render
 * asks the painter either for a whole picture or for marks and crosshair over the picture it kept,
 * and remembers the marks for the next crosshair-only frame. OnSize makes the painter forget what
 * it kept.
 */
#include "kerfpilot/editor/ui/patterncanvas.h"

#include <wx/msgdlg.h>

#include <GL/gl.h>

#include <vector>

#include "kerfpilot/editor/ui/canvaspainter.h"

std::optional<wxGLAttributes> CPatternCanvas::ChooseAttributes() {
    // Depth 32 is tried first, then 24; the first the display supports is returned, and nullopt
    // leaves the screen without a canvas.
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
    Bind(wxEVT_PAINT, &CPatternCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &CPatternCanvas::OnSize, this);
    Bind(wxEVT_MOTION, &CPatternCanvas::OnMouseMove, this);
    Bind(wxEVT_MOUSEWHEEL, &CPatternCanvas::OnWheel, this);
    Bind(wxEVT_LEFT_DOWN, &CPatternCanvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPatternCanvas::OnLeftUp, this);
    // A lost capture ends the press, so the next left press can capture again.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { pressed_ = false; });
}

CPatternCanvas::~CPatternCanvas() {
    // The painter's textures belong to this context.
    if (painter_ && IsShownOnScreen() && context_->IsOK()) {
        SetCurrent(*context_);
    }
    painter_.reset();
}

bool CPatternCanvas::HasFont() const {
    return painter_ && painter_->HasFont();
}

double CPatternCanvas::TextAdvance(std::string_view utf8) {
    return painter_ ? painter_->TextAdvance(utf8) : 0.0;
}

void CPatternCanvas::SetUp() {
    // setUpTried_ makes this one attempt only: after a failed context the dialog is not shown
    // again and no retry happens.
    if (setUpTried_ || !IsShownOnScreen()) {
        return;
    }
    setUpTried_ = true;
    // Made when first shown, not at start-up: the station's frame shows without waiting for it.
    context_ = std::make_unique<wxGLContext>(this);
    // On failure glReady_ stays 0, so DrawFrame returns false from then on and nothing is ever
    // drawn.
    if (!context_->IsOK() || !SetCurrent(*context_)) {
        wxMessageDialog(this, wxASCII_STR("SetPixelFormat failed"), wxTheApp->GetAppDisplayName(),
                        wxOK)
            .ShowModal();
        return;
    }
    glClearDepth(1.0);
    ApplyViewport();
    painter_ = std::make_unique<CanvasPainter>(kFaceName);
    glReady_ = 1;
}

void CPatternCanvas::ApplyViewport() {
    glViewport(0, 0, view_.Width(), view_.Height());
}

void CPatternCanvas::OnScreenShown(bool shown) {
    shown_ = shown;
    if (!shown) {
        return;
    }
    SetUp();
    // While hidden OnSize skips the viewport, so it is applied again here on showing with the size
    // the view holds now.
    if (glReady_ && SetCurrent(*context_)) {
        ApplyViewport();
    }
}

void CPatternCanvas::Render(Frame frame) {
    // A crosshair frame needs no new picture while the painter still keeps one for this view; the
    // marks of the last drawn picture are reused.
    if (frame == Frame::Crosshair && painter_->Keeps(view_)) {
        painter_->DrawOverKept(marks_, CrosshairLines(view_), view_);
        return;
    }
    // Without a picture source an empty picture is drawn.
    const PatternPicture picture = picture_ ? picture_() : PatternPicture{};
    // A marks frame falls back to a whole draw when the painter's kept picture is not this one.
    if (frame == Frame::Marks && painter_->Keeps(picture, view_)) {
        painter_->DrawOverKept(picture.Marks, picture.Crosshair, view_);
    } else {
        painter_->Draw(picture, view_);
    }
    // Remembered for the next crosshair frame, which reuses them without asking for a picture.
    marks_ = picture.Marks;
}

bool CPatternCanvas::DrawFrame(Frame frame) {
    SetUp();
    // SetUp comes first so the first draw after the window appears can create the context.
    if (!glReady_ || !shown_ || !SetCurrent(*context_)) {
        return false;
    }
    Render(frame);
    return true;
}

void CPatternCanvas::Show(Frame frame) {
    if (DrawFrame(frame)) {
        SwapBuffers();
    }
}

void CPatternCanvas::Redraw() {
    Show(Frame::Whole);
}

void CPatternCanvas::RedrawMarks() {
    Show(Frame::Marks);
}

void CPatternCanvas::RedrawCrosshair() {
    Show(Frame::Crosshair);
}

wxImage CPatternCanvas::ReadPicture(bool crosshairOnly) {
    if (!DrawFrame(crosshairOnly ? Frame::Crosshair : Frame::Whole)) {
        return wxImage();
    }
    // Waits until drawing has finished before reading the back buffer.
    glFinish();
    const int width = view_.Width();
    const int height = view_.Height();
    // Three bytes per pixel: an 800 by 600 view takes 1,440,000 bytes.
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * 3);
    // Alignment 1 packs rows with no padding, matching the width times 3 stride used in the copy
    // below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    wxImage image(width, height);
    // GL's rows run bottom to top.
    for (int y = 0; y < height; ++y) {
        // Image row y takes GL row height - 1 - y: with height 600, image row 0 comes from GL row
        // 599.
        std::copy_n(&rows[static_cast<std::size_t>(height - 1 - y) * width * 3], width * 3,
                    image.GetData() + static_cast<std::size_t>(y) * width * 3);
    }
    return image;
}

void CPatternCanvas::OnPaint(wxPaintEvent&) {
    // A paint handler must create a paint DC even though GL does the drawing.
    wxPaintDC dc(this);
    Redraw();
}

void CPatternCanvas::OnSize(wxSizeEvent& event) {
    const wxSize size = event.GetSize();
    view_.SetSize(size.x, size.y);
    // The kept picture was made for the old size, so it is dropped and the next frame draws whole.
    if (painter_) {
        painter_->Forget();
    }
    if (glReady_ && shown_ && SetCurrent(*context_)) {
        ApplyViewport();
    }
    // Skipped so the base canvas also handles the resize.
    event.Skip();
}

bool CPatternCanvas::Inside(wxPoint at) const {
    // Right and bottom edges are exclusive: with width 800, x 799 is inside and 800 is not.
    return at.x >= 0 && at.y >= 0 && at.x < view_.Width() && at.y < view_.Height();
}

void CPatternCanvas::OnMouseMove(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    if (Inside(at)) {
        view_.SetMousePixel(at.x, at.y);
        // With a tool the tool redraws the canvas itself; without one only the crosshair moves.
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
    // pressed_ keeps a second press from capturing twice before the release.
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
        // The capture may already have been lost; ReleaseMouse is called only while it is held.
        if (HasCapture()) {
            ReleaseMouse();
        }
    }
    event.Skip();
}

void CPatternCanvas::OnWheel(wxMouseEvent& event) {
    // With no pattern the wheel goes on to other handlers; while zooming it is consumed.
    if (!patternOpen_ || !patternOpen_()) {
        event.Skip();
        return;
    }
    view_.ZoomStep(event.GetWheelRotation());
    Redraw();
}
