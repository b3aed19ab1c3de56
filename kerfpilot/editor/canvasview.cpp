/*
 * Converts between sheet millimetres, unzoomed canvas box units and canvas pixels. SheetFit maps
 * sheet to box and back, with the sheet's X reversed. CanvasView holds the pixel size, aspect and
 * zoom. Its pixel-to-box path reuses the mouse conversion on a copy, so the crosshair and the
 * lookups always agree.
 */
#include "kerfpilot/editor/canvasview.h"

#include <cmath>

namespace {

bool PositiveFinite(double value) {
    return std::isfinite(value) && value > 0.0;
}

}  // namespace

bool SheetFit::Usable() const {
    return PositiveFinite(Length) && PositiveFinite(Width) && PositiveFinite(ScaleX) &&
           PositiveFinite(ScaleY);
}

CanvasPoint SheetFit::ToCanvas(SheetPoint point) const {
    // Example: with L = 2000 and sx = 0.9, X = 0 gives 0.9 (the right edge) and X = 2000 gives
    // -0.9.
    return {ScaleX * (1.0 - 2.0 * point.X / Length), ScaleY * (2.0 * point.Y / Width - 1.0)};
}

SheetPoint SheetFit::ToSheet(CanvasPoint point) const {
    return {(1.0 - point.X / ScaleX) * Length * 0.5, (point.Y / ScaleY + 1.0) * Width * 0.5};
}

void CanvasView::SetSize(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    // The clamping comes first, so the aspect never divides by zero; 800 by 600 gives 1.333.
    aspect_ = width_ * 1.0 / height_;
}

void CanvasView::ZoomStep(int wheelDelta) {
    zoom_ = wheelDelta > 0 ? zoom_ * kZoomStep : zoom_ / kZoomStep;
}

void CanvasView::SetMousePixel(double x, double y) {
    mouseFromRight_ = width_ - x;
    mouseFromBottom_ = height_ - y;
}

CanvasPoint CanvasView::MouseInDrawing() const {
    const double xn = (1.0 - mouseFromRight_ / (width_ / 2.0)) * aspect_;
    const double yn = mouseFromBottom_ / (height_ / 2.0) - 1.0;
    return {xn / zoom_, yn / zoom_};
}

void CanvasView::CanvasToPixel(CanvasPoint point, double& x, double& y) const {
    x = (point.X * zoom_ / aspect_ + 1.0) * width_ / 2.0;
    y = (1.0 - point.Y * zoom_) * height_ / 2.0;
}

CanvasPoint CanvasView::PixelToCanvas(double x, double y) const {
    // A copy is used so that looking up any pixel leaves the stored mouse position untouched.
    CanvasView at = *this;
    at.SetMousePixel(x, y);
    return at.MouseInDrawing();
}

std::optional<SheetPoint> CanvasView::PixelToSheet(const SheetFit& fit, double x, double y) const {
    if (!fit.Usable()) {
        return std::nullopt;
    }
    return fit.ToSheet(PixelToCanvas(x, y));
}
