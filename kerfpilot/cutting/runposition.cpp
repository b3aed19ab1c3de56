/*
 * Saves and restores where a cutting run stands, as a text file of key=value lines.
 * WriteRunPosition writes the pattern, the six numbers of the kNumberKeys table and the label
 * keys, escaping text so that each value stays on its line. ReadRunPosition parses the same keys
 * back and rejects the whole file on any malformed line, duplicate or unknown key, missing
 * required key or bad value. A position read back is only used after NextGroupToCut has checked it
 * against the current CuttingJob; ResumeRun then applies it to the job, and InterruptedRunText
 * words it for the operator. ForgetRunPosition and RemoveStaleRunPosition take away a file that no
 * longer says where the run stands.
 */
#include "kerfpilot/cutting/runposition.h"

#include <fcntl.h>
#include <unistd.h>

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

// Files of earlier versions have none of these keys: nothing owed, no request served.
constexpr std::string_view kLabelsOwedKey = "labelsowed";
constexpr std::string_view kLabelFileSizeKey = "labelbytes";
constexpr std::string_view kLabelJobKey = "labeljob";
constexpr std::string_view kLabelPrinterKey = "labelprinter";
constexpr std::string_view kServedRequestKey = "servedrequest";
// The keys a file may lack; ReadRunPosition counts the ones present to know how many keys a
// complete file holds.
constexpr std::string_view kOptionalKeys[] = {kLabelsOwedKey, kLabelFileSizeKey, kLabelJobKey,
                                              kLabelPrinterKey, kServedRequestKey};

// Ties a key to a pointer to an int member of RunPosition, so the writer and the reader walk one
// table and write the keys in its order.
struct NumberKey {
    std::string_view Key;
    int RunPosition::*Field;
};
// Six entries; the reader requires each of them once, and the writer writes them in this order
// after the pattern.
constexpr NumberKey kNumberKeys[] = {
    {"remaining", &RunPosition::RemainingSheets},  {"sheetsperload", &RunPosition::SheetsPerLoad},
    {"groups", &RunPosition::GroupCount},          {"start", &RunPosition::StartGroup},
    {"continuous", &RunPosition::ContinuousCount}, {"lastcut", &RunPosition::LastGroupCut},
};

// Gives the address of the member named by key in this position, or nullptr for any other key,
// which sends the reader on to the optional keys.
int* NumberField(RunPosition& position, std::string_view key) {
    for (const NumberKey& number : kNumberKeys) {
        if (number.Key == key) {
            return &(position.*number.Field);
        }
    }
    return nullptr;
}

// A text value stays on its line whatever it holds (a printer's name may come with a line break):
// line breaks and the backslash that escapes them are written escaped. A backslash before any
// other character, as files of earlier versions may hold, reads as itself.
std::string EscapedText(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
            case '\\':
                // The backslash is doubled so that text holding a backslash followed by n
                // survives: the two characters are written as three (backslash, backslash, n), and
                // reading turns the doubled backslash back into one and keeps the n.
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string UnescapedText(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // At the last character next is '\0', so a trailing backslash is kept as itself.
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        // Only backslash, n and r follow a backslash as escapes; a path such as C:\temp reads back
        // unchanged, because backslash followed by t is kept as two characters.
        if (value[i] == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
            text += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
            ++i;
        } else {
            text += value[i];
        }
    }
    return text;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // The whole text must be one number: "12x", "", " 12" and "+12" all fail, as does a value out
    // of Number's range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Returns false for a key this function does not know or for a bad value, and either makes
// ReadRunPosition reject the file.
bool ParseOptionalKey(std::string_view key, std::string_view value, RunPosition& position) {
    if (key == kLabelsOwedKey) {
        int owed = 0;
        // labelsowed takes only 0 or 1; a 2 fails the file.
        if (!ParseNumber(value, owed) || (owed != 0 && owed != 1)) {
            return false;
        }
        position.LabelsOwed = owed == 1;
        return true;
    }
    if (key == kLabelJobKey) {
        position.LabelJobTitle = UnescapedText(value);
        return true;
    }
    if (key == kLabelPrinterKey) {
        position.LabelPrinter = UnescapedText(value);
        return true;
    }
    if (key == kServedRequestKey) {
        // ServedRequest is parsed into the position before its range is checked; anything below -1
        // fails the whole read, so the partly set position is dropped.
        return ParseNumber(value, position.ServedRequest) && position.ServedRequest >= -1;
    }
    // Reached for labelbytes and for any unknown key; an unknown key gives false here.
    return key == kLabelFileSizeKey && ParseNumber(value, position.LabelFileSize) &&
           position.LabelFileSize >= -1;
}

// Every number checked against the job before any sum of them is made.
bool FitsJob(const RunPosition& position, const CuttingJob& job) {
    const int groups = job.groupCount;
    // The sheet count must match the job's exactly, so a position of another job or a finished one
    // (no sheets left) never fits.
    const bool sheets = job.ready && job.remainingSheets > 0 &&
                        position.RemainingSheets == job.remainingSheets &&
                        position.SheetsPerLoad >= 1 && position.SheetsPerLoad <= job.totalSheets;
    // ContinuousCount < groups - StartGroup keeps the load's last group, StartGroup +
    // ContinuousCount, below groups: with 5 groups and start 2, ContinuousCount may be 0 to 2, so
    // the last group is at most 4.
    const bool run = position.GroupCount == groups && position.StartGroup >= 0 &&
                     position.StartGroup < groups && position.ContinuousCount >= 0 &&
                     position.ContinuousCount < groups - position.StartGroup;
    // LastGroupCut ranges from StartGroup - 1 (nothing of the load cut) to the load's last group;
    // the && order evaluates these sums only once the numbers above are in range.
    return sheets && run && position.LastGroupCut >= position.StartGroup - 1 &&
           position.LastGroupCut <= position.StartGroup + position.ContinuousCount;
}

}  // namespace

