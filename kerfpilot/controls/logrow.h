#pragma once
// How a log line fills a row of the log lists: time, code, and the text with its spaces.

#include <string>
#include <string_view>
#include <vector>

// Up to three cells for the columns 1..3: the first two space-separated tokens, then the rest of
// the line after the second token's space, whole. A line without spaces gives one cell.
std::vector<std::string> SplitLogRow(std::string_view line);
