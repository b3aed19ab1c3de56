#include "labelsmith/ean13renderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Ean13Renderer, CheckDigitReplacesTheThirteenthCharacter) {
    CEan13Renderer renderer;
    EXPECT_EQ(renderer.SetDigits("0123456789123"), 8);
    EXPECT_EQ(renderer.Digits(), (std::array<int, 13>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 8}));
    EXPECT_EQ(renderer.SetDigits("400638133393"), 1);
}

TEST(Ean13Renderer, ShortTextIsCompletedWithZerosAndNonDigitsCountAsZero) {
    CEan13Renderer renderer;
    renderer.SetDigits("123");
    EXPECT_EQ(renderer.Digits(), (std::array<int, 13>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    renderer.SetDigits("12A");
    EXPECT_EQ(renderer.Digits()[2], 0);
}

TEST(Ean13Renderer, ModulesFollowTheParityOfTheFirstDigit) {
    CEan13Renderer renderer;
    renderer.SetDigits("000000000000");
    EXPECT_EQ(renderer.ModulePattern().substr(3, 42),
              "000110100011010001101000110100011010001101");  // six zeros from set A
    renderer.SetDigits("900000000000");
    // 9 is A B B A B A: zeros from set B are 0100111
    EXPECT_EQ(renderer.ModulePattern().substr(3, 42), "000110101001110100111000110101001110001101");
    EXPECT_EQ(renderer.ModulePattern().size(), 95u);
}

TEST(Ean13Renderer, A90PixelItemUsesThreePixelModules) {
    CEan13Renderer renderer;
    renderer.SetDigits("0123456789123");
    renderer.SetDigitsFlag('B');
    renderer.FitToRect({10, 20, 200, 110});
    EXPECT_EQ(renderer.Module(), 3);
    EXPECT_EQ(renderer.ShortBar(), 70);
    EXPECT_EQ(renderer.LongBar(), 90);

    const Ean13Drawing drawing = renderer.Draw();
    ASSERT_FALSE(drawing.Bars.empty());
    const BarLine& startGuard = drawing.Bars.front();
    EXPECT_EQ(startGuard.From.X, 10 + 9 * 3);
    EXPECT_EQ(startGuard.To.Y - startGuard.From.Y, 90);
    EXPECT_EQ(startGuard.Width, 3);
    EXPECT_EQ(drawing.Bars[2].To.Y - drawing.Bars[2].From.Y, 70);  // first data bar
    EXPECT_EQ(drawing.Bars.back().From.X, 10 + 103 * 3);           // the symbol ends at 339
    EXPECT_EQ(drawing.FontHeight, 20);
    // One digit each, centred under its bars (the first in the quiet zone), inside the box.
    std::string digits;
    for (const TextRun& run : drawing.Texts) {
        digits += run.Text;
        EXPECT_EQ(run.Start.Y, 20 + 70);
    }
    EXPECT_EQ(digits, "0123456789128");
    EXPECT_EQ(drawing.Texts.front().Start.X, 10 + 14);  // 4.5 modules
    EXPECT_EQ(drawing.Texts[1].Start.X, 10 + 47);       // 15.5 modules
    EXPECT_EQ(drawing.Texts.back().Start.X, 10 + 293);  // 97.5 modules
}

// A tall box keeps the printer's module: its digits stay ten modules high, not 20/90 of the
// box, so that they stand side by side; the bars of the digits stop just above them.
TEST(Ean13Renderer, ATallBoxKeepsSmallDigitsAtItsBottom) {
    CEan13Renderer renderer;
    renderer.SetDigits("400638133393");
    renderer.SetDigitsFlag('B');
    renderer.FitToRect({0, 0, 600, 360});
    renderer.SetModule(4);
    EXPECT_EQ(renderer.ShortBar(), 320);
    const Ean13Drawing drawing = renderer.Draw();
    EXPECT_EQ(drawing.FontHeight, 40);
    EXPECT_EQ(drawing.Texts.front().Start.Y, 320);
    EXPECT_EQ(drawing.Bars.front().Box.Height(), 360);
}

TEST(Ean13Renderer, RotationDecidesTheBarsDirection) {
    CEan13Renderer renderer;
    renderer.SetDigits("0");
    renderer.SetRotation(1);
    renderer.FitToRect({0, 0, 90, 400});  // rotated: the width is the bar length
    EXPECT_EQ(renderer.Module(), 3);
    BarLine bar = renderer.Draw().Bars.front();
    EXPECT_EQ(bar.From.X, 0);
    EXPECT_EQ(bar.To.X, 90);
    EXPECT_EQ(bar.From.Y, 400 - 27);

    renderer.SetRotation(2);
    renderer.FitToRect({0, 0, 400, 90});
    bar = renderer.Draw().Bars.front();
    EXPECT_EQ(bar.From.X, 400 - 27);  // mirrored through the centre
    EXPECT_EQ(bar.From.Y, 90);

    renderer.SetRotation(4);
    EXPECT_TRUE(renderer.Draw().Bars.empty());
}

// Which pixels along the symbol's axis the bars cover, counted from two before module 0's middle.
std::vector<bool> CoveredAlongTheAxis(const CEan13Renderer& renderer, int origin, int sign) {
    std::vector<bool> covered(700);
    for (const BarLine& bar : renderer.Draw().Bars) {
        const bool across = bar.From.Y == bar.To.Y;
        const int from = across ? bar.Box.Top : bar.Box.Left;
        const int to = across ? bar.Box.Bottom : bar.Box.Right;
        for (int pixel = from; pixel < to; ++pixel) {
            covered.at(2 + sign * (pixel - origin)) = true;
        }
    }
    return covered;
}

TEST(Ean13Renderer, AModuleOfPartPixelsLaysEveryModuleWhereItFallsWithoutGaps) {
    CEan13Renderer renderer;
    renderer.SetDigits("400638133393");
    const double m = 4.5;  // 0.34 mm at 13.2 pixels a millimetre
    struct Case {
        int rotation;
        LabelRect rect;
        int origin;  // module 0's middle along the axis
        int sign;
    };
    for (const Case& c : {Case{0, {10, 20, 600, 110}, 10, 1}, Case{1, {10, 20, 100, 620}, 620, -1},
                          Case{3, {10, 20, 100, 620}, 20, 1}}) {
        SCOPED_TRACE(c.rotation);
        renderer.SetRotation(c.rotation);
        renderer.FitToRect(c.rect);
        renderer.SetModule(m);
        const std::vector<bool> covered = CoveredAlongTheAxis(renderer, c.origin, c.sign);
        const std::string modules = renderer.ModulePattern();
        for (int i = 0; i < 95; ++i) {
            const int middle = static_cast<int>((9 + i) * m) + 2;
            EXPECT_EQ(covered[middle], modules[i] == '1') << "module " << 9 + i;
        }
        const LabelRect symbol = renderer.SymbolBox();
        EXPECT_NEAR(c.rotation % 2 ? symbol.Height() : symbol.Width(), 113 * m, 1);
    }
    // The start guard's first bar and the end guard's last bar, 95 modules apart.
    renderer.SetRotation(0);
    renderer.FitToRect({10, 20, 600, 110});
    renderer.SetModule(m);
    const Ean13Drawing drawing = renderer.Draw();
    EXPECT_NEAR(drawing.Bars.back().Box.Right - drawing.Bars.front().Box.Left, 95 * m, 1);
    EXPECT_EQ(drawing.Bars.front().Box.Height(), 90);
    // The symbol starts at its origin, as the printer puts it: one at the label's edge is on it.
    EXPECT_EQ(renderer.SymbolBox(), (LabelRect{10, 20, 10 + 509, 110}));
}

TEST(Ean13Renderer, FlagNDrawsOnlyBars) {
    CEan13Renderer renderer;
    renderer.SetDigits("0123456789123");
    renderer.SetDigitsFlag('N');
    renderer.FitToRect({0, 0, 300, 90});
    const Ean13Drawing drawing = renderer.Draw();
    EXPECT_TRUE(drawing.Texts.empty());
    EXPECT_FALSE(drawing.Bars.empty());
}

}  // namespace
