/*
 * Lays out an EAN-13 symbol in label pixels in one of four rotations. A caller sets the rotation,
 * digits flag and SetDigits, then FitToRect, which reads rotation_ and derives the module and bar
 * lengths, and optionally SetModule. Draw then turns each dark module of ModulePattern into a
 * BarLine through AddBar. For flag 'B' it also turns each digit into a TextRun placed by
 * TextStart. AlongTheAxis maps a span along the symbol to a rect for each rotation.
 */
#include "labelsmith/ean13renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/postek/ean13symbol.h"

namespace {

// The pixel an edge at a fractional position falls on.
int Pixel(double position) {
    // Rounds halves upward: 7.5 gives 8 and -0.5 gives 0.
    return static_cast<int>(std::floor(position + 0.5));
}

}  // namespace

int Ean13CheckDigit(const std::array<int, 12>& digits) {
    return ean13::CheckDigit(digits);
}

std::optional<std::string> Ean13Code(std::string_view value) {
    const bool digitsOnly =
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly || (value.size() != 12 && value.size() != 13)) {
        return std::nullopt;
    }
    std::array<int, 12> first{};
    for (int i = 0; i < 12; ++i) {
        first[i] = value[i] - '0';
    }
    const char check = CEan13Renderer::DigitChar(Ean13CheckDigit(first));
    if (value.size() == 13 && value[12] != check) {
        return std::nullopt;
    }
    return std::string(value.substr(0, 12)) + check;
}

int CEan13Renderer::SetDigits(std::string_view text) {
    // Text after a NUL is ignored and a thirteenth character is never read; the check digit is
    // always recomputed.
    text = text.substr(0, text.find('\0'));
    for (int i = 0; i < 12; ++i) {
        const char c = i < static_cast<int>(text.size()) ? text[i] : '0';
        digits_[i] = c >= '0' && c <= '9' ? c - '0' : 0;
    }
    digits_[12] = CheckDigit();
    return digits_[12];
}

int CEan13Renderer::CheckDigit() const {
    std::array<int, 12> first{};
    std::copy_n(digits_.begin(), 12, first.begin());
    return Ean13CheckDigit(first);
}

void CEan13Renderer::FitToRect(const LabelRect& rect) {
    rect_ = rect;
    originX_ = rect.Left;
    originY_ = rect.Top;
    // Rotations 1 and 3 run the symbol down the rect, so the bars lie across its width; the
    // rotation must therefore be set before this call.
    barLength_ = rotation_ == 1 || rotation_ == 3 ? rect.Width() : rect.Height();
    const float unit = barLength_ / 90.0f;
    // A bar length of 180 pixels gives unit 2.0 and a module of int(2 * 2.5) = 5 pixels.
    SetModule(static_cast<int>(2 * (unit + 0.5f)));
    longBar_ = barLength_;
}

void CEan13Renderer::SetModule(double pixels) {
    module_ = pixels;
    // The short bar depends on barLength_, which stays 0 until FitToRect has run.
    shortBar_ = ean13::ShortBar(barLength_, module_);
}

std::string CEan13Renderer::ModulePattern() const {
    return ean13::ModulePattern(digits_);
}

Ean13Drawing CEan13Renderer::Draw() const {
    Ean13Drawing drawing;
    if (rotation_ < 0 || rotation_ > 3) {
        return drawing;
    }
    const std::string modules = ModulePattern();
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        if (modules[i] != '1') {
            continue;
        }
        // Pattern index i is offset by ean13::kStartGuard to give the module's position from the
        // origin.
        const int module = ean13::kStartGuard + i;
        AddBar(drawing, module, ean13::IsGuardModule(module) ? longBar_ : shortBar_);
    }
    // Digits are laid out only for flag 'B'; with any other flag the drawing holds bars alone.
    if (digitsFlag_ != 'B') {
        return drawing;
    }
    drawing.FontHeight = ean13::DigitHeight(barLength_, module_);
    drawing.Escapement = rotation_ * 900;
    for (int i = 0; i < static_cast<int>(digits_.size()); ++i) {
        drawing.Texts.push_back(
            {TextStart(ean13::DigitCentre(i)), std::string(1, DigitChar(digits_[i]))});
    }
    return drawing;
}