std::filesystem::path RunPositionPath(const std::filesystem::path& programFolder) {
    return programFolder / "ini" / "runposition.txt";
}

RunPosition PositionAfterCut(const std::filesystem::path& pattern, const CuttingJob& job,
                             int groupCut) {
    // Fields are set in member order up to LastGroupCut; LabelsOwed, LabelFileSize, LabelJobTitle,
    // LabelPrinter and ServedRequest keep their defaults (false, -1, empty, empty, -1).
    return {pattern,        job.remainingSheets, job.sheetsPerLoad, job.groupCount,
            job.startGroup, job.continuousCount, groupCut};
}

bool WriteRunPosition(const std::filesystem::path& file, const RunPosition& position) {
    std::ostringstream text;
    // Every key is written, optional ones included, so a file written here always holds all twelve
    // keys.
    text << kPatternKey << '=' << EscapedText(position.Pattern.string()) << '\n';
    for (const NumberKey& number : kNumberKeys) {
        text << number.Key << '=' << position.*number.Field << '\n';
    }
    text << kLabelsOwedKey << '=' << (position.LabelsOwed ? 1 : 0) << '\n';
    text << kLabelFileSizeKey << '=' << position.LabelFileSize << '\n';
    text << kLabelJobKey << '=' << EscapedText(position.LabelJobTitle) << '\n';
    text << kLabelPrinterKey << '=' << EscapedText(position.LabelPrinter) << '\n';
    text << kServedRequestKey << '=' << position.ServedRequest << '\n';
    std::error_code error;
    // A failure to create the folder is not returned by itself; the result is ReplaceFile's.
    std::filesystem::create_directories(file.parent_path(), error);
    return files::ReplaceFile(file, text.str());
}

// Every key once, every number whole, the pattern named; the optional keys may be missing.
std::optional<RunPosition> ReadRunPosition(const std::filesystem::path& file) {
    // No text gives no position.
    const std::optional<std::string> read = ReadSiteFile(file);
    if (!read) {
        return std::nullopt;
    }
    const std::string& bytes = *read;
    RunPosition position;
    // Counts each key, to reject duplicates while reading and to spot missing keys at the end.
    std::map<std::string, int> seen;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        // Any line without '=' rejects the file, a blank line among the others included.
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        // The key ends at the first '=', so a value may itself contain '='.
        const std::string key = line.substr(0, equals);
        const std::string_view value = std::string_view(line).substr(equals + 1);
        // A second occurrence of a key rejects the file, even with the same value.
        if (++seen[key] > 1) {
            return std::nullopt;
        }
        if (key == kPatternKey) {
            // An empty pattern value is accepted here, and the emptiness check after the loop
            // rejects it.
            position.Pattern = UnescapedText(value);
        } else if (int* field = NumberField(position, key)) {
            // Only whole ints are checked here; whether they fit the job is left to FitsJob.
            if (!ParseNumber(value, *field)) {
                return std::nullopt;
            }
        } else if (!ParseOptionalKey(key, value, position)) {
            return std::nullopt;
        }
    }
    // Counts the optional keys present; since unknown keys and duplicates have already failed,
    // seen holds only known keys.
    const std::size_t optionalKeys =
        std::count_if(std::begin(kOptionalKeys), std::end(kOptionalKeys),
                      [&seen](std::string_view key) { return seen.count(std::string(key)) > 0; });
    // A file with the pattern, the six numbers and no optional key gives 7 == 6 + 1 + 0 and
    // passes; a smaller count means a required key is missing. ServedRequest must be -1 or below
    // GroupCount.
    if (seen.size() != std::size(kNumberKeys) + 1 + optionalKeys || position.Pattern.empty() ||
        position.ServedRequest >= position.GroupCount) {
        return std::nullopt;
    }
    return position;
}

