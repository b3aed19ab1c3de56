#pragma once
// Small string helpers shared by the text-file readers.

#include <string_view>

namespace text {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// The text without white space at either end.
constexpr std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace text
