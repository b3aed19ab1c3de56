/*
 * Sets up the GL canvas fixture, reads back its drawings, and provides the LitPixels helpers the
 * drawing tests query. SetUp shows a frame with a fixed-size canvas, waits until the context can
 * be made current, and sets a projection of one unit per pixel. Tests call Clear, draw, then Read,
 * which turns the back buffer's red channel into a grid whose rows run from the bottom.
 */
#include "tests/platform/gl/glcanvastest.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <GL/gl.h>

LitPixels::LitPixels(int width, int height, std::vector<bool> lit)
    : width_(width), height_(height), lit_(std::move(lit)) {}

int LitPixels::Count() const {
    int count = 0;
    for (bool pixel : lit_) {
        count += pixel;
    }
    return count;
}

bool LitPixels::ColumnLit(int x) const {
    for (int y = 0; y < height_; ++y) {
        if (At(x, y)) {
            return true;
        }
    }
    return false;
}

LitPixels::Box LitPixels::BoundsOfColumns(int left, int right) const {
    // The box starts inverted so the first lit pixel sets every side; if no pixel is lit, Right
    // stays -1, below Left, which is the Box's empty form.
    Box box{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y) {
        for (int x = left; x <= right; ++x) {
            if (At(x, y)) {
                box = {std::min(box.Left, x), std::min(box.Bottom, y), std::max(box.Right, x),
                       std::max(box.Top, y)};
            }
        }
    }
    return box;
}

std::vector<LitPixels::Box> LitPixels::ColumnRuns() const {
    std::vector<Box> runs;
    // x advances inside the loop, either past an empty column or past a whole run.
    for (int x = 0; x < width_;) {
        if (!ColumnLit(x)) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < width_ && ColumnLit(x)) {
            ++x;
        }
        runs.push_back(BoundsOfColumns(left, x - 1));
    }
    return runs;
}

void GlCanvasTest::SetUp() {
    // Without a window manager a frame sized after creation can come out 1 x 1.
    frame_ = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("GL"), wxDefaultPosition,
                         wxSize(kWidth + 40, kHeight + 80));
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    // On a panel, so that the canvas keeps its size instead of filling the frame.
    auto* panel = new wxPanel(frame_);
    canvas_ =
        new wxGLCanvas(panel, attributes, wxID_ANY, wxDefaultPosition, wxSize(kWidth, kHeight));
    context_ = std::make_unique<wxGLContext>(canvas_);
    frame_->Show();
    // The context can be made current only once the canvas is realised on the display.
    bool current = false;
    // Tries up to 200 times with 10 ms sleeps, about two seconds, yielding each time so the canvas
    // can be realised.
    for (int attempt = 0; attempt < 200 && !current; ++attempt) {
        wxTheApp->Yield(true);
        current = canvas_->IsShownOnScreen() && context_->SetCurrent(*canvas_);
        if (!current) {
            wxMilliSleep(10);
        }
    }
    ASSERT_TRUE(current) << "GL context could not be made current";
    ASSERT_EQ(canvas_->GetClientSize(), wxSize(kWidth, kHeight));
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    Clear();
}

void GlCanvasTest::TearDown() {
    // The context is released before the frame it draws into; the Yield lets wx carry out the
    // frame's deferred destruction.
    context_.reset();
    if (frame_ != nullptr) {
        frame_->Destroy();
        wxTheApp->Yield(true);
    }
}

void GlCanvasTest::Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glLoadIdentity();
}

LitPixels GlCanvasTest::Read() const {
    glFinish();
    std::vector<unsigned char> red(kWidth * kHeight);
    // Packs rows with no padding, so a buffer of kWidth × kHeight bytes holds exactly what is
    // read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RED, GL_UNSIGNED_BYTE, red.data());
    std::vector<bool> lit(red.size());
    for (size_t i = 0; i < red.size(); ++i) {
        // The drawing is white on black, so a red value above 127 counts as lit.
        lit[i] = red[i] > 127;
    }
    return LitPixels(kWidth, kHeight, std::move(lit));
}
