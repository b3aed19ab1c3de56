#include "kerfpilot/cutting/runposition.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>
#include <string_view>

#include "kerfpilot/base/settingsfiles.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"

namespace {

constexpr std::string_view kPatternKey = "pattern";

struct NumberKey {
    std::string_view Key;
    int RunPosition::*Field;
};
constexpr NumberKey kNumberKeys[] = {
    {"remaining", &RunPosition::RemainingSheets},  {"sheetsperload", &RunPosition::SheetsPerLoad},
    {"groups", &RunPosition::GroupCount},          {"start", &RunPosition::StartGroup},
    {"continuous", &RunPosition::ContinuousCount}, {"lastcut", &RunPosition::LastGroupCut},
};

int* NumberField(RunPosition& position, std::string_view key) {
    for (const NumberKey& number : kNumberKeys) {
        if (number.Key == key) {
            return &(position.*number.Field);
        }
    }
    return nullptr;
}

bool ParseInt(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::filesystem::path RunPositionPath(const std::filesystem::path& programFolder) {
    return programFolder / "ini" / "runposition.txt";
}

RunPosition PositionAfterCut(const std::filesystem::path& pattern, const CuttingJob& job,
                             int groupCut) {
    return {pattern,        job.remainingSheets, job.sheetsPerLoad, job.groupCount,
            job.startGroup, job.continuousCount, groupCut};
}

bool WriteRunPosition(const std::filesystem::path& file, const RunPosition& position) {
    std::ostringstream text;
    text << kPatternKey << '=' << position.Pattern.string() << '\n';
    for (const NumberKey& number : kNumberKeys) {
        text << number.Key << '=' << position.*number.Field << '\n';
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    return files::ReplaceFile(file, text.str());
}

// Every key once, every number whole, the pattern named.
std::optional<RunPosition> ReadRunPosition(const std::filesystem::path& file) {
    const std::optional<std::string> read = ReadSiteFile(file);
    if (!read) {
        return std::nullopt;
    }
    const std::string& bytes = *read;
    RunPosition position;
    std::map<std::string, int> seen;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        const std::string key = line.substr(0, equals);
        const std::string_view value = std::string_view(line).substr(equals + 1);
        if (++seen[key] > 1) {
            return std::nullopt;
        }
        if (key == kPatternKey) {
            position.Pattern = std::string(value);
        } else if (int* field = NumberField(position, key); !field || !ParseInt(value, *field)) {
            return std::nullopt;
        }
    }
    if (seen.size() != std::size(kNumberKeys) + 1 || position.Pattern.empty()) {
        return std::nullopt;
    }
    return position;
}

std::optional<int> NextGroupToCut(const RunPosition& position, const CuttingJob& job) {
    const int loadEnd = position.StartGroup + position.ContinuousCount;
    const bool sameLoad = job.ready && job.remainingSheets > 0 &&
                          position.RemainingSheets == job.remainingSheets &&
                          position.GroupCount == job.groupCount && position.SheetsPerLoad >= 1;
    const bool groupsInJob =
        position.StartGroup >= 0 && position.ContinuousCount >= 0 && loadEnd < job.groupCount;
    // A load cut to its last group is counted off: its position no longer names this load.
    if (!sameLoad || !groupsInJob || position.LastGroupCut < position.StartGroup - 1 ||
        position.LastGroupCut >= loadEnd) {
        return std::nullopt;
    }
    return position.LastGroupCut + 1;
}

bool ResumeRun(const RunPosition& position, CuttingJob& job) {
    const std::optional<int> next = NextGroupToCut(position, job);
    if (!next) {
        return false;
    }
    job.startGroup = position.StartGroup;
    job.continuousCount = position.ContinuousCount;
    job.currentGroup = *next;
    job.sheetsPerLoad = std::min(position.SheetsPerLoad, job.remainingSheets);
    return true;
}

std::string InterruptedRunText(const RunPosition& position, const CuttingJob& job,
                               const std::string& patternName) {
    const int first = job.totalSheets - position.RemainingSheets + 1;
    const int last = std::min(first + position.SheetsPerLoad - 1, job.totalSheets);
    const std::string sheets = first >= last ? text::FormatC("第 %d 块板", first)
                                             : text::FormatC("第 %d-%d 块板", first, last);
    const int next = position.LastGroupCut + 2;
    const std::string done = position.LastGroupCut < position.StartGroup
                                 ? std::string("尚未加工完任何一组")
                                 : text::FormatC("已加工完第 %d 组", position.LastGroupCut + 1);
    return "上次加工停在：图案 " + patternName + "，" + sheets + done +
           text::FormatC("，本次从第 %d 组开始。", next);
}
