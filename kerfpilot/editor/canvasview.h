#pragma once
// How the pattern canvas maps millimetres of the sheet to its pixels and back. The sheet is
// fitted into the canvas box [-A, A] x [-1, 1] (A = width / height) keeping its proportions,
// X = 0 at the right edge of the sheet and Y = 0 at its bottom, then zoomed about the centre.

#include <optional>

struct SheetPoint {
    double X = 0.0;  // mm along the sheet's length
    double Y = 0.0;  // mm along its width
};

struct CanvasPoint {
    double X = 0.0;  // canvas box units, before the zoom
    double Y = 0.0;
    bool operator==(const CanvasPoint&) const = default;
};

// The fit of one sheet (the document's fit values).
struct SheetFit {
    double Length = 0.0;  // L
    double Width = 0.0;   // W
    double ScaleX = 1.0;  // sx: the sheet spans [-sx, sx]
    double ScaleY = 1.0;  // sy: and [-sy, sy]

    // A damaged sheet size is drawn black and maps no point.
    bool Usable() const;
    CanvasPoint ToCanvas(SheetPoint point) const;
    SheetPoint ToSheet(CanvasPoint point) const;
};

class CanvasView {
public:
    static constexpr double kStartZoom = 0.98;
    // The wheel steps by the single-precision 1.1, widened.
    static constexpr double kZoomStep = static_cast<double>(1.1f);

    // The canvas's size in pixels; a height of 0 counts as 1.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    double Aspect() const { return aspect_; }

    double Zoom() const { return zoom_; }
    // A step forward (delta > 0) zooms in, any other step out.
    void ZoomStep(int wheelDelta);

    // The mouse at a pixel of the canvas (origin at its top left) as the drawing keeps it:
    // measured from the canvas's bottom right corner.
    void SetMousePixel(double x, double y);
    double MouseFromRight() const { return mouseFromRight_; }
    double MouseFromBottom() const { return mouseFromBottom_; }
    // The mouse in the box units of the zoomed drawing, divided by the zoom: where the crosshair
    // stands in the drawing.
    CanvasPoint MouseInDrawing() const;

    // The pixel of a canvas point (origin at the top left), and the reverse.
    void CanvasToPixel(CanvasPoint point, double& x, double& y) const;
    CanvasPoint PixelToCanvas(double x, double y) const;
    // The sheet point under a pixel; none when the sheet has no usable size.
    std::optional<SheetPoint> PixelToSheet(const SheetFit& fit, double x, double y) const;

private:
    int width_ = 1;
    int height_ = 1;
    double aspect_ = 1.0;
    double zoom_ = kStartZoom;
    double mouseFromRight_ = 0.0;
    double mouseFromBottom_ = 0.0;
};