std::optional<RunPosition> ReadKeptRunPosition(const std::filesystem::path& file) {
    // AT_EACCESS checks write and search permission on the folder with the process's effective
    // IDs; without them the file is not even read.
    const bool folderWritable =
        faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return folderWritable ? ReadRunPosition(file) : std::nullopt;
}

void ForgetRunPosition(const std::filesystem::path& file, const std::filesystem::path& pattern) {
    // A missing or malformed file is left as it is.
    const std::optional<RunPosition> position = ReadRunPosition(file);
    std::error_code error;
    // The error-code overload of equivalent yields false when the paths cannot be compared, so a
    // failed comparison counts as no match. The second test matches when the argument is the
    // folder that holds the position's pattern.
    if (position &&
        (std::filesystem::equivalent(position->Pattern, pattern, error) ||
         std::filesystem::equivalent(position->Pattern.parent_path(), pattern, error))) {
        std::filesystem::remove(file, error);
    }
}

// In a folder that takes no change the file itself may still be emptied, which is no position.
void RemoveStaleRunPosition(const std::filesystem::path& file) {
    std::error_code error;
    // Returns when the path is missing or not a regular file, and when removing it succeeded.
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::remove(file, error)) {
        return;
    }
    // Reached only when removal failed: truncating the file makes ReadRunPosition reject it, since
    // an empty text gives 0 keys against the 7 required. O_NOFOLLOW makes open fail on a symbolic
    // link, and O_NONBLOCK keeps open from waiting should the path name a FIFO.
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
}

std::optional<int> NextGroupToCut(const RunPosition& position, const CuttingJob& job) {
    if (!FitsJob(position, job)) {
        return std::nullopt;
    }
    // A load cut to its last group is counted off once its labels are out: its position then
    // no longer names this load.
    const int loadEnd = position.StartGroup + position.ContinuousCount;
    // With StartGroup 2 and ContinuousCount 3 the load ends at group 5: LastGroupCut 5 with labels
    // printed gives none, with labels owed it gives 6 (past the load), and LastGroupCut 1 (none
    // cut) gives 2.
    if (position.LastGroupCut == loadEnd && !position.LabelsOwed) {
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
    // A next group past the load, which comes from owed labels of its last group, sets the job
    // back to the load's first group: with start 2, continuous 3 and next 6 the current group
    // becomes 2.
    job.currentGroup = *next > job.startGroup + job.continuousCount ? job.startGroup : *next;
    // FitsJob has made job.remainingSheets equal to the position's, so the load is capped at the
    // sheets the pattern has left.
    job.sheetsPerLoad = std::min(position.SheetsPerLoad, job.remainingSheets);
    return true;
}

std::string InterruptedRunText(const RunPosition& position, const CuttingJob& job,
                               const std::string& patternName) {
    // One-based sheet numbers of the interrupted load: with 20 sheets, 8 remaining and 5 per load,
    // first is 13 and last is 17; the last is capped at totalSheets.
    const int first = job.totalSheets - position.RemainingSheets + 1;
    const int last = std::min(first + position.SheetsPerLoad - 1, job.totalSheets);
    // A single sheet number when the load holds one sheet, a range otherwise.
    const std::string sheets = first >= last ? text::FormatC("第 %d 块板", first)
                                             : text::FormatC("第 %d-%d 块板", first, last);
    const bool loadCut = position.LastGroupCut == position.StartGroup + position.ContinuousCount;
    // Mirrors ResumeRun: a load cut to its end restarts at StartGroup, otherwise at the group
    // after LastGroupCut; the final + 1 turns the index into a one-based group number.
    const int next = (loadCut ? position.StartGroup : position.LastGroupCut + 1) + 1;
    // LastGroupCut below StartGroup means no group of the load was cut; otherwise the last cut
    // group is shown one-based.
    const std::string done = position.LastGroupCut < position.StartGroup
                                 ? std::string("尚未加工完任何一组")
                                 : text::FormatC("已加工完第 %d 组", position.LastGroupCut + 1);
    return "上次加工停在：图案 " + patternName + "，" + sheets + done +
           text::FormatC("，本次从第 %d 组开始。", next);
}
