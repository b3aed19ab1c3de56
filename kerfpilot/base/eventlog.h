#pragma once
// The event log of a run: one line per event, kept by the document and appended to the run's
// file in the log folder.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

// The local time "%Y/%m/%d_%H:%M:%S", the code as " %d ", then the text, each of its line ends
// a blank: one event is one line, whatever the caller hands over.
std::string FormatLogLine(std::time_t when, int code, std::string_view text);

// Whether the line begins with a log line's time ("2011/05/03_14:05:09"), then a blank or its end.
bool StartsWithLogTime(std::string_view line);

// The run's file name: the local start time "%Y_%m_%d_%H_%M_%S" and ".log".
std::string LogFileName(std::time_t start);

// Appends the line and CR LF in the ANSI code page; a missing file (and folder) is created.
// False when the line could not be written.
bool AppendLogLine(const std::filesystem::path& logFile, std::string_view line);
