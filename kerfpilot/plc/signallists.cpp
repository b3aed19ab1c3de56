#include "kerfpilot/plc/signallists.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>

#include "kerfpilot/base/settingsfiles.h"

namespace {

constexpr int kInputOutputBytes = 16;
constexpr int kMarkerBytes = 32;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The signal a code names: the letter, then one or two byte digits and the bit digit. A code
// longer than four characters is read by its first three.
std::optional<int> SignalIndex(std::string_view code, char letter, int byteCount) {
    if (code.size() < 3 || code.front() != letter) {
        return std::nullopt;
    }
    const std::string_view digits = code.size() == 4 ? code.substr(1, 3) : code.substr(1, 2);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return std::nullopt;
    }
    int byte = 0;
    for (const char digit : digits.substr(0, digits.size() - 1)) {
        byte = byte * 10 + (digit - '0');
    }
    const int bit = digits.back() - '0';
    if (byte >= byteCount || bit > 7) {
        return std::nullopt;
    }
    return byte * 8 + bit;
}

// Where the field after the one that starts at start begins; npos when there is none.
std::size_t NextField(std::string_view line, std::size_t start) {
    const auto end = line.find(' ', start);
    return end == std::string_view::npos ? end : line.find_first_not_of(' ', end);
}

// Where the text after the second field starts: past that field and the one space after it.
// npos when the line has no second field; the line's end when nothing follows it.
std::size_t TextStart(std::string_view line) {
    const auto second = NextField(line, 0);
    if (second == std::string_view::npos) {
        return second;
    }
    const auto end = line.find(' ', second);
    return end == std::string_view::npos ? line.size() : end + 1;
}

std::string_view CodeOf(std::string_view line) {
    return line.substr(0, line.find(' '));
}

std::vector<std::string> ListLines(const std::filesystem::path& file) {
    return ReadNonEmptyLines(file).value_or(std::vector<std::string>{});
}

bool IsHoldWord(std::string_view word) {
    constexpr std::string_view kHold = "CRAWL";
    return std::equal(word.begin(), word.end(), kHold.begin(), kHold.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::vector<SignalLine> ReadSignalList(const std::filesystem::path& file, char letter) {
    std::vector<SignalLine> signals;
    std::set<int> placed;
    for (const std::string& line : ListLines(file)) {
        const auto index = SignalIndex(CodeOf(line), letter, kInputOutputBytes);
        if (!index || !placed.insert(*index).second) {
            continue;
        }
        // A line of the code alone shows itself.
        const auto start = TextStart(line);
        signals.push_back({*index, start == std::string::npos ? line : line.substr(start)});
    }
    return signals;
}

std::vector<MarkerLine> ReadMarkerList(const std::filesystem::path& file) {
    std::vector<MarkerLine> markers;
    std::set<int> placed;
    for (const std::string& line : ListLines(file)) {
        const auto index = SignalIndex(CodeOf(line), 'M', kMarkerBytes);
        const auto start = TextStart(line);
        const auto lastSpace = line.rfind(' ');
        // The text runs up to the line's last space, which leads the mode word; it must hold at
        // least one character.
        if (!index || start == std::string::npos || lastSpace == std::string::npos ||
            lastSpace <= start || placed.contains(*index)) {
            continue;
        }
        placed.insert(*index);
        markers.push_back({*index, line.substr(start, lastSpace - start),
                           IsHoldWord(std::string_view(line).substr(lastSpace + 1))});
    }
    return markers;
}
