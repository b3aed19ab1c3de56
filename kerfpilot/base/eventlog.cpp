#include "kerfpilot/base/eventlog.h"

#include <system_error>

#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/numbers.h"

namespace {

std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64];
    const auto length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

}  // namespace

std::string FormatLogLine(std::time_t when, int code, std::string_view text) {
    std::string line = FormatLocalTime(when, "%Y/%m/%d_%H:%M:%S");
    line += text::FormatC(" %d ", code);
    line += text;
    return line;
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
        file.SeekToEnd();
        file.WriteString(std::string(line) + "\r\n");
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
