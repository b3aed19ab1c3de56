#include "kerfpilot/base/defaultsettings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

constexpr std::size_t kLimitLineCount = 18;  // nine label lines, each followed by its value
constexpr std::size_t kBoardLengthLine = 15;
constexpr std::size_t kBoardWidthLine = 17;
constexpr std::size_t kFirstRealPair = 7;  // the board length and width are floats

std::filesystem::path IniFile(const std::filesystem::path& appFolder, const char* name) {
    return appFolder / "ini" / name;
}

struct LimitValue {
    double Value = 0.0;
    bool Clean = false;  // a number that fits its field
};

// An integer prefix as the limits have always been read: a sign, then digits; no digits give 0.
std::optional<LimitValue> IntegerPrefix(std::string_view line) {
    line = text::Trim(line);
    const bool negative = line.starts_with('-');
    if (negative || line.starts_with('+')) {
        line.remove_prefix(1);
    }
    if (line.starts_with('-')) {
        return LimitValue{0.0, false};
    }
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), magnitude);
    if (error == std::errc::invalid_argument) {
        return LimitValue{0.0, false};
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (error != std::errc() || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return LimitValue{static_cast<double>(value), true};
}

// A value line: the decimal prefix, as the limits have always been read. A number that is not
// finite or does not fit its field is not taken: the caller keeps the default.
std::optional<LimitValue> ParseLimitValue(std::string_view line, bool isInteger) {
    if (isInteger) {
        return IntegerPrefix(line);
    }
    const double value = text::ParseDoublePrefix(line);
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    // Clean only when the line starts with a number, not when text gave 0.
    const auto trimmed = text::Trim(line);
    const auto digits = trimmed.substr(trimmed.starts_with('+') ? 1 : 0);
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    return LimitValue{value, error == std::errc()};
}

// The value of pair `pair` (0-based); a missing or unusable value line gives the built-in
// default.
double PairValue(const std::vector<std::string>& lines, std::size_t pair, double builtIn) {
    const auto line = 2 * pair + 1;
    if (line >= lines.size()) {
        return builtIn;
    }
    const auto value = ParseLimitValue(lines[line], pair < kFirstRealPair);
    return value ? value->Value : builtIn;
}

// True when every value line holds a number that fits its field.
bool ValuesAreClean(const std::vector<std::string>& lines) {
    for (std::size_t pair = 0; 2 * pair + 1 < lines.size(); ++pair) {
        const auto value = ParseLimitValue(lines[2 * pair + 1], pair < kFirstRealPair);
        if (!value || !value->Clean) {
            return false;
        }
    }
    return true;
}

// Sets all nine values from the file, as far as it has value lines. Blank lines do not count,
// so a stray empty line cannot shift a value. True when the file has all 18 lines.
bool ReadLimitFile(const std::filesystem::path& path, DefaultSettings& settings) {
    const auto lines = ReadNonEmptyLines(path);
    if (!lines) {
        return false;
    }
    const DefaultSettings builtIn;
    const auto integer = [&](std::size_t pair, std::int32_t DefaultSettings::*field) {
        settings.*field = static_cast<std::int32_t>(PairValue(*lines, pair, builtIn.*field));
    };
    const auto real = [&](std::size_t pair, float DefaultSettings::*field) {
        settings.*field = static_cast<float>(PairValue(*lines, pair, builtIn.*field));
    };
    integer(0, &DefaultSettings::MaxBoardSize);
    integer(1, &DefaultSettings::MinBoardSize);
    integer(2, &DefaultSettings::StackHeight);
    integer(3, &DefaultSettings::ClampRetreatMin);
    integer(4, &DefaultSettings::ClampRetreatMax);
    integer(5, &DefaultSettings::HomeOffsetMin);
    integer(6, &DefaultSettings::HomeOffsetMax);
    real(7, &DefaultSettings::DefaultBoardLength);
    real(8, &DefaultSettings::DefaultBoardWidth);
    return lines->size() >= kLimitLineCount;
}

// The non-empty lines of a limit file, trimmed, as the bytes that stand in it: a label line in
// any encoding goes back unchanged. A UTF-16 file comes back in the ANSI code page.
std::optional<std::vector<std::string>> ReadLimitFileBytes(const std::filesystem::path& path) {
    if (CStdioFileEx::IsFileUnicode(path)) {
        auto lines = ReadNonEmptyLines(path);
        if (lines) {
            for (auto& line : *lines) {
                line = text::Utf8ToCodePage(line);
            }
        }
        return lines;
    }
    std::string bytes;
    if (!files::ReadWholeFile(path, bytes, files::kMaxSiteFileBytes)) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = text::Trim(rest.substr(0, end));
        if (!line.empty()) {
            lines.emplace_back(line);
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return lines;
}

}  // namespace

void DefaultSettings::ReadBladeThickness(const std::filesystem::path& appFolder) {
    if (const auto value = ReadFloatFile(IniFile(appFolder, "init.dat"))) {
        BladeThickness = *value;
    }
}

bool DefaultSettings::SaveBladeThickness(const std::filesystem::path& appFolder) const {
    return WriteFloatFile(IniFile(appFolder, "init.dat"), BladeThickness);
}

void DefaultSettings::ReadLimits(const std::filesystem::path& appFolder) {
    const auto limitFile = IniFile(appFolder, "limit.txt");
    const auto backup = IniFile(appFolder, "limit.bak");
    if (ReadLimitFile(limitFile, *this) || !ReadLimitFile(backup, *this)) {
        return;
    }
    // A missing or damaged file is restored from the backup; a FIFO, device or folder in its
    // place is the site's to mend, and reading changes nothing.
    std::error_code error;
    const auto type = std::filesystem::status(limitFile, error).type();
    if (type == std::filesystem::file_type::regular ||
        type == std::filesystem::file_type::not_found) {
        files::CopyFileReplacing(backup, limitFile);
    }
}

std::vector<std::filesystem::path> DefaultSettings::SaveLimits(
    const std::filesystem::path& appFolder) const {
    const auto limitFile = IniFile(appFolder, "limit.txt");
    auto lines = ReadLimitFileBytes(limitFile);
    if (!lines || lines->size() != kLimitLineCount) {
        return {};
    }
    (*lines)[kBoardLengthLine] = text::FormatC("%f", DefaultBoardLength);
    (*lines)[kBoardWidthLine] = text::FormatC("%f", DefaultBoardWidth);
    std::string content;
    for (const auto& line : *lines) {
        if (!content.empty()) {
            content += "\r\n";
        }
        content += line;
    }
    if (!files::ReplaceFile(limitFile, content)) {
        return {limitFile};
    }
    // The backup keeps the last good file: one with a damaged value does not replace it.
    const auto backup = IniFile(appFolder, "limit.bak");
    if (ValuesAreClean(*lines) && !files::CopyFileReplacing(limitFile, backup)) {
        return {backup};
    }
    return {};
}

DefaultSettings& StationDefaults() {
    static DefaultSettings settings;
    return settings;
}
