/*
 * Tests the editor's page and value logic: where the label page and its rulers sit in a window and
 * where ruler ticks fall, how turned texts and barcode bars are placed on an item's box, which
 * field value a text or barcode shows and when a barcode value is unprintable, how items and
 * barcode modules scale from screen pixels to printer dots, and what the text, barcode, line and
 * size dialog models accept or refuse. Every test checks free functions or model members directly
 * on items built through the shared Item fixture, with rect and point expectations worked out from
 * the sizes given.
 */
#include "labelsmith/pagelayout.h"

#include <gtest/gtest.h>

#include "labelsmith/barcodevalue.h"
#include "labelsmith/propertymodels.h"
#include "tests/labelsmith/itemfixture.h"

namespace {

TEST(PageLayout, FitsTheLabelWithRulersBesideIt) {
    // In an 800 by 600 window the 60 by 40 mm page is 720 by 482 px; the horizontal ruler is 12 px
    // tall with its bottom at 58, one above the page's top 59, and the vertical ruler 12 px wide
    // with its right at 39, one left of the page.
    const PageLayout layout = LayoutPage(800, 600, 60.0f, 40.0f);
    EXPECT_EQ(layout.Page, (LabelRect{40, 59, 760, 541}));
    EXPECT_EQ(layout.HorizontalRuler, (LabelRect{40, 46, 760, 58}));
    EXPECT_EQ(layout.VerticalRuler, (LabelRect{27, 59, 39, 541}));
    // A wide window shrinks the page from the sides; a zero height counts as 20.
    EXPECT_EQ(LayoutPage(1000, 300, 60.0f, 40.0f).Page, (LabelRect{297, 15, 703, 285}));
    EXPECT_EQ(LayoutPage(600, 0, 60.0f, 40.0f).Page, LayoutPage(600, 20, 60.0f, 40.0f).Page);
}

TEST(PageLayout, RulerTicksOneAMillimetreLongerEveryFiveAndTen) {
    const PageLayout layout = LayoutPage(800, 600, 60.0f, 40.0f);
    // 720 px for 60 mm is 12 px a millimetre, so the first of the 59 inner ticks stands at 40 + 12
    // = 52. Ticks rise from the ruler's bottom edge, 3 px long, 6 at every fifth and 9 at every
    // tenth millimetre.
    const auto ticks = HorizontalRulerTicks(layout.HorizontalRuler, 60.0f);
    ASSERT_EQ(ticks.size(), 59u);
    EXPECT_EQ(ticks[0].From.X, 52);  // 720 / 60 a millimetre
    EXPECT_EQ(ticks[0].From.Y, 58);
    EXPECT_EQ(ticks[0].To.Y, 46 + 9);
    EXPECT_EQ(ticks[4].To.Y, 46 + 6);
    EXPECT_EQ(ticks[9].To.Y, 46 + 3);
    // Down the side 482 / 40 = 12.05 px a millimetre; the tenth tick, 10 x 12.05 = 120.5, lands at
    // 120 and reaches 9 px in from the ruler's right edge.
    const auto down = VerticalRulerTicks(layout.VerticalRuler, 40.0f);
    ASSERT_EQ(down.size(), 39u);
    EXPECT_EQ(down[9].From, (LabelPoint{27 + 3, 59 + 120}));
    EXPECT_EQ(down[9].To, (LabelPoint{39, 59 + 120}));
}

// Not centred, a turned text stands at its box's top-left corner, as the label printer sets it.
TEST(TextPlacement, TurnedTextsStartAtTheirEdgeAndCentreAlongIt) {
    CLabelItem text = Item(ItemKind::StaticText, {10, 20, 110, 60});
    struct Case {
        int rotation;
        bool centred;
        std::optional<LabelPoint> start;
        int fontHeight;
    };
    for (const Case& c :
         {Case{0, false, std::nullopt, 40}, Case{1, false, LabelPoint{10, 40}, 100},
          Case{1, true, LabelPoint{10, 50}, 100}, Case{2, false, LabelPoint{30, 60}, 40},
          Case{2, true, LabelPoint{70, 60}, 40}, Case{3, true, LabelPoint{110, 30}, 100},
          Case{4, false, std::nullopt, 40}}) {
        // Rotations 0 and 4 give no start. For the 100 by 40 box the font height is the box's
        // height, 40, for rotations 0, 2 and 4 and its width, 100, for 1 and 3; centring moves the
        // start along its edge, from y 40 to 50 for rotation 1 and from x 30 to 70 for rotation 2.
        text.Rotation = c.rotation;
        text.TextFormat = kTextSingleLine | (c.centred ? kTextCentred : 0);
        const auto start = RotatedTextStart(text, 20);
        EXPECT_EQ(start.has_value(), c.start.has_value()) << c.rotation;
        if (start && c.start) {
            EXPECT_EQ(*start, *c.start) << c.rotation << c.centred;
        }
        EXPECT_EQ(TextFontHeight(text), c.fontHeight) << c.rotation;
    }
}

TEST(ShownValues, FieldsGiveValuesAndBarcodesWhatFitsTheirSymbology) {
    const std::vector<std::string> values = {"12-34", "400638133393", "4006381333931",
                                             "4006381333932"};
    // An unbound dynamic text shows its own text, a bound one its field's value, and a field past
    // the end of the values shows nothing at all.
    CLabelItem dynamic = Item(ItemKind::DynamicText, {0, 0, 10, 10});
    dynamic.Text = "示例";
    EXPECT_EQ(ShownText(dynamic, values), "示例");
    dynamic.FieldIndex = 0;
    EXPECT_EQ(ShownText(dynamic, values), "12-34");
    dynamic.FieldIndex = 4;
    EXPECT_EQ(ShownText(dynamic, values), std::nullopt);

    CLabelItem barcode = BoundBarcode({0, 0, 10, 10}, -1, 13);
    barcode.Text = "0123456789123";
    EXPECT_EQ(ShownBarcodeText(barcode, values), "0123456789123");
    EXPECT_FALSE(IsUnprintableBarcode(barcode, values)) << "its own text prints as EAN-13 does";
    // An empty template has no barcode, so no unprintable value is reported.
    EXPECT_FALSE(UnprintableBarcodeValue(CPrintTemplate{}, values));
    // Only EAN-13 codes show in an EAN-13; anything else would scan as another number.
    for (const auto& [field, shown] :
         std::vector<std::pair<int, std::optional<std::string>>>{{0, std::nullopt},
                                                                 {1, "400638133393"},
                                                                 {2, "4006381333931"},
                                                                 {3, std::nullopt},
                                                                 {4, std::nullopt}}) {
        // For EAN-13 a 12-digit value or a 13-digit one with the right check digit shows; "12-34"
        // and the wrong check digit 2 are unprintable, while field 4, past the values, shows
        // nothing and is not called unprintable.
        barcode.FieldIndex = field;
        EXPECT_EQ(ShownBarcodeText(barcode, values), shown) << field;
        EXPECT_EQ(IsUnprintableBarcode(barcode, values), field == 0 || field == 3) << field;
    }
    CPrintTemplate layout;
    barcode.FieldIndex = 3;
    layout.AddItem(barcode);
    // UnprintableBarcodeValue returns the value the template's barcode cannot print.
    EXPECT_EQ(UnprintableBarcodeValue(layout, values), "4006381333932");
    // Code 39 holds "12-34"; its own text it cannot hold is said too.
    barcode.Symbology = 2;
    barcode.FieldIndex = 0;
    EXPECT_EQ(ShownBarcodeText(barcode, values), "12-34");
    barcode.FieldIndex = -1;
    // Symbology 2 takes the field's "12-34" but not the barcode's own text "a;b".
    barcode.Text = "a;b";
    EXPECT_TRUE(IsUnprintableBarcode(barcode, values));
}

TEST(SymbolPlacement, AnUprightBoxTurnsWithItsItemAsTheLabelPrinterPlacesIt) {
    CLabelItem barcode = Item(ItemKind::Barcode, {100, 50, 300, 90});
    const LabelRect upright{10, 0, 14, 30};  // a bar 4 px wide, 30 long
    const std::vector<LabelRect> placed = {
        {110, 50, 114, 80}, {100, 76, 130, 80}, {286, 60, 290, 90}, {270, 60, 300, 64}};
    for (int rotation = 0; rotation < 4; ++rotation) {
        barcode.Rotation = rotation;
        // The item is 200 by 40 at (100, 50). Rotation 0 offsets the bar by the item's top-left;
        // rotation 1 puts x at 100 + 0..30 and y at 90 - 14..90 - 10; rotation 2 mirrors both, x
        // from 300 - 14 and y from 90 - 30; rotation 3 runs x from 300 - 30 and y from 50 + 10.
        EXPECT_EQ(PlaceBoxOnItem(barcode, upright), placed[rotation]) << rotation;
    }
    // The loop leaves rotation 3 set.
    EXPECT_EQ(BarcodeHeight(barcode), 200) << "turned a quarter: its width";
}

TEST(PrinterScaling, TheLabelPrintsAtItsTrueSize) {
    CPrintTemplate layout;
    layout.LabelRectangle = {40, 59, 760, 541};  // 720 px for 60 mm
    const CLabelItem line = Item(ItemKind::HorizontalLine, {640, 99, 40, 101});
    // Offsets are taken from the label's top-left and go through millimetres at 12 px a millimetre
    // across: 600 px / 12 = 50 mm, x 300 / 25.4 = 590.55, kept as 590; 40 x 40 / 482 = 3.32 mm
    // gives 39.2, kept as 39.
    const auto scaled = ScaleForPrinter(layout, line, 300, 300);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->Rect.Left, 0);
    EXPECT_EQ(scaled->Rect.Right, 590);  // 50 mm at 300 dpi, edges put in order
    EXPECT_EQ(scaled->Rect.Top, 39);     // 40 px of 482 for 40 mm
    layout.LabelRectangle = {};
    // With an empty label rect there is no scale, so no scaled item.
    EXPECT_FALSE(ScaleForPrinter(layout, line, 300, 300));
}

