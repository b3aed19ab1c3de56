#pragma once
// How a log line fills a row of the log lists: time, code, and the text with its spaces.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Up to three cells for the columns 1..3: the first two space-separated tokens, then the rest of
// the line after the second token's space, whole. A line without spaces gives one cell.
std::vector<std::string_view> SplitLogRowViews(std::string_view line);
std::vector<std::string> SplitLogRow(std::string_view line);

// The rows of a replayed log file, kept compact: every line in one text buffer, each row only
// the places of its cells, so that a list can draw any row on demand.
class LogReplayRows {
public:
    // Room for the text of a file of that many 8-bit bytes, so that the buffer never grows by
    // copying; the pages are taken only as the text fills them.
    void Reserve(std::uint64_t fileBytes);
    // A new row; a line without a time that follows a row with one joins that row after a
    // blank: an event's text broken over lines by an older log reads as one row again.
    void Append(std::string_view line);
    void Clear();

    std::size_t RowCount() const { return rows_.size(); }
    // Cell 1..3 (time, code, text) of a row; empty where the line has none.
    std::string_view Cell(std::size_t row, int column) const;

private:
    struct Row {
        std::size_t Start;  // of the line in text_
        std::uint16_t CellStart[3];
        std::uint16_t CellLength[3];
        bool Timed;  // the line begins with a time
    };

    void JoinLastRow(std::string_view line);
    // Finds the row's cells in its text, text_ from its start to the end.
    void SplitRow(Row& row) const;

    std::string text_;
    std::vector<Row> rows_;
};

class WorkProgress;

enum class LogReplayRead { Read, NotOpened, NotText, Stopped };

// Reads a log file into the replay rows: 8-bit text in the ANSI code page. A file with a NUL
// byte in its first block is no text file and reads nothing. The progress hears how far the reading
// is; stopped, the rows read so far stay.
LogReplayRead ReadLogReplay(const std::filesystem::path& path, LogReplayRows& rows,
                            WorkProgress& progress);
