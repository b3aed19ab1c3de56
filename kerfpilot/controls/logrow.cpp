/*
 * Turns log text into rows of up to three cells and loads whole log files for replay.
 * ReadLogReplay checks the file, clears and reserves LogReplayRows, then passes each line to
 * Append. Append either starts a row or joins a continuation line onto the last one. Each row's
 * cells are found again by SplitLogRowViews and kept as 16-bit offsets into one shared text
 * buffer, which Cell slices on demand.
 */
#include "kerfpilot/controls/logrow.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include "kerfpilot/base/eventlog.h"
#include "kerfpilot/base/stdiofileex.h"
#include "kerfpilot/base/workprogress.h"

namespace {

constexpr char kSpace = ' ';
constexpr std::size_t kLongestRow = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kTextCheckBytes = 65536;
constexpr std::size_t kLinesPerProgress = 1024;
constexpr char kReadingLog[] = "正在读取日志文件……";

// Binary files hold NUL bytes early; text in a code page never does.
bool LooksLikeText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads at most the first block; a shorter file is checked over what it holds, so an empty
    // file counts as text.
    std::string head(kTextCheckBytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head.find('\0') == std::string::npos;
}

// The token at position, past any spaces before it; position moves past it.
std::string_view NextToken(std::string_view line, std::size_t& position) {
    position = line.find_first_not_of(kSpace, position);
    if (position == std::string_view::npos) {
        position = line.size();
        return {};
    }
    const auto end = std::min(line.find(kSpace, position), line.size());
    const auto token = line.substr(position, end - position);
    position = end;
    return token;
}

}  // namespace

std::vector<std::string_view> SplitLogRowViews(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t position = 0;
    // Only the first two fields are tokens; a blank line, or one of spaces alone, gives no cells.
    for (int field = 0; field < 2; ++field) {
        const auto token = NextToken(line, position);
        if (token.empty()) {
            return cells;
        }
        cells.push_back(token);
    }
    if (position < line.size()) {
        // Skips only the one space after the second token, so any further spaces stay at the start
        // of the text cell: "08:00:01 E17 cut  stop" gives "08:00:01", "E17" and "cut  stop".
        cells.push_back(line.substr(position + 1));
    }
    return cells;
}

std::vector<std::string> SplitLogRow(std::string_view line) {
    const auto views = SplitLogRowViews(line);
    return std::vector<std::string>(views.begin(), views.end());
}

void LogReplayRows::Reserve(std::uint64_t fileBytes) {
    // A double-byte character takes at most three bytes in UTF-8.
    text_.reserve(static_cast<std::size_t>(fileBytes + fileBytes / 2));
}

void LogReplayRows::Append(std::string_view line) {
    if (!rows_.empty() && rows_.back().Timed && !StartsWithLogTime(line)) {
        JoinLastRow(line);
        return;
    }
    // A row's cells are found by 16-bit places; the file reader hands out far shorter lines.
    line = line.substr(0, kLongestRow);
    Row row{text_.size(), {}, {}, StartsWithLogTime(line)};
    text_ += line;
    SplitRow(row);
    rows_.push_back(row);
}

void LogReplayRows::JoinLastRow(std::string_view line) {
    Row& row = rows_.back();
    // The room left before the row reaches the 16-bit limit. One byte goes to the joining blank,
    // so at least two are needed: a 65530-byte row takes a blank and four more bytes.
    const std::size_t room = kLongestRow - std::min(text_.size() - row.Start, kLongestRow);
    if (line.empty() || room < 2) {
        return;
    }
    text_ += kSpace;
    text_ += line.substr(0, room - 1);
    // The whole row is split again, since the joined text lengthens its text cell or supplies
    // cells the first line lacked.
    SplitRow(row);
}

void LogReplayRows::SplitRow(Row& row) const {
    const std::string_view line = std::string_view(text_).substr(row.Start);
    const auto cells = SplitLogRowViews(line);
    // Lengths are zeroed first, so cells the line lacks read as empty.
    row.CellLength[0] = row.CellLength[1] = row.CellLength[2] = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row.CellStart[i] = static_cast<std::uint16_t>(cells[i].data() - line.data());
        row.CellLength[i] = static_cast<std::uint16_t>(cells[i].size());
    }
}

void LogReplayRows::Clear() {
    // Swapping with empty objects frees the memory, which clear() alone would keep.
    std::string().swap(text_);
    std::vector<Row>().swap(rows_);
}

std::string_view LogReplayRows::Cell(std::size_t row, int column) const {
    if (row >= rows_.size() || column < 1 || column > 3) {
        return {};
    }
    const Row& r = rows_[row];
    const int cell = column - 1;
    return std::string_view(text_).substr(r.Start + r.CellStart[cell], r.CellLength[cell]);
}

LogReplayRead ReadLogReplay(const std::filesystem::path& path, LogReplayRows& rows,
                            WorkProgress& progress) {
    CStdioFileEx file;
    if (!file.Open(path, CStdioFileEx::kModeRead)) {
        return LogReplayRead::NotOpened;
    }
    if (!LooksLikeText(path)) {
        return LogReplayRead::NotText;
    }
    // Cleared only after the file has opened and looks like text, so a refused file leaves the
    // earlier rows in place.
    rows.Clear();
    const auto total = static_cast<long long>(file.GetCharCount());
    rows.Reserve(file.GetCharCount());
    long long done = 0;
    std::size_t lines = 0;
    std::string line;
    while (file.ReadString(line)) {
        rows.Append(line);
        // Counts one more byte per line for its ending; the sum is clamped to the total before it
        // reaches the progress.
        done += static_cast<long long>(line.size()) + 1;
        if (++lines % kLinesPerProgress == 0 &&
            !progress.Update(std::min(done, total), total, kReadingLog)) {
            return LogReplayRead::Stopped;
        }
    }
    return LogReplayRead::Read;
}
