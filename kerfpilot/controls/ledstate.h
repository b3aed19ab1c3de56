#pragma once
// What a status LED shows: its colour code with a bright and a dark shade, its shape, and the
// blinking between the two shades on a timer.

#include <cstdint>
#include <optional>

struct LedRgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    bool operator==(const LedRgb&) const = default;
};

struct LedShades {
    LedRgb Bright;
    LedRgb Dark;
};

namespace led {
inline constexpr int kRed = 2001;
inline constexpr int kGreen = 2002;
inline constexpr int kBlue = 2003;
inline constexpr int kYellow = 2004;
inline constexpr int kRound = 3001;
inline constexpr int kSquare = 3002;
}  // namespace led

// None for a code outside 2001..2004: such a lamp has no pens and brushes.
std::optional<LedShades> ShadesOfLedColour(int colourCode);

enum class LedShade { Bright = 0, Dark = 1 };

// What the window must do after a change.
enum class LedAction { None, RedrawNow, StartTimer, StopTimer };

class LedState {
public:
    // Stores all three and the period as the saved one; a period above 0 starts the timer.
    LedAction SetLed(int colourCode, int shapeCode, int periodMs);
    // The same without the saved period; steady lamps redraw at once.
    LedAction UpdateLed(int colourCode, int shapeCode, int periodMs);
    // A blink tick: toggles the shade, or stops the timer once the period is 0.
    LedAction OnTimerTick();
    // A paint draws only a steady lamp, always in its bright shade.
    bool PaintBright();

    int ColourCode() const { return colourCode_; }
    int ShapeCode() const { return shapeCode_; }
    int PeriodMs() const { return periodMs_; }
    int SavedPeriodMs() const { return savedPeriodMs_; }
    LedShade ShownShade() const { return shown_; }
    bool IsSteady() const { return periodMs_ <= 0; }
    // The colour of the shade shown; none without valid shades.
    std::optional<LedRgb> ShownColour() const;

private:
    int colourCode_ = led::kGreen;
    int shapeCode_ = led::kRound;
    int periodMs_ = 0;
    int savedPeriodMs_ = 0;
    LedShade shown_ = LedShade::Bright;
};