TEST(PrinterScaling, ABarcodesModuleIsThePrintersWhateverItsBox) {
    CPrintTemplate layout;
    layout.LabelRectangle = {40, 59, 760, 539};  // 12 pixels a millimetre across, 12 down
    CLabelItem barcode = Item(ItemKind::Barcode, {100, 100, 700, 200});
    // The module is 0.34 mm whatever the box's size, here times the 12 px a millimetre across the
    // label.
    EXPECT_DOUBLE_EQ(BarcodeModulePixels(barcode, ScreenScale(layout)), 0.34 * 12);
    layout.LabelRectangle.Bottom = 59 + 400;  // 10 a millimetre down: a turned symbol's axis
    barcode.Rotation = 3;
    EXPECT_DOUBLE_EQ(BarcodeModulePixels(barcode, ScreenScale(layout)), 0.34 * 10);
    barcode.Rotation = 0;
    // With no label-printer resolution (0) the module is exact: 0.34 x 300 / 25.4 = 4.016 dots.
    EXPECT_NEAR(BarcodeModulePixels(barcode, PrinterScale(300, 300, 0)), 4.016, 0.001);
    // On a label printer's queue the module is whole dots of it, the nearest (0.34 mm is 2.7
    // dots at 203 dpi), and the screen shows that module.
    EXPECT_DOUBLE_EQ(BarcodeModulePixels(barcode, PrinterScale(203, 203, 203)), 3);
    EXPECT_DOUBLE_EQ(BarcodeModulePixels(barcode, PrinterScale(600, 600, 203)), 3 * 600 / 203.0);
    EXPECT_DOUBLE_EQ(BarcodeModulePixels(barcode, ScreenScale(layout, 203)), 3 * 25.4 / 203 * 12);
}

