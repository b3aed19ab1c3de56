/*
 * LedState keeps a lamp's colour code, shape and blink period, and each call returns what the
 * caller must do next: nothing, redraw now, start the timer or stop it. ShadesOfLedColour gives
 * the bright and dark shade of each known colour code and nothing for any other code. Timer ticks
 * switch between the shades. When blinking ends, the last shade stays until the next paint asks
 * for bright.
 */
#include "kerfpilot/controls/ledstate.h"

#include <gtest/gtest.h>

namespace {

TEST(LedColours, CodesGiveTheirBrightAndDarkShades) {
    struct Case {
        int code;
        LedRgb bright, dark;
    };
    const Case cases[] = {
        {led::kRed, {250, 0, 0}, {150, 0, 0}},
        {led::kGreen, {0, 250, 0}, {0, 150, 0}},
        {led::kBlue, {0, 0, 250}, {0, 0, 150}},
        {led::kYellow, {200, 200, 0}, {150, 150, 0}},
    };
    for (const auto& c : cases) {
        const auto shades = ShadesOfLedColour(c.code);
        ASSERT_TRUE(shades) << c.code;
        EXPECT_EQ(shades->Bright, c.bright) << c.code;
        EXPECT_EQ(shades->Dark, c.dark) << c.code;
    }
    // Codes outside the four listed give no shades.
    EXPECT_FALSE(ShadesOfLedColour(2000));
    EXPECT_FALSE(ShadesOfLedColour(2005));
}

TEST(LedState, ANewLampIsSteadyRoundGreen) {
    // A new lamp is steady round green and shows the bright green shade.
    const LedState lamp;
    EXPECT_EQ(lamp.ColourCode(), led::kGreen);
    EXPECT_EQ(lamp.ShapeCode(), led::kRound);
    EXPECT_TRUE(lamp.IsSteady());
    EXPECT_EQ(lamp.ShownColour(), (LedRgb{0, 250, 0}));
}

TEST(LedState, SteadyUpdateRedrawsAtOnceAndBlinkingRunsATimer) {
    LedState lamp;
    // Setting the look the lamp already has asks for nothing.
    EXPECT_EQ(lamp.SetLed(led::kGreen, led::kRound, 0), LedAction::None);
    EXPECT_EQ(lamp.UpdateLed(led::kRed, led::kRound, 0), LedAction::RedrawNow);
    EXPECT_EQ(lamp.ShownColour(), (LedRgb{250, 0, 0}));
    // A non-zero period makes the lamp blink, so the caller must start a timer rather than redraw.
    EXPECT_EQ(lamp.SetLed(led::kBlue, led::kSquare, 500), LedAction::StartTimer);
    EXPECT_EQ(lamp.UpdateLed(led::kBlue, led::kSquare, 250), LedAction::StartTimer);
    EXPECT_EQ(lamp.SavedPeriodMs(), 500);  // only SetLed saves the period
}

TEST(LedState, ASteadyLampToldItsOwnLookAgainIsNotRedrawn) {
    LedState lamp;
    lamp.SetLed(led::kGreen, led::kRound, 0);
    // A steady lamp asked for its own colour and shape again needs no redraw, while a shape change
    // does.
    EXPECT_EQ(lamp.UpdateLed(led::kGreen, led::kRound, 0), LedAction::None);
    EXPECT_EQ(lamp.UpdateLed(led::kGreen, led::kSquare, 0), LedAction::RedrawNow);
    lamp.UpdateLed(led::kGreen, led::kSquare, 500);
    // From blinking to steady in the same colour: the shade may be the dark one.
    EXPECT_EQ(lamp.UpdateLed(led::kGreen, led::kSquare, 0), LedAction::RedrawNow);
}

TEST(LedState, BlinkTicksAlternateAndAStopKeepsTheLastShadeUntilThePaint) {
    LedState lamp;
    lamp.SetLed(led::kYellow, led::kRound, 500);
    EXPECT_FALSE(lamp.PaintBright());  // a blinking lamp is drawn by its ticks only
    // The first tick after blinking starts switches to the dark shade and asks for a redraw.
    EXPECT_EQ(lamp.OnTimerTick(), LedAction::RedrawNow);
    EXPECT_EQ(lamp.ShownShade(), LedShade::Dark);
    EXPECT_EQ(lamp.ShownColour(), (LedRgb{150, 150, 0}));
    lamp.OnTimerTick();
    // Three ticks alternate dark, bright and dark, so the lamp is dark when it is made steady.
    lamp.OnTimerTick();
    lamp.UpdateLed(led::kYellow, led::kRound, 0);
    // The tick after the lamp turns steady stops the timer and leaves the dark shade in place.
    EXPECT_EQ(lamp.OnTimerTick(), LedAction::StopTimer);
    EXPECT_EQ(lamp.ShownShade(), LedShade::Dark);
    // The next paint returns true and brings the lamp back to bright.
    EXPECT_TRUE(lamp.PaintBright());
    EXPECT_EQ(lamp.ShownShade(), LedShade::Bright);
}

TEST(LedState, AnUnknownColourShowsNothing) {
    LedState lamp;
    lamp.UpdateLed(1999, led::kRound, 0);
    // An unknown colour code gives no colour to show.
    EXPECT_FALSE(lamp.ShownColour());
}

}  // namespace