void CEan13Renderer::AddBar(Ean13Drawing& drawing, int module, int length) const {
    const int p = Pixel(module * module_);
    const int x0 = originX_;
    const int y0 = originY_;
    BarLine bar;
    switch (rotation_) {
        case 0:
        case 2:
            bar.From = {x0 + p, y0};
            bar.To = {x0 + p, y0 + length};
            break;
        case 1:
            bar.From = {x0, y0 + rect_.Height() - p};
            bar.To = {x0 + length, y0 + rect_.Height() - p};
            break;
        case 3:
            bar.From = {x0 + rect_.Width(), y0 + p};
            bar.To = {x0 + rect_.Width() - length, y0 + p};
            break;
    }
    // Rotation 2 is drawn as rotation 0 and then mirrored through the rect's centre, halved with
    // integer division the same way as AlongTheAxis's case 2, so the line and its box agree.
    if (rotation_ == 2) {
        const int cx = (rect_.Left + rect_.Right) / 2;
        const int cy = (rect_.Top + rect_.Bottom) / 2;
        bar.From = {2 * cx - bar.From.X, 2 * cy - bar.From.Y};
        bar.To = {2 * cx - bar.To.X, 2 * cy - bar.To.Y};
    }
    // Module k is centred on k modules from the origin along the symbol.
    bar.Box = AlongTheAxis((module - 0.5) * module_, (module + 0.5) * module_, length);
    // Width is the box's extent along the symbol. With module_ 2.5 and origin 0, module 3 covers
    // pixels 6 to 9 and module 4 covers pixels 9 to 11, so neighbouring modules meet on one edge
    // while their widths differ.
    bar.Width = rotation_ % 2 == 0 ? bar.Box.Width() : bar.Box.Height();
    drawing.Bars.push_back(bar);
}

LabelRect CEan13Renderer::AlongTheAxis(double from, double to, int length) const {
    const int x0 = originX_;
    const int y0 = originY_;
    const int w = rect_.Width();
    const int h = rect_.Height();
    switch (rotation_) {
        case 1:
            return {x0, Pixel(y0 + h - to), x0 + length, Pixel(y0 + h - from)};
        case 2: {
            // Rotation 0 mirrored through the rect's centre.
            const int cx2 = (rect_.Left + rect_.Right) / 2 * 2;
            const int cy2 = (rect_.Top + rect_.Bottom) / 2 * 2;
            return {Pixel(cx2 - x0 - to), cy2 - y0 - length, Pixel(cx2 - x0 - from), cy2 - y0};
        }
        case 3:
            return {x0 + w - length, Pixel(y0 + from), x0 + w, Pixel(y0 + to)};
        default:
            return {Pixel(x0 + from), y0, Pixel(x0 + to), y0 + length};
    }
}

LabelRect CEan13Renderer::SymbolBox() const {
    return AlongTheAxis(0, ean13::kSymbolModules * module_, longBar_);
}

LabelPoint CEan13Renderer::TextStart(double offset) const {
    // Digits sit shortBar_ in from the edge the bars start at, just past the short bars' ends, and
    // offset along the symbol by the given number of modules.
    const int o = Pixel(offset * module_);
    const int w = rect_.Width();
    const int h = rect_.Height();
    switch (rotation_) {
        case 1:
            return {originX_ + shortBar_, originY_ + h - o};
        case 2:
            return {originX_ + w - o, originY_ + h - shortBar_};
        case 3:
            return {originX_ + w - shortBar_, originY_ + o};
        default:
            return {originX_ + o, originY_ + shortBar_};
    }
}
