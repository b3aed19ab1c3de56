/*
 * Keeps the scene's view state: a pitch and yaw turned by left-button drags, and a zoom stepped by
 * the wheel. PressLeft must record the start point before Drag measures motion from it, and
 * ReleaseLeft resets that point. Translation, Rotation and SceneProjection turn the state into the
 * matrices used for drawing.
 */
#include "kerfpilot/cutting/scenecamera.h"

#include "kerfpilot/cutting/sceneconstants.h"

namespace {

// The zoom runs between kFarthestZoom and kNearestZoom in steps of this size.
constexpr double kZoomStep = 0.05;
constexpr double kNearestZoom = 2.5;
constexpr double kFarthestZoom = -2.75;
// A drag of 36 pixels turns the machine by 10 degrees.
constexpr double kPixelsPerDegree = 3.6;
constexpr double kFieldOfView = 45.0;
constexpr double kNearPlane = 0.1f;
constexpr double kFarPlane = 100.0;

}  // namespace

SceneCamera::SceneCamera(const SceneConstants& constants)
    : camera_(constants.Camera), zoom_(constants.StartZoom) {}

bool SceneCamera::Drag(ScreenPoint point, unsigned keys, bool captured) {
    if (!captured || keys != kMouseLeft) {
        return false;
    }
    // Vertical motion changes the pitch, horizontal motion the yaw, each measured from the
    // previous point.
    pitch_ += (point.Y - last_.Y) / kPixelsPerDegree;
    yaw_ += (point.X - last_.X) / kPixelsPerDegree;
    last_ = point;
    return true;
}

WheelResult SceneCamera::Wheel(int delta, ScreenPoint point, const ScreenRect& view) {
    if (!view.Contains(point)) {
        return WheelResult::PassedOn;
    }
    // A step is taken while the zoom is still short of its limit, so the last step can end
    // slightly past it.
    if (delta > 0 && zoom_ < kNearestZoom) {
        zoom_ += kZoomStep;
        return WheelResult::Zoomed;
    }
    if (delta <= 0 && zoom_ > kFarthestZoom) {
        zoom_ -= kZoomStep;
        return WheelResult::Zoomed;
    }
    return WheelResult::AtLimit;
}

Mat4 SceneCamera::Translation() const {
    // The zoom moves the eye along z on top of the screen's camera offset.
    return Mat4::Translation({camera_.X, camera_.Y, zoom_ + camera_.Z});
}

Mat4 SceneCamera::Rotation() const {
    return Mat4::Rotation(pitch_, {1, 0, 0}) * Mat4::Rotation(yaw_, {0, 0, 1});
}

double ViewAspect(int width, int height) {
    // With height 0 the aspect is the width itself.
    return static_cast<double>(width) / (height == 0 ? 1 : height);
}

Mat4 SceneProjection(int width, int height) {
    return Mat4::Perspective(kFieldOfView, ViewAspect(width, height), kNearPlane, kFarPlane);
}
