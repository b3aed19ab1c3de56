#pragma once
// Small string helpers shared by the text-file readers.

#include <string>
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

// The text with the ASCII letters a..z upper-cased; every other byte (and so every character
// beyond ASCII) stays as it is. Names are compared without case by comparing these.
inline std::string AsciiUpper(std::string_view s) {
    std::string upper(s);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

}  // namespace text
