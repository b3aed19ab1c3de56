// Formats from language files: used only when they match the built-in's conversions.

#include "kerfpilot/base/messageformat.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageFormat, AFileFormatMustMatchTheBuiltInInOrderAndKind) {
    constexpr char kBuiltIn[] = "%s: %.1f mm, %d";
    const std::vector<FormatArg> args{std::string_view("P1"), 2.25, 3LL};
    // The file's conversions are s, f, d in the built-in's order, so the file's format is used
    // with its own widths: %6.2f gives "  2.25" and %-3d gives "3  ".
    EXPECT_EQ(FormatMessage("%s 长 %6.2f / %-3d|", kBuiltIn, args), "P1 长   2.25 / 3  |");
    for (const char* wrong : {"%d: %.1f, %s", "%s %f", "%s %f %d %d", "%s %n %d", "%s %*f %d",
                              "%s %999f %d", "%s %.1f %d %", "%s %ls %d", "%s %.1f %ld"}) {
        // Each wrong format differs from the built-in in order, in count, by a %n or * width, by
        // an oversized width, by a lone trailing % or by a length modifier. So the built-in is
        // used, and its %.1f writes 2.25 as 2.2.
        EXPECT_EQ(FormatMessage(wrong, kBuiltIn, args), "P1: 2.2 mm, 3") << wrong;
    }
    // %% is literal text, not a conversion, so it does not count against the built-in's single %d.
    EXPECT_EQ(FormatMessage("100%% %d", "%d", {7LL}), "100% 7");
    // The console's built-in answers write doubles as "%lf".
    EXPECT_EQ(FormatMessage("%d条，%.1lf", "%d条，%.1lf", {2LL, 800.0}), "2条，800.0");
}

TEST(MessageFormat, TextsArePaddedAndCutByCharacters) {
    // Widths count characters, not bytes: the two characters of 板材 get four spaces of padding.
    EXPECT_EQ(FormatMessage("[%-6s]", "%s", {std::string_view("板材")}), "[板材    ]");
    EXPECT_EQ(FormatMessage("[%6s]", "%s", {std::string_view("板材")}), "[    板材]");
    EXPECT_EQ(FormatMessage("[%.1s]", "%s", {std::string_view("板材")}), "[板]");
    // The argument's own text is written as it is and is never read as a format.
    EXPECT_EQ(FormatMessage("[%s]", "%s", {std::string_view("a%sb")}), "[a%sb]");
}

}  // namespace