TEST(TextPlacement, ATextsBoxFollowsItsTurnAndTellsWhenItRunsOffTheLabel) {
    CLabelItem text = Item(ItemKind::StaticText, {10, 20, 110, 60});
    struct Case {
        int rotation;
        int format;
        LabelRect box;  // of a text 50 long and 30 high
    };
    for (const Case& c : {Case{0, 0, {10, 20, 60, 50}}, Case{0, kTextCentred, {35, 20, 85, 50}},
                          Case{1, 0, {10, 20, 40, 70}}, Case{2, 0, {10, 30, 60, 60}},
                          Case{3, 0, {80, 20, 110, 70}}}) {
        text.Rotation = c.rotation;
        text.TextFormat = c.format;
        // For a 50 by 30 text in the 100 by 40 box, centring shifts it by (100 - 50) / 2 = 25;
        // rotations 1 and 3 swap its sides to 30 by 50, rotation 3 against the right edge (110 -
        // 30 = 80), and rotation 2 sits it on the bottom (60 - 30 = 30).
        EXPECT_EQ(TextBox(text, 50, 30), c.box) << c.rotation;
    }
    text.Rotation = 4;
    // Rotation 4 is outside 0..3 and gives no box.
    EXPECT_FALSE(TextBox(text, 50, 30));

    const LabelRect label{0, 0, 100, 80};
    // A box exactly filling the label stays on it; crossing any edge by one pixel runs off, and
    // with its edges out of order the last box still counts as off, its -5 lying above the label.
    EXPECT_FALSE(RunsOffLabel({0, 0, 100, 80}, label));
    EXPECT_TRUE(RunsOffLabel({60, 30, 101, 60}, label));
    EXPECT_TRUE(RunsOffLabel({-1, 30, 50, 60}, label));
    EXPECT_TRUE(RunsOffLabel({10, 70, 50, 81}, label));
    EXPECT_TRUE(RunsOffLabel({50, 40, 10, -5}, label)) << "edges out of order";
}

