#pragma once
// The cutting program of a pattern file as a CSV table: the sheet line, then one line per cutting
// group with its processing sizes, trim, cut positions with their repeat counts and remnant. GBK,
// lines ending in CR LF.

#include <filesystem>

// Headings from the template's first two lines when it can be read, else the built-in ones.
// Reads the pattern file as stored; 1 written, 0 when the file cannot be read or is damaged or
// the table cannot be written (a file already at csvPath then stays as it was).
int ExportCuttingCsvFile(const std::filesystem::path& patternPath,
                         const std::filesystem::path& csvPath, bool firstOutFirstCut,
                         const std::filesystem::path& templatePath);
