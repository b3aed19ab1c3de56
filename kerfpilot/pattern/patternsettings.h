#pragma once
// The values of the pattern settings dialog and their checks: the sheet size against the
// machine's largest board, the kerf and trim ranges, and a new blade thickness kept as the
// station's default.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kerfpilot/base/defaultsettings.h"

struct PatternSettings {
    explicit PatternSettings(const DefaultSettings& defaults);

    // From an open pattern; the quantity is what the pattern has still to cut.
    void SetValues(double length, double width, double kerf, double thickness, int keepGrain,
                   const std::string& material, double trim, float utilisation, int quantity,
                   int plannedCount);
    // "默认": the station's defaults; the grain is kept in the reduced form only.
    void SetDefaults(const DefaultSettings& defaults);
    // "还原": the quantity back to the planned count.
    void Restore() { Quantity = PlannedCount; }

    double Length;
    double Width;
    double Thickness = 18.0;
    std::string Material;
    double Kerf;
    int KeepGrain = 1;
    float Utilisation = 0.0f;
    int PlannedCount = 1;
    double Trim = 10.0;
    int Reduced = 0;  // the cutting-list import's form: material, thickness, grain fixed
    int Quantity = 1;
};

// Trim and kerf lie in this range (mm).
inline constexpr double kMinTrim = 0.0;
inline constexpr double kMaxTrim = 1000.0;
bool InTrimRange(double value);

enum class SheetSizeCheck { Ok, LengthOutOfRange, WidthOutOfRange };
// Each side must be above 0 and at most the largest board; the length is checked first.
SheetSizeCheck CheckSheetSize(double length, double width, const DefaultSettings& defaults);

// A kerf that differs from the station's blade thickness by more than 0.001 mm becomes the new
// blade thickness and is written to ini/init.dat at once; a failed write keeps it in memory only.
void KeepBladeThickness(double kerf, DefaultSettings& defaults,
                        const std::filesystem::path& appFolder);

// A field's text as a number: white space around it allowed, nothing else; none for anything
// that is not a finite number.
std::optional<double> ReadNumberField(std::string_view text);
std::optional<int> ReadIntegerField(std::string_view text);
