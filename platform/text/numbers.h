#pragma once
// Number parsing and formatting in the C locale, whatever the user's locale says.

#include <string>
#include <string_view>

namespace text {

// A decimal integer prefix: leading white space and a sign allowed; no digits give 0.
// Values beyond 32 bits saturate.
int ParseIntPrefix(std::string_view s);

// A floating-point prefix in the same manner (as atof in the C locale); no digits give 0.
double ParseDoublePrefix(std::string_view s);

// printf-style formatting in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What "%<width>.<precision>f" gives, without printf's cost: for the many numbers of a drawing.
std::string FormatFixed(double value, int width, int precision);

}  // namespace text
