/*
 * Formats event lines with a local time stamp, recognizes that stamp at the start of a line, names
 * each run's file by its start time, and appends lines to that file, creating the file and its
 * folder when needed. FormatLogLine and StartsWithLogTime share one layout: kTimeFormat yields the
 * 19 characters that kTimeShape describes.
 */
#include "kerfpilot/base/eventlog.h"

#include <string_view>
#include <system_error>

#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/numbers.h"

namespace {

// localtime_r fills a local copy rather than shared static storage; strftime returns 0 when the
// text does not fit, which gives an empty string.
std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64];
    const auto length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

constexpr char kTimeFormat[] = "%Y/%m/%d_%H:%M:%S";
// Where the time's digits stand: "dddd/dd/dd_dd:dd:dd".
constexpr std::string_view kTimeShape = "0000/00/00_00:00:00";

// CR LF, CR or LF each become one blank.
void AppendOnOneLine(std::string& line, std::string_view text) {
    // Example: "a\r\nb\rc" becomes "a b c"; two bare CRs in a row give two blanks.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
}

}  // namespace

std::string FormatLogLine(std::time_t when, int code, std::string_view text) {
    std::string line = FormatLocalTime(when, kTimeFormat);
    line += text::FormatC(" %d ", code);
    AppendOnOneLine(line, text);
    return line;
}

bool StartsWithLogTime(std::string_view line) {
    if (line.size() < kTimeShape.size() ||
        (line.size() > kTimeShape.size() && line[kTimeShape.size()] != ' ')) {
        return false;
    }
    for (std::size_t i = 0; i < kTimeShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        // A '0' in the shape accepts any digit; every other character must match exactly.
        if (kTimeShape[i] == '0' ? !digit : line[i] != kTimeShape[i]) {
            return false;
        }
    }
    return true;
}

std::string LogFileName(std::time_t start) {
    return FormatLocalTime(start, "%Y_%m_%d_%H_%M_%S") + ".log";
}

bool AppendLogLine(const std::filesystem::path& logFile, std::string_view line) {
    CStdioFileEx file;
    if (!file.Open(logFile, CStdioFileEx::kModeWrite | CStdioFileEx::kTypeText)) {
        // The run's first line, or the log screen deleted the file: start it (and its folder).
        std::error_code ignored;
        std::filesystem::create_directories(logFile.parent_path(), ignored);
        if (!file.Open(logFile, CStdioFileEx::kModeCreate | CStdioFileEx::kModeWrite |
                                    CStdioFileEx::kTypeText)) {
            return false;
        }
    }
    try {
        // Seeks to the end first, so the line goes after what the file already holds.
        file.SeekToEnd();
        file.WriteString(std::string(line) + "\r\n");
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
