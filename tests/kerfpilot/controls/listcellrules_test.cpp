/*
 * Checks the list helpers: a column set that holds each column once, finding the column under an x
 * position and the left edge of a column, the scroll that brings a cell into view, and filtering
 * typed and pasted characters against a set of valid characters.
 */
#include "kerfpilot/controls/listcellrules.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ListColumnSet, AddsOnceAndRemoves) {
    ListColumnSet columns;
    columns.Set(2, true);
    // A second add of the same column leaves no duplicate, so the one removal below clears it.
    columns.Set(2, true);
    EXPECT_TRUE(columns.Contains(2));
    columns.Set(2, false);
    EXPECT_FALSE(columns.Contains(2));
    columns.Set(3, false);
    EXPECT_FALSE(columns.Contains(3));
}

TEST(ListCells, PointsFallInTheFirstColumnWhoseSpanHoldsThem) {
    // Starting at x 10, the columns cover 10..60, 61..160 and 161..190, so 9 and 191 hit no
    // column, and column 2 starts at 10 + 50 + 100 = 160.
    const std::array widths{50, 100, 30};
    EXPECT_EQ(ColumnAtX(widths, 10, 9), -1);
    EXPECT_EQ(ColumnAtX(widths, 10, 10), 0);
    EXPECT_EQ(ColumnAtX(widths, 10, 60), 0);  // a shared edge belongs to the left column
    EXPECT_EQ(ColumnAtX(widths, 10, 61), 1);
    EXPECT_EQ(ColumnAtX(widths, 10, 190), 2);
    EXPECT_EQ(ColumnAtX(widths, 10, 191), -1);
    EXPECT_EQ(ColumnLeft(widths, 10, 2), 160);
}

TEST(ListCells, ScrollsAPartlyHiddenCellIntoView) {
    EXPECT_EQ(ScrollToShowCell(20, 50, 0, 200), 0);
    // The cell spans 180..230 in a client 200 wide, so it scrolls by the 30 hidden pixels; a cell
    // wholly outside scrolls by its own left edge.
    EXPECT_EQ(ScrollToShowCell(180, 50, 0, 200), 30);   // right part hidden
    EXPECT_EQ(ScrollToShowCell(-40, 50, 0, 200), -40);  // left of the client
    EXPECT_EQ(ScrollToShowCell(260, 50, 0, 200), 260);  // right of the client
}

TEST(ListCells, ValidCharactersFilterTypingAndPasting) {
    EXPECT_TRUE(TypedCharAllowed(U"", U'x'));
    EXPECT_TRUE(TypedCharAllowed(U"0123456789", U'5'));
    EXPECT_FALSE(TypedCharAllowed(U"0123456789", U'x'));
    for (char32_t control : {0x03, 0x08, 0x16, 0x18}) {
        EXPECT_TRUE(TypedCharAllowed(U"0", control)) << int(control);
    }
    EXPECT_FALSE(PasteAllowed(U"", U"abc"));
    EXPECT_TRUE(PasteAllowed(U"0123456789", U"42"));
    EXPECT_FALSE(PasteAllowed(U"0123456789", U"4x2"));
}

}  // namespace
