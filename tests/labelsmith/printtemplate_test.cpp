/*
 * Drives a CPrintTemplate through its item list, selection and label rectangle. Items come from
 * the Item fixture, are hit-tested, selected and removed by index, and SetLabelRect rescales every
 * item and its grips to a new label rectangle. Modified is cleared by hand before the step under
 * test, so only that step can set it.
 */
#include "labelsmith/printtemplate.h"
#include "tests/labelsmith/itemfixture.h"

#include <gtest/gtest.h>

namespace {

// Point (20,20) lies in items 0, 1 and 2, and the static text at index 1 wins. (55,55) lies only
// in the two rectangles, and the later one, index 2, wins. Item 3 runs from x 90 back to x 20, so
// (50,90) falls through to the outer rectangle.
TEST(PrintTemplate, HitTestPrefersAnyItemOverRectanglesAndTheLastRectangle) {
    CPrintTemplate layout;
    layout.AddItem(Item(ItemKind::Rectangle, {0, 0, 100, 100}));
    layout.AddItem(Item(ItemKind::StaticText, {10, 10, 50, 30}));
    layout.AddItem(Item(ItemKind::Rectangle, {5, 5, 60, 60}));
    layout.AddItem(Item(ItemKind::HorizontalLine, {90, 90, 20, 91}));  // drawn right to left

    EXPECT_EQ(layout.HitTest({20, 20}), 1);
    EXPECT_EQ(layout.HitTest({55, 55}), 2);
    EXPECT_EQ(layout.HitTest({80, 80}), 0);
    EXPECT_EQ(layout.HitTest({50, 90}), 0);  // the reversed line is never found
    EXPECT_EQ(layout.HitTest({200, 200}), -1);
}

TEST(PrintTemplate, AddItemComputesGripsAndSelects) {
    CPrintTemplate layout;
    const CLabelItem& stored = layout.AddItem(Item(ItemKind::Barcode, {10, 10, 30, 20}));
    // Grip 3 is the 5 by 5 square hanging off the item's bottom-right corner at (30,20).
    EXPECT_EQ(stored.Grips[3], (LabelRect{30, 20, 35, 25}));
    EXPECT_EQ(layout.Current, 0);
    EXPECT_TRUE(layout.Modified);
}

TEST(PrintTemplate, SelectionOutOfRangeGivesNone) {
    CPrintTemplate layout;
    for (int i = 0; i < 3; ++i) {
        layout.AddItem(Item(ItemKind::StaticText, {0, 0, 10, 10}));
    }
    EXPECT_EQ(layout.SelectItem(5), nullptr);
    // Selecting past the end still stores the index; only the returned pointer and GetCurItem show
    // that there is no item.
    EXPECT_EQ(layout.Current, 5);
    EXPECT_EQ(layout.GetCurItem(), nullptr);
    EXPECT_EQ(layout.SelectItem(1), &layout.Items[1]);
}

TEST(PrintTemplate, RemoveCurItemOnlyMarksWhatItRemoves) {
    CPrintTemplate layout;
    layout.AddItem(Item(ItemKind::StaticText, {0, 0, 10, 10}));
    layout.Modified = false;
    layout.SelectItem(-1);
    layout.RemoveCurItem();
    EXPECT_EQ(layout.Items.size(), 1u);
    EXPECT_FALSE(layout.Modified);

    layout.SelectItem(0);
    // Removing the only item leaves nothing current, so the result is null and Current drops to
    // -1.
    EXPECT_EQ(layout.RemoveCurItem(), nullptr);
    EXPECT_TRUE(layout.Items.empty());
    EXPECT_TRUE(layout.Modified);
    EXPECT_EQ(layout.Current, -1);
}

TEST(PrintTemplate, ResetRestoresTheDefaults) {
    CPrintTemplate layout;
    layout.SetSize(80, 50);
    layout.AddItem(Item(ItemKind::StaticText, {0, 0, 10, 10}));
    layout.SetLabelRect({0, 0, 100, 100});
    layout.Modified = false;
    EXPECT_EQ(layout.Reset(), nullptr);
    // Reset gives back a 60 by 40 label rather than keeping the 80 by 50 set above.
    EXPECT_EQ(layout.Width, 60.0f);
    EXPECT_EQ(layout.Height, 40.0f);
    EXPECT_TRUE(layout.Items.empty());
    EXPECT_EQ(layout.LabelRectangle, LabelRect{});
    EXPECT_TRUE(layout.Modified);
}

TEST(PrintTemplate, DoublingTheLabelDoublesOffsetsAndSizes) {
    CPrintTemplate layout;
    layout.SetLabelRect({100, 50, 400, 250});
    layout.AddItem(Item(ItemKind::StaticText, {130, 80, 190, 110}));
    layout.Modified = false;

    layout.SetLabelRect({100, 50, 700, 450});
    // The label grows from 300x200 to 600x400. The item's offset from the label corner, (30,30),
    // doubles to (60,60), which places it at (160,110). Its 60x30 size becomes 120x60, so it ends
    // at (280,170).
    EXPECT_EQ(layout.Items[0].Rect, (LabelRect{160, 110, 280, 170}));
    EXPECT_EQ(layout.Items[0].Grips[3], (LabelRect{280, 170, 285, 175}));
    EXPECT_TRUE(layout.Modified);
}

TEST(PrintTemplate, SetLabelRectMarksOnlyWhenItemsMove) {
    CPrintTemplate layout;
    layout.SetLabelRect({0, 0, 300, 200});
    EXPECT_EQ(layout.LabelRectangle, (LabelRect{0, 0, 300, 200}));
    EXPECT_FALSE(layout.Modified);

    layout.AddItem(Item(ItemKind::StaticText, {10, 10, 50, 30}));
    layout.Modified = false;
    layout.SetLabelRect({0, 0, 300, 200});
    EXPECT_FALSE(layout.Modified);
}

TEST(PrintTemplate, RepeatedResizingGivesTheLayoutBackExactly) {
    CPrintTemplate layout;
    const LabelRect normal{37, 41, 337, 241};
    layout.SetLabelRect(normal);
    const LabelRect line{57, 61, 250, 62};
    const LabelRect text{101, 99, 173, 127};
    layout.AddItem(Item(ItemKind::HorizontalLine, line));
    layout.AddItem(Item(ItemKind::StaticText, text));
    // Twenty round trips between a 300x200 and a 517x345 label must leave neither item drifted by
    // rounding.
    for (int i = 0; i < 20; ++i) {
        layout.SetLabelRect({12, 9, 529, 354});  // maximised
        layout.SetLabelRect(normal);
    }
    EXPECT_EQ(layout.Items[0].Rect, line);
    EXPECT_EQ(layout.Items[1].Rect, text);
}

TEST(PrintTemplate, AThinLineKeepsOnePixelInASmallLabelAndComesBackWhole) {
    CPrintTemplate layout;
    layout.SetLabelRect({0, 0, 1000, 1000});
    layout.AddItem(Item(ItemKind::HorizontalLine, {100, 100, 400, 101}));
    layout.SetLabelRect({0, 0, 100, 100});
    // At a tenth of the scale the line would be 0.1 high, so it keeps a height of 1. Scaled back,
    // its bottom is 101, not 110.
    EXPECT_EQ(layout.Items[0].Rect, (LabelRect{10, 10, 40, 11}));
    layout.SetLabelRect({0, 0, 1000, 1000});
    EXPECT_EQ(layout.Items[0].Rect, (LabelRect{100, 100, 400, 101}));
}

TEST(PrintTemplate, RescalingToOrFromAnEmptyRectMovesNothing) {
    CPrintTemplate layout;
    layout.SetLabelRect({0, 0, 300, 200});
    layout.AddItem(Item(ItemKind::StaticText, {10, 10, 50, 30}));
    layout.Modified = false;

    // An empty target is ignored, so neither the label rectangle nor the items change.
    layout.SetLabelRect({0, 0, 0, 0});  // a minimised window
    EXPECT_EQ(layout.LabelRectangle, (LabelRect{0, 0, 300, 200}));
    EXPECT_EQ(layout.Items[0].Rect, (LabelRect{10, 10, 50, 30}));

    layout.LabelRectangle = {};  // as read from a file that stored none
    // From an empty label rectangle there is no scale to take, so the new rectangle is only stored
    // and the items stay put.
    layout.SetLabelRect({0, 0, 600, 400});
    EXPECT_EQ(layout.LabelRectangle, (LabelRect{0, 0, 600, 400}));
    EXPECT_EQ(layout.Items[0].Rect, (LabelRect{10, 10, 50, 30}));
    EXPECT_FALSE(layout.Modified);
}

TEST(PrintTemplate, ToLabelOriginMakesCoordinatesLabelRelative) {
    CPrintTemplate layout;
    layout.SetLabelRect({100, 50, 400, 250});
    const CLabelItem moved = layout.ToLabelOrigin(Item(ItemKind::StaticText, {130, 80, 190, 110}));
    // Subtracting the label corner (100,50) gives 130-100=30, 80-50=30, 190-100=90 and 110-50=60.
    EXPECT_EQ(moved.Rect, (LabelRect{30, 30, 90, 60}));
}

}  // namespace
