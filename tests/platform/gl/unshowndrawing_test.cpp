// Drawing where nothing is shown: a context of the asked format made current for the drawing, and
// no drawing without one.

#include "platform/gl/unshowndrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

// After gtest, whose names X would take.
#include <GL/glx.h>

namespace {

// A GLX attribute list of pairs ending in None, asking for double-buffered RGBA with at least 24
// depth bits.
const std::vector<int> kDepthFormat{
    GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_DEPTH_SIZE, 24, None};

TEST(DrawUnshown, DrawsInAContextOfTheAskedFormatAndSize) {
    GLint depthBits = 0;
    std::array<GLint, 4> viewport{};
    std::array<GLubyte, 4> pixel{};
    const bool drawn = gl::DrawUnshown(kDepthFormat, 200, 100, [&] {
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    });
    ASSERT_TRUE(drawn);
    EXPECT_GE(depthBits, 24);
    // DrawUnshown set the viewport to the asked size of 200 × 100.
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    // The clear to green reads back as red 0 and green 255 at (10, 10), which shows the drawing
    // reached this context.
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
}

TEST(DrawUnshown, WithoutAFormatOrDisplayNothingIsDrawn) {
    const std::vector<int> unterminated(kDepthFormat.begin(), kDepthFormat.end() - 1);
    const std::vector<int> unoffered{GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DEPTH_SIZE, 1000, None};
    bool called = false;
    const auto draw = [&called] { called = true; };
    // The three formats are an empty list, one without its closing None, and one asking for a
    // depth no configuration offers.
    for (const std::vector<int>& format : {std::vector<int>{}, unterminated, unoffered}) {
        EXPECT_FALSE(gl::DrawUnshown(format, 10, 10, draw));
    }

    const std::string display = std::getenv("DISPLAY");
    ::setenv("DISPLAY", ":99999", 1);
    // DISPLAY names a display that does not exist, so no connection can be opened; the saved value
    // is restored afterwards.
    EXPECT_FALSE(gl::DrawUnshown(kDepthFormat, 10, 10, draw));
    ::setenv("DISPLAY", display.c_str(), 1);
    // None of the refused calls ran the drawing.
    EXPECT_FALSE(called);
}

}  // namespace
