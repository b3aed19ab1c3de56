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

    // Stores the values; a longer name keeps its first 31 units.
    void Set(double length, double width, std::int32_t quantity, std::string_view name);
    double Area() const { return Length * Width; }
};
