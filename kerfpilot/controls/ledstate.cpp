/*
 * Turns the screens' colour, shape and period calls into what the window must do next: start or
 * stop the blink timer, redraw, or nothing. Timer ticks toggle the shade, and painting a steady
 * lamp sets it back to bright.
 */
#include "kerfpilot/controls/ledstate.h"

std::optional<LedShades> ShadesOfLedColour(int colourCode) {
    switch (colourCode) {
        case led::kRed:
            return LedShades{{250, 0, 0}, {150, 0, 0}};
        case led::kGreen:
            return LedShades{{0, 250, 0}, {0, 150, 0}};
        case led::kBlue:
            return LedShades{{0, 0, 250}, {0, 0, 150}};
        case led::kYellow:
            return LedShades{{200, 200, 0}, {150, 150, 0}};
        default:
            return std::nullopt;
    }
}

LedAction LedState::SetLed(int colourCode, int shapeCode, int periodMs) {
    colourCode_ = colourCode;
    shapeCode_ = shapeCode;
    periodMs_ = savedPeriodMs_ = periodMs;
    // A steady lamp set here gets no redraw request.
    return periodMs > 0 ? LedAction::StartTimer : LedAction::None;
}

LedAction LedState::UpdateLed(int colourCode, int shapeCode, int periodMs) {
    // A steady lamp told its own look again is not drawn again: the screens set every lamp on
    // every PLC update.
    const bool unchanged =
        IsSteady() && periodMs <= 0 && colourCode == colourCode_ && shapeCode == shapeCode_;
    colourCode_ = colourCode;
    shapeCode_ = shapeCode;
    periodMs_ = periodMs;
    if (periodMs > 0) {
        return LedAction::StartTimer;
    }
    return unchanged ? LedAction::None : LedAction::RedrawNow;
}

LedAction LedState::OnTimerTick() {
    // A timer still running after UpdateLed made the lamp steady stops on its next tick.
    if (periodMs_ <= 0) {
        return LedAction::StopTimer;
    }
    shown_ = shown_ == LedShade::Bright ? LedShade::Dark : LedShade::Bright;
    return LedAction::RedrawNow;
}

bool LedState::PaintBright() {
    if (!IsSteady()) {
        return false;
    }
    shown_ = LedShade::Bright;
    return true;
}

std::optional<LedRgb> LedState::ShownColour() const {
    const auto shades = ShadesOfLedColour(colourCode_);
    if (!shades) {
        return std::nullopt;
    }
    return shown_ == LedShade::Bright ? shades->Bright : shades->Dark;
}
