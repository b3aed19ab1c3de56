#include "kerfpilot/plc/signalgrid.h"

#include <gtest/gtest.h>

namespace {

// Group boxes as the 1.5 px dialog units place them.
constexpr GridRect kInputBox{12, 10, 985, 267};
constexpr GridRect kOutputBox{12, 277, 985, 291};
constexpr GridRect kMarkerBox{12, 10, 985, 516};

TEST(SignalGrid, SixColumnsOfNineRowsFromEachBoxsInnerTop) {
    // Inner: 977 x 233, cells 162 x 25.
    const GridCell first = SignalCell(kInputBox, 0);
    EXPECT_EQ(first.Lamp, (GridRect{15, 40, 20, 20}));
    EXPECT_EQ(first.Text, (GridRect{36, 40, 138, 21}));
    const GridCell seventh = SignalCell(kInputBox, 7);
    EXPECT_EQ(seventh.Row, 1);
    EXPECT_EQ(seventh.Lamp, (GridRect{15 + 162, 65, 20, 20}));
    // The outputs start inside their own box, not at a fixed height.
    EXPECT_EQ(SignalCell(kOutputBox, 0).Lamp.Y, 307);
}

TEST(SignalGrid, FiftyFifthSignalGoesToRowTenBelowTheBox) {
    const GridCell last = SignalCell(kInputBox, 53);
    EXPECT_EQ(last.Row, 8);
    EXPECT_LT(last.Lamp.Y + last.Lamp.Height, kInputBox.Y + kInputBox.Height);
    const GridCell past = SignalCell(kInputBox, 54);
    EXPECT_EQ(past.Row, 9);
    EXPECT_EQ(past.Column, 0);
    EXPECT_EQ(past.Lamp.Y, 40 + 9 * 25);
}

TEST(MarkerGrid, SixColumnsOfEighteenRows) {
    // Inner: 977 x 482, cells 162 x 26.
    const GridCell first = MarkerCell(kMarkerBox, 0);
    EXPECT_EQ(first.Lamp, (GridRect{17, 30, 30, 22}));
    EXPECT_EQ(first.Text, (GridRect{48, 30, 126, 22}));
    const GridCell last = MarkerCell(kMarkerBox, 107);
    EXPECT_EQ(last.Row, 17);
    EXPECT_EQ(last.Column, 5);
    EXPECT_LE(last.Lamp.Y + last.Lamp.Height, kMarkerBox.Y + kMarkerBox.Height);
    const GridCell past = MarkerCell(kMarkerBox, 108);
    EXPECT_EQ(past.Row, 18);  // the nineteenth row
    EXPECT_EQ(past.Lamp, (GridRect{17, 30 + 18 * 26, 30, 22}));
}

}  // namespace
