#pragma once
// The camera of the machine scene: a fixed eye looking at the machine, which the operator turns
// by dragging with the left button and brings closer or farther with the wheel.

#include "kerfpilot/cutting/scenemath.h"

struct SceneConstants;

struct ScreenPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Right and bottom edges excluded.
struct ScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(ScreenPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
};

// Mouse buttons and keys held during a mouse message.
enum MouseKeys : unsigned {
    kMouseLeft = 0x01,
    kMouseRight = 0x02,
    kMouseShift = 0x04,
    kMouseControl = 0x08,
    kMouseMiddle = 0x10,
};

enum class WheelResult {
    PassedOn,  // outside the view: the wheel takes its normal course
    AtLimit,   // inside the view, consumed without a step
    Zoomed,
};

class SceneCamera {
public:
    explicit SceneCamera(const SceneConstants& constants);

    void PressLeft(ScreenPoint point) { last_ = point; }
    // The next drag starts from its own button-down point.
    void ReleaseLeft() { last_ = {}; }
    // Turns the machine when the screen holds the mouse and only the left button is down;
    // true when it turned.
    bool Drag(ScreenPoint point, unsigned keys, bool captured);
    // delta > 0 brings the machine closer. The point and the view are in screen coordinates.
    WheelResult Wheel(int delta, ScreenPoint point, const ScreenRect& view);

    // The eye's translation, under which the lights are placed.
    Mat4 Translation() const;
    // The machine turned about its own origin: pitch about x, then yaw about z.
    Mat4 Rotation() const;
    Mat4 ModelView() const { return Translation() * Rotation(); }

    double Zoom() const { return zoom_; }
    void SetZoom(double zoom) { zoom_ = zoom; }
    double Pitch() const { return pitch_; }
    double Yaw() const { return yaw_; }
    ScreenPoint LastPoint() const { return last_; }

private:
    Vec3 camera_;
    double zoom_;
    double pitch_ = 0.0;
    double yaw_ = 0.0;
    ScreenPoint last_;
};

// A view of height 0 is taken as 1 high.
double ViewAspect(int width, int height);
Mat4 SceneProjection(int width, int height);
