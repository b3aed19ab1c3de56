#include "kerfpilot/controls/logrow.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include "kerfpilot/base/stdiofileex.h"
#include "kerfpilot/base/workprogress.h"

namespace {

constexpr char kSpace = ' ';
constexpr std::size_t kTextCheckBytes = 65536;
constexpr std::size_t kLinesPerProgress = 1024;
constexpr char kReadingLog[] = "正在读取日志文件……";

// Binary files hold NUL bytes early; text in a code page never does.
bool LooksLikeText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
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
    for (int field = 0; field < 2; ++field) {
        const auto token = NextToken(line, position);
        if (token.empty()) {
            return cells;
        }
        cells.push_back(token);
    }
    if (position < line.size()) {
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
    // A row's cells are found by 16-bit places; the file reader hands out far shorter lines.
    line = line.substr(0, std::numeric_limits<std::uint16_t>::max());
    Row row{text_.size(), {}, {}};
    const auto cells = SplitLogRowViews(line);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row.CellStart[i] = static_cast<std::uint16_t>(cells[i].data() - line.data());
        row.CellLength[i] = static_cast<std::uint16_t>(cells[i].size());
    }
    text_ += line;
    rows_.push_back(row);
}

void LogReplayRows::Clear() {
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
    rows.Clear();
    const auto total = static_cast<long long>(file.GetCharCount());
    rows.Reserve(file.GetCharCount());
    long long done = 0;
    std::string line;
    while (file.ReadString(line)) {
        rows.Append(line);
        done += static_cast<long long>(line.size()) + 1;
        if (rows.RowCount() % kLinesPerProgress == 0 &&
            !progress.Update(std::min(done, total), total, kReadingLog)) {
            return LogReplayRead::Stopped;
        }
    }
    return LogReplayRead::Read;
}
