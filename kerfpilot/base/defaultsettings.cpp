#include "kerfpilot/base/defaultsettings.h"

#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/base/settingsfiles.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"

namespace {

constexpr std::size_t kLimitLineCount = 18;  // nine label lines, each followed by its value
constexpr std::size_t kBoardLengthLine = 15;
constexpr std::size_t kBoardWidthLine = 17;

std::filesystem::path IniFile(const std::filesystem::path& appFolder, const char* name) {
    return appFolder / "ini" / name;
}

// The value of pair `pair` (0-based); a missing value line gives the built-in default.
double LimitValue(const std::vector<std::string>& lines, std::size_t pair, double builtIn,
                  bool isInteger) {
    const auto line = 2 * pair + 1;
    if (line >= lines.size()) {
        return builtIn;
    }
    return isInteger ? text::ParseIntPrefix(lines[line]) : text::ParseDoublePrefix(lines[line]);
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
        settings.*field = static_cast<std::int32_t>(LimitValue(*lines, pair, builtIn.*field, true));
    };
    const auto real = [&](std::size_t pair, float DefaultSettings::*field) {
        settings.*field = static_cast<float>(LimitValue(*lines, pair, builtIn.*field, false));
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
    if (!ReadLimitFile(limitFile, *this) && ReadLimitFile(backup, *this)) {
        files::CopyFileReplacing(backup, limitFile);
    }
}

void DefaultSettings::SaveLimits(const std::filesystem::path& appFolder) const {
    const auto limitFile = IniFile(appFolder, "limit.txt");
    auto lines = ReadNonEmptyLines(limitFile);
    if (!lines || lines->size() != kLimitLineCount) {
        return;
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
    files::ReplaceFile(limitFile, text::Utf8ToCodePage(content));
    files::CopyFileReplacing(limitFile, IniFile(appFolder, "limit.bak"));
}

DefaultSettings& StationDefaults() {
    static DefaultSettings settings;
    return settings;
}
