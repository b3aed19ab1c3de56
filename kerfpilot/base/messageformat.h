#pragma once
// Message formats that come from the language files. A file's text is used as a format only when
// its conversions match those of the built-in text in order and kind; any other text (a missing
// argument, a stray "%s", a field wide enough to exhaust memory) falls back to the built-in.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// An argument of a message: an integer, a floating-point value or a UTF-8 text.
using FormatArg = std::variant<long long, double, std::string_view>;

// The file's format when its conversions match the built-in's, else the built-in.
std::string_view CheckedFormat(std::string_view format, std::string_view builtInFormat);

// The checked format with its arguments, in the C locale; "%-16s" pads and ".3s" cuts by
// characters, not bytes.
std::string FormatMessage(std::string_view format, std::string_view builtInFormat,
                          const std::vector<FormatArg>& args);
