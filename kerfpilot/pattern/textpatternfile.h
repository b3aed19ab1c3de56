#pragma once
// The text pattern file: the pattern file's values as comma-separated lines in GBK, each group
// of records after one comment line, through which patterns made elsewhere come in. Numbers are
// written and read in the C locale; lines end in CR LF, and LF alone is read as well.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "kerfpilot/pattern/patternfile.h"

// Reads the text's pattern; false with the reason in error when the file is refused, in the
// operator's words and led by the line it concerns ("第8行：…"): a line longer than 2047 bytes,
// fewer boards than the header states, a short board, cut or header record (the field named), a
// value out of range, a cut count beyond 0..22, a parent that is not an earlier board, or more
// children naming a board than its child count. A short layer record ends the layers.
bool ParseTextPattern(std::string_view bytes, PatternFileContent& pattern, std::string& error);
// The pattern as text; labelFields name the label heading's fields (none without a template).
std::string FormatTextPattern(const PatternFileContent& pattern,
                              std::span<const std::string> labelFields);

// Converts the text file into a pattern file on a scratch model; 1 written, 0 refused with the
// reason in error (as ParseTextPattern gives it, or why the file could not be read or the pattern
// file written), a pattern file already at patternPath then left as it was.
int ImportTextPatternFile(const std::filesystem::path& textPath,
                          const std::filesystem::path& patternPath, const DefaultSettings& defaults,
                          std::string* error = nullptr);
// Writes the pattern file as a text file; 1 written, 0 when the pattern file is not sound or the
// text file cannot be written (a file already at textPath then left as it was).
int WriteTextPatternFile(const std::filesystem::path& patternPath,
                         const std::filesystem::path& textPath,
                         std::span<const std::string> labelFields, std::string* error = nullptr);
