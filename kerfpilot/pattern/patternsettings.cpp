/*
 * Holds the values of the pattern settings dialog, filled from an open pattern or from the
 * station's defaults, and checks what the user types: fields are parsed as whole numbers only,
 * sheet sides are tested against the largest board, and a changed kerf is written back as the
 * blade thickness.
 */
#include "kerfpilot/pattern/patternsettings.h"

#include <charconv>
#include <cmath>

#include "platform/text/strings.h"

namespace {

constexpr double kKerfTolerance = 0.001;

// The whole text parsed, or none.
template <class Number>
std::optional<Number> ReadWhole(std::string_view text) {
    text = text::Trim(text);
    // from_chars takes no leading '+', so one is dropped first; "+-5" keeps its '+' and fails,
    // while " +12.5 " reads as 12.5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a parse error or out-of-range value, and trailing characters all give none:
    // "12mm" stops at 'm' and is turned away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

PatternSettings::PatternSettings(const DefaultSettings& defaults)
    : Length(defaults.DefaultBoardLength),
      Width(defaults.DefaultBoardWidth),
      Kerf(defaults.BladeThickness) {}

void PatternSettings::SetValues(double length, double width, double kerf, double thickness,
                                int keepGrain, const std::string& material, double trim,
                                float utilisation, int quantity, int plannedCount) {
    Length = length;
    Width = width;
    Kerf = kerf;
    Thickness = thickness;
    KeepGrain = keepGrain;
    Material = material;
    Trim = trim;
    Utilisation = utilisation;
    Quantity = quantity;
    PlannedCount = plannedCount;
}

void PatternSettings::SetDefaults(const DefaultSettings& defaults) {
    Length = defaults.DefaultBoardLength;
    Width = defaults.DefaultBoardWidth;
    Thickness = 18.0;
    Kerf = defaults.BladeThickness;
    // The reduced form keeps the grain (1); otherwise it is cleared.
    KeepGrain = Reduced ? 1 : 0;
    Trim = 10.0;
    Quantity = 1;
    PlannedCount = 1;
}

bool InTrimRange(double value) {
    return value >= kMinTrim && value <= kMaxTrim;
}

SheetSizeCheck CheckSheetSize(double length, double width, const DefaultSettings& defaults) {
    // A NaN side fails both comparisons and so counts as out of range.
    const auto fits = [&](double side) { return side > 0.0 && side <= defaults.MaxBoardSize; };
    if (!fits(length)) {
        return SheetSizeCheck::LengthOutOfRange;
    }
    return fits(width) ? SheetSizeCheck::Ok : SheetSizeCheck::WidthOutOfRange;
}

void KeepBladeThickness(double kerf, DefaultSettings& defaults,
                        const std::filesystem::path& appFolder) {
    if (std::fabs(kerf - defaults.BladeThickness) <= kKerfTolerance) {
        return;
    }
    defaults.BladeThickness = static_cast<float>(kerf);
    defaults.SaveBladeThickness(appFolder);
}

std::optional<double> ReadNumberField(std::string_view text) {
    const auto value = ReadWhole<double>(text);
    // from_chars accepts "inf" and "nan", which isfinite turns away here.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ReadIntegerField(std::string_view text) {
    return ReadWhole<int>(text);
}
