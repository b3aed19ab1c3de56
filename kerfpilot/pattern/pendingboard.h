#pragma once
// One board type waiting to be nested: its size, how many are still to cut and its name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kPendingNameUnits = 31;  // UTF-16 units a name keeps

struct PendingBoard {
    double Length = 0.0;  // mm
    double Width = 0.0;   // mm
    std::int32_t Quantity = 0;
    std::string Name;
    // The nesting's name of the size turned ("L400.0_W600.0" for 600 x 400): made once, when
    // the job first compares it, for the board's whole stay in the list; empty before. (The
    // braces keep boards given as {length, width, quantity, name} free of warnings.)
    std::string TurnedSizeName{};

    // Stores the values; a longer name keeps its first 31 units.
    void Set(double length, double width, std::int32_t quantity, std::string_view name);
    double Area() const { return Length * Width; }
};

// A name as the pending list keeps it: trimmed, ASCII letters in upper case, at most 31 units.
std::string PendingName(std::string_view name);
// Sizes within 0.01 mm of the entry's are the same board.
bool SamePendingSize(double length, double width, const PendingBoard& entry);
// Quantities and counts add up to at most the int range.
std::int32_t SaturatedSum(std::int32_t a, std::int32_t b);