TEST(PropertyModels, TakeAndGiveBackWhatTheDialogsShow) {
    TextDialogModel text;
    text.NamesLine = "长度,宽度";
    // With names and no text the first name is proposed; a typed text that differs from the chosen
    // name clears the selection and becomes the item's text.
    EXPECT_EQ(text.InitialSelection(), 0);
    text.Confirm(0, "长度");
    EXPECT_EQ(text.Selection, 0);
    text.Confirm(1, "typed");
    EXPECT_EQ(text.Selection, -1);
    EXPECT_EQ(text.Text, "typed");
    TextDialogModel none;
    EXPECT_EQ(none.InitialSelection(), -1);
    none.Confirm(-1, "x");
    EXPECT_EQ(none.Selection, -1);

    TextDialogModel edited;
    edited.NamesLine = "长度,宽度";
    edited.Text = "板件";
    EXPECT_EQ(edited.InitialSelection(), -1) << "the item's own text, not the first name";
    edited.Text = "宽度";
    edited.Selection = 1;
    EXPECT_EQ(edited.InitialSelection(), 1);

    BarcodeDialogModel barcode;
    barcode.NamesLine = "a,b";
    // The entries lead with a none entry, so entry n binds field n - 1; a fresh model proposes the
    // first field.
    EXPECT_EQ(barcode.Entries(), (std::vector<std::string>{"（无）", "a", "b"}));
    EXPECT_EQ(barcode.InitialEntry(), 1) << "the first field";
    EXPECT_TRUE(barcode.Confirm(13, 2, "AB-12")) << "a field's value is checked when drawn";
    EXPECT_EQ(barcode.FieldIndex, 1);
    EXPECT_EQ(barcode.Symbology, 13);
    // Entry 0, the none entry, unbinds the barcode, and its fixed value is checked against
    // symbology 13 kept from before.
    EXPECT_TRUE(barcode.Confirm(-1, 0, "400638133393")) << "unbound to its own value";
    EXPECT_EQ(barcode.Symbology, 13) << "kept when the list shows none";
    EXPECT_EQ(barcode.FieldIndex, -1);
    EXPECT_EQ(barcode.InitialEntry(), 0);
    EXPECT_FALSE(barcode.Confirm(-1, 0, "AB-12")) << "a fixed value must fit the symbology";
    // With no symbology chosen, Refusal states the rule of the kept symbology 13.
    EXPECT_EQ(barcode.Refusal(-1), BarcodeValueRule(13));
    // Entry -1 unbinds as well.
    EXPECT_TRUE(barcode.Confirm(-1, -1, "400638133393"));
    EXPECT_EQ(barcode.FieldIndex, -1);
    BarcodeDialogModel noFields;
    EXPECT_TRUE(noFields.Entries().empty());
    EXPECT_EQ(noFields.InitialEntry(), -1);
    // Without a field list every value is checked: "AB-12" has letters, "12345" has the wrong
    // length and the last has a wrong check digit. Each refusal leaves Value and the default
    // Symbology 7 untouched.
    for (const char* refused : {"AB-12", "12345", "4006381333930"}) {
        EXPECT_FALSE(noFields.Confirm(13, 0, refused)) << refused;
    }
    EXPECT_EQ(noFields.Value, BarcodeDialogModel::kNewValue);
    EXPECT_EQ(noFields.Symbology, 7) << "nothing taken";
    EXPECT_TRUE(noFields.Confirm(13, 0, "4006381333931"));
    EXPECT_EQ(noFields.FieldIndex, -1);
    EXPECT_TRUE(noFields.Confirm(7, 0, "AB-12")) << "Code 128 holds it";
    EXPECT_EQ(noFields.Symbology, 7);

    struct Typed {
        const char* text;
        std::optional<int> width;
        std::optional<float> size;
    };
    for (const Typed& t :
         {Typed{"1", 1, 1.0f}, Typed{" 20 ", 20, 20.0f}, Typed{"0", {}, {}}, Typed{"21", {}, 21.0f},
          Typed{"2.5", {}, 2.5f}, Typed{"1000", {}, 1000.0f}, Typed{"1000.1", {}, {}},
          Typed{"-3", {}, {}}, Typed{"abc", {}, {}}, Typed{"", {}, {}}, Typed{"nan", {}, {}},
          Typed{"5x", {}, {}}}) {
        // Widths are whole numbers from 1 to 20, surrounding spaces trimmed; sizes are positive
        // numbers up to 1000; zero, negatives, NaN, trailing characters and empty text are refused
        // by both.
        EXPECT_EQ(LineDialogModel::ParseWidth(t.text), t.width) << t.text;
        EXPECT_EQ(LabelSizeModel::ParseSize(t.text), t.size) << t.text;
    }
}

}  // namespace
