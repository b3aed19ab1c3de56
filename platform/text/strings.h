#pragma once
// Small string helpers shared by the text-file readers.

#include <algorithm>
#include <optional>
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

constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Names and paths compare without regard to letter case, as the plan folders always have; only
// ASCII letters have case here, other UTF-8 bytes compare as they are.
inline std::string UpperAscii(std::string_view s) {
    std::string upper(s);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return UpperAscii(c); });
    return upper;
}

// Name order without case; names that differ only in case keep their byte order.
inline bool LessWithoutCase(std::string_view a, std::string_view b) {
    const auto less = [](char x, char y) {
        return static_cast<unsigned char>(UpperAscii(x)) <
               static_cast<unsigned char>(UpperAscii(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) {
        return false;
    }
    return a < b;
}

// The lines of a text in turn, each without its line end (LF, or CR LF); the last line needs
// none.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    // Nullopt after the last line.
    std::optional<std::string_view> Next() {
        if (rest_.empty()) {
            return std::nullopt;
        }
        const auto end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }

private:
    std::string_view rest_;
};

}  // namespace text
