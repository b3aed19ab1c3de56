// The checks of the pattern settings: sheet size, kerf kept as the blade thickness, fields.

#include "kerfpilot/pattern/patternsettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/tempappfolder.h"

namespace {

TEST(PatternSettings, SheetSizeUpToTheLargestBoard) {
    DefaultSettings defaults;
    // Both sides may reach 3300 inclusive; the length is checked first, so 0 x 0 reports the
    // length, and NaN is out of range.
    EXPECT_EQ(CheckSheetSize(3300, 3300, defaults), SheetSizeCheck::Ok);
    EXPECT_EQ(CheckSheetSize(3301, 1000, defaults), SheetSizeCheck::LengthOutOfRange);
    EXPECT_EQ(CheckSheetSize(2440, 0, defaults), SheetSizeCheck::WidthOutOfRange);
    EXPECT_EQ(CheckSheetSize(0, 0, defaults), SheetSizeCheck::LengthOutOfRange);
    EXPECT_EQ(CheckSheetSize(std::nan(""), 1000, defaults), SheetSizeCheck::LengthOutOfRange);
}

TEST(PatternSettings, AChangedKerfBecomesTheBladeThicknessInInitDat) {
    TempAppFolder folder;
    DefaultSettings defaults;
    const auto initDat = folder.WriteFile("ini/init.dat", "old!");
    // A kerf only 0.0005 away from the kept 4.8 leaves the bytes of init.dat unchanged and
    // BladeThickness at 4.8.
    KeepBladeThickness(4.8005, defaults, folder.Path());
    EXPECT_EQ(ReadFileBytes(initDat), "old!");
    EXPECT_FLOAT_EQ(defaults.BladeThickness, 4.8f);
    // A real change is kept in defaults and written to init.dat as the four raw bytes of the
    // float, in the machine's own byte order.
    KeepBladeThickness(4.81, defaults, folder.Path());
    EXPECT_FLOAT_EQ(defaults.BladeThickness, 4.81f);
    const float kept = 4.81f;
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &kept, 4);
    EXPECT_EQ(ReadFileBytes(initDat), bytes);
}

TEST(PatternSettings, KerfAndTrimLieBetweenZeroAndAThousand) {
    // Both ends, 0 and 1000, are in range; NaN fails.
    EXPECT_TRUE(InTrimRange(0));
    EXPECT_TRUE(InTrimRange(1000));
    EXPECT_FALSE(InTrimRange(-1));
    EXPECT_FALSE(InTrimRange(std::nan("")));
}

TEST(PatternSettings, FieldsReadWholeNumbersOnly) {
    // Leading and trailing spaces, a plus sign and an exponent are accepted; units, a comma, nan,
    // inf and a doubled sign give no value.
    EXPECT_EQ(ReadNumberField(" 2440.5 "), 2440.5);
    EXPECT_EQ(ReadNumberField("+1e3"), 1000.0);
    for (const char* bad : {"", "abc", "12mm", "1,5", "nan", "inf", "+-1"}) {
        EXPECT_FALSE(ReadNumberField(bad)) << bad;
    }
    EXPECT_EQ(ReadIntegerField("-3"), -3);
    // Integer fields refuse a fraction and a number too large for the field.
    EXPECT_FALSE(ReadIntegerField("2.5"));
    EXPECT_FALSE(ReadIntegerField("99999999999"));
}

TEST(PatternSettings, DefaultsAndRestore) {
    DefaultSettings defaults;
    PatternSettings settings(defaults);
    settings.SetValues(1000, 500, 3.2, 25, 1, "MDF", 5, 0.5f, 2, 7);
    // Restore after SetValues leaves Quantity at the 7 just set.
    settings.Restore();
    EXPECT_EQ(settings.Quantity, 7);
    // SetDefaults gives a 2440 x 1420 x 18 sheet with trim 10 and grain off; with Reduced set,
    // grain is kept on instead.
    settings.SetDefaults(defaults);
    EXPECT_DOUBLE_EQ(settings.Length, 2440);
    EXPECT_DOUBLE_EQ(settings.Width, 1420);
    EXPECT_DOUBLE_EQ(settings.Thickness, 18);
    EXPECT_DOUBLE_EQ(settings.Trim, 10);
    EXPECT_EQ(settings.KeepGrain, 0);
    EXPECT_EQ(settings.PlannedCount, 1);
    settings.Reduced = 1;
    settings.SetDefaults(defaults);
    EXPECT_EQ(settings.KeepGrain, 1);
}

}  // namespace
